#pragma once
// The find-lists of hidden-object scenes (least form).
#include <string>
#include <vector>

class THiddenObjectsListInterface {
public:
    virtual ~THiddenObjectsListInterface() = default;
    // Whether the list holds no entry (the picture list: whether it is not shown).
    virtual bool IsEmpty() const { return true; }
    virtual void Clear() {}
};

class THiddenObjectsList : public THiddenObjectsListInterface {
public:
    void ShowItemWidgets() {}
    void HideItemWidgets() {}
    bool IsEmpty() const override { return entries.empty(); }
    void Clear() override { entries.clear(); }
    std::vector<std::string> entries;
};
class THiddenObjectsListPic : public THiddenObjectsListInterface {};
class THiddenObjectsListDummy : public THiddenObjectsListInterface {};
