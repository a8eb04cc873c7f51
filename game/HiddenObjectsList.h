#pragma once
// The find-lists of hidden-object scenes (least form).
class THiddenObjectsListInterface {
public:
    virtual ~THiddenObjectsListInterface() = default;
};

class THiddenObjectsList : public THiddenObjectsListInterface {};
class THiddenObjectsListPic : public THiddenObjectsListInterface {};
class THiddenObjectsListDummy : public THiddenObjectsListInterface {};
