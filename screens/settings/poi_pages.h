#pragma once
// The POI display pages choose up to eight categories whose symbols the map
// shows: page 98 offers the fourteen top-level categories, page 105 the
// categories below them. Both edit the same POI record (the map page's
// child, handed on from page 98 to page 105). Category ids are decimal
// paths: an id's parent is the id / 100.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/chapter_base.h"

class CMgrConfigUISettingDlgPOI;
class NvImageData;

struct PoiCategory {
    int32_t id = 0;
    std::u16string name;
    int32_t symbol = 0;  // the auxiliary code: the map symbol's kind (0: none)
};
// The search module's category list (GetAroundCateList: code, level); tests
// install their own. Null: the search module.
using PoiCategoryLookup = std::function<std::vector<PoiCategory>(int32_t code, int level)>;
void SetPoiCategoryLookup(PoiCategoryLookup lookup);
// The map symbol of a POI kind as an image of its own (null: the map style
// has none); tests install their own. Null: the draw module's symbols.
using PoiSymbolLookup = std::function<std::unique_ptr<NvImageData>(int32_t kind)>;
void SetPoiSymbolLookup(PoiSymbolLookup lookup);

// The chosen categories in the order chosen, at most eight.
class PoiSelection {
public:
    static constexpr size_t kMax = 8;
    // 2 the id itself is chosen, 1 it is a proper ancestor of chosen ids
    // (count gets how many), 0 otherwise.
    int StateOf(int32_t id, int* count = nullptr) const;
    // A category pressed; dropMain: page 105's chosen main category, taken
    // out first when it is chosen itself (0: none).
    void Press(int32_t id, int32_t dropMain = 0);
    void RemoveLast();
    void LoadFrom(const int32_t (&ids)[8]);
    void WriteTo(int32_t (&ids)[8]) const;
    const std::vector<int32_t>& Ids() const { return m_ids; }

private:
    std::vector<int32_t> m_ids;
};

// What both pages share: the record, the selection, the eight slots, the
// remove button and apply.
class PoiPageBase : public BaseChapterBoard {
public:
    int32_t OnCurrentPosition() override;
    PoiSelection& Selection() { return m_selection; }
    // The selection into the record, stored and saved.
    void Apply();

protected:
    // The record handed over (reloaded from the live settings only when
    // reloadHanded: page 105 starts from page 98's unsaved choice), or one
    // of the page's own.
    PoiPageBase(int32_t chapterId, int32_t boardId, bool reloadHanded);
    void DrawSlots();

    std::unique_ptr<CMgrConfigUISettingDlgPOI> m_own;
    CMgrConfigUISettingDlgPOI* m_record = nullptr;
    PoiSelection m_selection;
};

class ChapterPoiDisplayPage : public PoiPageBase {
public:
    explicit ChapterPoiDisplayPage(int32_t chapterId = 98);
    ~ChapterPoiDisplayPage() override;

    void ActiveChapter() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
    const std::vector<PoiCategory>& TopLevel() const { return m_topLevel; }

private:
    void Draw();
    std::vector<PoiCategory> m_topLevel;
};

class ChapterPoiCategoryPage : public PoiPageBase {
public:
    explicit ChapterPoiCategoryPage(int32_t chapterId = 105);
    ~ChapterPoiCategoryPage() override;

    void ActiveChapter() override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
    void ChooseMain(int index);
    void PressSub(int index);
    const std::vector<PoiCategory>& MainList() const { return m_main; }
    const std::vector<PoiCategory>& SubList() const { return m_sub; }
    // The row texts as shown.
    std::u16string MainText(int index) const;
    std::u16string SubText(int index) const;

private:
    void Draw();
    std::vector<PoiCategory> m_main;
    std::vector<PoiCategory> m_sub;
    int m_current = -1;
    int m_mainTop = 0;
    int m_subTop = 0;
};
