#pragma once
// The pickers that walk a code tree or list for the screen that opened
// them. The opener writes a request into the screen parameters and posts
// the event that opens the picker; the picker copies the request on its
// first activation, puts the defaults back at once, and on a choice writes
// through the pointers it was given and posts the request's return event
// (0: back).
//   region     41, 44, 45  board 68: administrative areas of the lot-number
//                          or the road-name address data, twenty cells,
//                          descended down to the depth limit;
//   category   37, 68, 71, 72  board 71: the search data's categories or
//                          the nearby-search categories, fifteen rows a
//                          page, up to four pages;
//   fuel brand 39          board 71: the brands of the traffic module's
//                          fuel list, kept as the UI setting "nOilCateCode";
//   area code  67          board 68: the telephone area codes.
// Back (control 2) goes up one level, and closes the picker at the top.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/coords.h"
#include "foundation/nv_string.h"
#include "settings/handover.h"
#include "shell/chapter_base.h"
#include "shell/chapter_parts.h"

inline constexpr int32_t kChapterRegionPicker = 41;
inline constexpr int32_t kChapterRegionPickerLot = 44;
inline constexpr int32_t kChapterRegionPickerRoad = 45;
inline constexpr int32_t kChapterCategoryPicker = 37;
inline constexpr int32_t kChapterCategoryPickerMenu = 68;
inline constexpr int32_t kChapterCategoryPickerAround = 71;
inline constexpr int32_t kChapterCategoryPickerCate = 72;
inline constexpr int32_t kChapterOilBrandPicker = 39;
inline constexpr int32_t kChapterTelAreaPicker = 67;

inline constexpr int32_t kRegionPickerBoard = 68;
inline constexpr int32_t kCategoryPickerBoard = 71;
// The usual return event of a picker (back, or on to the next screen).
inline constexpr int32_t kPickerReturnEvent = 43;

// One entry of the region picker.
struct _tagUISTRUCT_REGIONITEM {
    int32_t nParentCode = 0;
    int32_t nCode = 0;
    NvString strName;
    int32_t x = 0;
    int32_t y = 0;
    int32_t bHasChildren = 0;
};

// One entry of the category picker; -1: no result code.
struct _tagUISTRUCT_CODEITEM {
    int32_t nParentCode = 0;
    int32_t nCode = 0;
    int32_t nResult1 = -1;
    int32_t nResult2 = -1;
    NvString strName;
    int32_t bHasChildren = 0;
};

// What the cells and rows of board 68 and 71 are.
inline constexpr int32_t kPickerBack = 2;
inline constexpr int32_t kRegionFirstCell = 5;
inline constexpr int kRegionCells = 20;
inline constexpr int32_t kRegionScroll = 29;
inline constexpr int kRegionCellsPerLine = 4;
inline constexpr int kRegionVisibleLines = 5;
inline constexpr int32_t kCategoryTitle = 4;
inline constexpr int32_t kCategoryFirstRow = 5;
inline constexpr int kCategoryRows = 15;
inline constexpr int32_t kCategoryFirstPage = 20;
inline constexpr int kCategoryPages = 4;

class ChapterRegionPicker : public BaseChapterUICommon {
public:
    // Room of the list services.
    static constexpr int kLotAreaRows = 230;
    static constexpr int kRoadAreaRows = 1000;

    explicit ChapterRegionPicker(int32_t chapterId);

    int32_t OnCreate() override;
    int32_t OnActivate() override;
    int32_t OnPreLButtonDown(int32_t controlId, int32_t value, int32_t action) override;
    int32_t OnPostProcess(int32_t controlId, int32_t postCode) override;

    const std::vector<_tagUISTRUCT_REGIONITEM>& Entries() const { return m_entries; }
    int32_t ParentCode() const { return m_parentCode; }
    int32_t Depth() const { return m_depth; }
    int32_t FirstShown() const { return m_first; }
    const CMgrConfigUIInfo::RegionPickRequest& Request() const { return m_request; }

private:
    void Fill();
    void ShowFrom(int first);
    void Choose(int index);
    void Up();

    CMgrConfigUIInfo::RegionPickRequest m_request;
    int32_t m_parentCode = 0;
    int32_t m_depth = 0;
    int32_t m_first = 0;
    std::vector<_tagUISTRUCT_REGIONITEM> m_entries;
};

class ChapterCategoryPicker : public BaseChapterUICommon {
public:
    static constexpr int kListRows = 29;

    explicit ChapterCategoryPicker(int32_t chapterId);

    int32_t OnCreate() override;
    int32_t OnActivate() override;
    int32_t OnPreLButtonDown(int32_t controlId, int32_t value, int32_t action) override;
    int32_t OnPostProcess(int32_t controlId, int32_t postCode) override;

    const std::vector<_tagUISTRUCT_CODEITEM>& Entries() const { return m_entries; }
    int32_t ParentCode() const { return m_parentCode; }
    int32_t Depth() const { return m_depth; }
    int32_t FirstShown() const { return m_first; }
    const CMgrConfigUIInfo::CategoryPickRequest& Request() const { return m_request; }

private:
    void Fill();
    void ShowFrom(int first);
    void Choose(int index);
    void Up();
    // The code one level above (the top is 0).
    int32_t ParentOf(int32_t code) const;

    CMgrConfigUIInfo::CategoryPickRequest m_request;
    int32_t m_parentCode = 0;
    int32_t m_depth = 0;
    int32_t m_first = 0;
    std::vector<_tagUISTRUCT_CODEITEM> m_entries;
    ChapterPageSwitchList m_pages;
};

class ChapterOilBrandPicker : public BaseChapterUICommon {
public:
    static constexpr int kBrandRows = 28;
    // The fuel lists: all stations of gasoline or diesel, all LPG stations.
    static constexpr int32_t kOilList = 10;
    static constexpr int32_t kLpgList = 11;

    explicit ChapterOilBrandPicker(int32_t chapterId);

    int32_t OnCreate() override;
    int32_t OnActivate() override;
    int32_t OnPostProcess(int32_t controlId, int32_t postCode) override;

    int32_t ListCode() const { return m_listCode; }
    struct Entry {
        int32_t nCode = 0;
        NvString strName;
    };
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    void Fill();

    uint32_t* m_target = nullptr;
    int32_t m_listCode = kOilList;
    std::vector<Entry> m_entries;
};

class ChapterTelAreaPicker : public BaseChapterUICommon {
public:
    static constexpr int kAreaRows = 16;

    explicit ChapterTelAreaPicker(int32_t chapterId);

    int32_t OnCreate() override;
    int32_t OnBoardLoaded() override;
    int32_t OnActivate() override;
    int32_t OnPostProcess(int32_t controlId, int32_t postCode) override;

    struct Entry {
        uint16_t wCode = 0;
        NvString strName;
    };
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    uint16_t* m_target = nullptr;
    NvString m_dialogKey;
    std::vector<Entry> m_entries;
};
