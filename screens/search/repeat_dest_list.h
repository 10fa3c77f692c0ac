#pragma once
// The frequent destinations (chapter 86, board 56): the places the driver
// goes to often, filtered by a name typed on the screen keyboard, five a
// page, the chosen one previewed on the map panel; routed to, shown on the
// map, registered as a place, deleted one by one or all, or the list's
// settings page opened. The list comes from the frequent-destination store,
// not from the search module.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screens/search/search_parts.h"
#include "settings/repeat_dest.h"
#include "shell/chapter_base.h"
#include "uikit/text_input.h"

inline constexpr int32_t kChapterSchByRepLoc = 86;
inline constexpr int32_t kRepLocBoard = 56;
inline constexpr char16_t kDlgRepLoc[] = u"ChapterSchByRepLoc";

class NvCtrlList;
class NvCtrlListScroll;
class NvCtrlKeyboard;
class NvCtrlComboBox;

class ChapterSchByRepLoc : public BaseChapterBoard {
public:
    // Layout ids of board 56.
    static constexpr int32_t kKeyword = 5;
    static constexpr int32_t kList = 6;
    static constexpr int32_t kScroll = 7;
    static constexpr int32_t kDeleteAll = 8;
    static constexpr int32_t kDeleteOne = 9;
    static constexpr int32_t kRegister = 10;
    static constexpr int32_t kSettings = 11;
    static constexpr int32_t kKeyboard = 15;
    static constexpr int32_t kPanel = 16;
    static constexpr int kPageRows = 5;
    // Keyboard mode: only the special key shown.
    static constexpr int32_t kCollapsed = 255;

    explicit ChapterSchByRepLoc(int32_t chapterId);
    ~ChapterSchByRepLoc() override;

    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    int32_t Count() const { return m_count; }
    int32_t Top() const { return m_top; }
    int32_t Selected() const { return m_selected; }
    int32_t KeyboardMode() const { return m_keyboardMode; }
    int32_t Level() const { return m_level; }
    const std::vector<_tagUISTRUCT_REPEATDEST>& Page() const { return m_page; }
    std::u16string FilterText() const;

private:
    CMgrConfigUIDataRepeatDest& Store() const { return *CMgrConfigUIDataRepeatDest::Instance(); }
    bool ValidSelection() const { return m_selected >= 0 && m_selected < m_count; }
    void Refresh();
    void SyncScroll();
    void ShowKeyboard(int32_t layout);
    void CollapseKeyboard();
    void ClearSelection();
    void RequestPreview();
    void RunPreview();
    void SetKeywordField();
    void OnDeleteAll();
    void OnDeleteOne();
    void OnRegister();
    void OnShowOnMap();
    void OnRoute();
    void DimIfChanged(int32_t id, bool dim);

    NvControl* Control(int32_t id) const;
    NvCtrlList* List() const;
    NvCtrlListScroll* Scroll() const;
    NvCtrlKeyboard* Keyboard() const;
    NvCtrlComboBox* KeywordBox() const;

    std::unique_ptr<NvTextInput> m_input;
    int32_t m_rowsPerPage = kPageRows;
    int32_t m_top = 0;
    int32_t m_count = 0;
    int32_t m_selected = -1;
    int32_t m_keyboardMode = 0;
    int32_t m_level = 13;
    int32_t m_pointRole = 0;
    std::vector<_tagUISTRUCT_REPEATDEST> m_page;
    SearchMapPreview m_preview;
};
