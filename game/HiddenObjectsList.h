#pragma once
// The find-lists of hidden-object scenes (least form).
class THiddenObjectsListInterface {
public:
    virtual ~THiddenObjectsListInterface() = default;
    // Whether the list holds no entry (the picture list: whether it is not shown).
    virtual bool IsEmpty() const { return true; }
};

class THiddenObjectsList : public THiddenObjectsListInterface {
public:
    void ShowItemWidgets() {}
    void HideItemWidgets() {}
};
class THiddenObjectsListPic : public THiddenObjectsListInterface {};
class THiddenObjectsListDummy : public THiddenObjectsListInterface {};
