#pragma once
// The find-lists of hidden-object scenes (least form).
#include <string>
#include <vector>

class THiddenObjectsListInterface {
public:
    virtual ~THiddenObjectsListInterface() = default;
    virtual bool IsEmpty() { return true; }
    virtual void Clear() {}
};

class THiddenObjectsList : public THiddenObjectsListInterface {
public:
    bool IsEmpty() override { return entries.empty(); }
    void Clear() override { entries.clear(); }
    std::vector<std::string> entries;
};
class THiddenObjectsListPic : public THiddenObjectsListInterface {};
class THiddenObjectsListDummy : public THiddenObjectsListInterface {};
