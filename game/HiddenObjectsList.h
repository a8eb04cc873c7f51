#pragma once
// The find-lists of hidden-object scenes: the text list (9 big or 12 small labels of the
// HUD), the picture list of the puzzles and the empty list. Scenes report through the
// interface; GameApp owns one of each for the whole run.
#include "studio/hxAnimation.h"

#include <map>
#include <string>

class THiddenObjectGame;
class TiXmlElement;
class hxWidget;

class THiddenObjectsListInterface {
public:
    virtual ~THiddenObjectsListInterface() = default;
    virtual void AddItem(const std::string& name, int sortOrder, int count, bool hasDependency) {}
    virtual void SetItemFoundCount(const std::string& name, int found) {}
    virtual void Clear() {}
    virtual void Reset() {}
    virtual void SetBigItemMode(bool big) {}
    virtual void SetNamesOnly(bool namesOnly) {}
    virtual bool IsEmpty() { return true; }
    virtual void RefreshItems(THiddenObjectGame* scene) {}
    virtual void SetItemHasDependency(const std::string& name, bool flag) {}
};

class THiddenObjectsList : public THiddenObjectsListInterface {
public:
    static constexpr int kBigItems = 9;
    static constexpr int kSmallItems = 12;
    static constexpr int kMaxItems = 12;

    struct Entry {
        std::string name;
        int sortOrder = 0;
        int count = 0;
        int numFound = 0;
        bool hasDependency = false;
    };

    // An entry beyond the capacity of the current mode is refused (no widget shows it).
    void AddItem(const std::string& name, int sortOrder, int count, bool hasDependency) override;
    void SetItemFoundCount(const std::string& name, int found) override;
    void Clear() override;
    void Reset() override { Clear(); }
    void SetBigItemMode(bool big) override;
    void SetNamesOnly(bool namesOnly) override { m_namesOnly = namesOnly; }
    bool IsEmpty() override { return m_usedCount == 0; }
    void RefreshItems(THiddenObjectGame* scene) override;
    void SetItemHasDependency(const std::string& name, bool flag) override;

    void BuildItemText(hxWidget* widget, const std::string& name, int count, int found);
    void GetItemCenter(const std::string& name, int& x, int& y);
    void HideItemWidgets();
    void ShowItemWidgets();
    void Save(TiXmlElement* sceneElement) const;
    // false when the element is damaged (more entries than the list holds); the list is
    // then left empty.
    bool Load(TiXmlElement* sceneElement);

    int Capacity() const { return m_bigMode ? kBigItems : kSmallItems; }
    int UsedCount() const { return m_usedCount; }
    const Entry& GetEntry(int i) const { return m_entries[i]; } // 1-based
    bool IsBigItemMode() const { return m_bigMode; }

private:
    hxWidget* ItemWidget(int i) const; // entry widget i of the current mode

    int m_usedCount = 0;
    Entry m_entries[kMaxItems + 1];
    bool m_bigMode = true;
    bool m_namesOnly = false;
};

class THiddenObjectsListPic : public THiddenObjectsListInterface {
public:
    THiddenObjectsListPic();

    struct Entry {
        int count = 0;
        int numFound = 0;
        std::string widgetName;
        int leadingFrames = 0;
        hxAnimationHandle appear;
    };

    void AddItem(const std::string& name, int sortOrder, int count, bool hasDependency) override;
    void SetItemFoundCount(const std::string& name, int found) override;
    void Reset() override;
    bool IsEmpty() override { return !m_visible; }
    void RefreshItems(THiddenObjectGame* scene) override;

    void AddEntry(const std::string& displayName, const std::string& widgetName, int count);
    void StartAppearAnimation(const std::string& displayName, int leadingFrames, bool withEndCallback);
    int GetRemainingAppearFrames() const;
    void GetItemCenter(const std::string& name, int& x, int& y);
    void RemoveAllItems();
    void Save(TiXmlElement* sceneElement) const;
    void Load(TiXmlElement* sceneElement);

    bool IsListVisible() const { return m_visible; }
    const std::map<std::string, Entry>& Entries() const { return m_entries; }

private:
    void Refresh();

    bool m_visible = false;
    unsigned m_appearEnd = 0;
    std::map<std::string, Entry> m_entries;
};

class THiddenObjectsListDummy : public THiddenObjectsListInterface {};
