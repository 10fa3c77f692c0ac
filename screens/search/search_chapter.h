#pragma once
// The search screen every paged search shares: a request edited by the
// keyword, option and picker controls, handed to the search module on each
// change (the newest request wins), the count polled on every update, one
// page of results in the list with a scroll bar, a chosen row previewed on
// the map panel, and the chosen place routed to or shown on the map. The
// name search is its fullest member (sub-places, voice input, remote
// control); the company, dong/li and category searches are variants.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screens/search/search_parts.h"
#include "search/search_records.h"
#include "shell/chapter_base.h"
#include "uikit/ctrl_button.h"
#include "uikit/text_input.h"

class NvCtrlList;
class NvCtrlListScroll;
class NvCtrlKeyboard;
class NvCtrlComboBox;

// Layout ids of the controls of one search board (-1: not on it).
struct SearchBoardLayout {
    int32_t boardId = 61;
    int32_t title = 4;
    int32_t area = 5;
    int32_t keyword = 6;
    int32_t list = 7;
    int32_t scroll = 8;
    int32_t keyboard = 9;
    int32_t category = 23;
    int32_t panel = 27;
    int32_t details = 28;
    int32_t firstSubPlace = 29;
    int32_t parentLabel = 35;
    int32_t orderFirst = 14;   // two buttons
    int32_t radiusFirst = 16;  // five buttons
    int32_t wordFirst = 21;    // two buttons, -1 none
};

// The sub-place buttons: one per visible row, at most six (the seventh
// would sit on the parent-name label).
inline constexpr int kSubPlaceButtons = 6;
inline constexpr int kSubPlaceRows = 200;
// Preview panel touch areas.
inline constexpr int32_t kPanelDetail = 0;
inline constexpr int32_t kPanelNote = 1;
inline constexpr int32_t kPanelLevelDown = 2;
inline constexpr int32_t kPanelLevelUp = 3;
inline constexpr int32_t kPanelLevelText = 4;
inline constexpr int32_t kPanelShow = 5;
inline constexpr int32_t kPanelAction = 6;
inline constexpr int32_t kPanelAction2 = 7;

// Dark texts of the preview panel's children (detail, note, level).
void StylePanelTexts(NvControl* panel);

class SearchChapterBase : public BaseChapterBoard {
public:
    SearchChapterBase(int32_t chapterId, uint32_t kind, const char16_t* dialogKey, const SearchBoardLayout& layout);
    ~SearchChapterBase() override;

    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
    int32_t OnBack(int withSound) override;
    int32_t OnCurrentPosition() override;

    // What tests and tools read.
    const SearchRequest& Request() const { return m_request; }
    int32_t TotalCount() const { return m_totalCount; }
    int32_t TopIndex() const { return m_topIndex; }
    int32_t RowsOnPage() const { return m_rowsOnPage; }
    int32_t SelectedIndex() const { return m_selectedIndex; }
    int32_t Level() const { return m_listMode == 1 ? m_level : m_subLevel; }
    int32_t KeyboardMode() const { return m_keyboardMode; }
    int32_t ListMode() const { return m_listMode; }
    const SearchResult& Current() const { return m_current; }
    const std::vector<SearchResult>& Page() const { return m_pageBuffer; }
    int32_t PointRole() const { return m_pointRole; }
    bool FirstPagePending() const { return m_firstPagePending != 0; }
    std::u16string KeywordText() const;

    // Steps of the shared flow a variant or a test may run directly.
    virtual void StartSearch();
    virtual void PollResults();
    void SelectRow(int row);
    // The remote-control selection messages (the debounce first): 1 taken.
    int OnRemoconMessage(int which, uint32_t tickMs);
    void TakeVoiceResult();

protected:
    // Variant hooks.
    virtual std::u16string TitleText() const = 0;
    virtual std::u16string ActionText() const;
    // Before DoSearch: the centre and anything else the variant sets; false
    // starts no search (the list stays empty).
    virtual bool PrepareRequest();
    virtual std::u16string RowMainText(const SearchResult& result) const;
    virtual std::u16string RowSubTextOf(const SearchResult& result) const;
    // The icon image of the rows.
    virtual int32_t RowIconImage() const { return kNoSymbolImage; }
    virtual std::u16string DetailText(const SearchResult& result);
    virtual bool HasSubPlaces() const { return false; }
    virtual bool HasVoiceAndRemocon() const { return false; }
    virtual bool HasOptions() const { return true; }
    virtual bool HasCategoryButton() const { return m_layout.category >= 0; }
    virtual bool HasDetails() const { return false; }
    // The key layout the keyboard comes back with when the keyword field
    // is touched or a recent keyword chosen while it was reduced.
    virtual int KeywordFieldLayout() const { return 0; }
    // Panel types 5 (show), 6 and 7 (action) on the current place.
    virtual void OnShowOnMap();
    virtual void OnAction();
    virtual void OnAreaButton();
    virtual void OnCategoryButton();
    virtual void OnOptionChanged(int32_t controlId);
    virtual std::vector<std::u16string> RadiusLabels() const;
    virtual const uint32_t* RadiusMetres() const;
    // The area and category labels (step 13 of the flow).
    void RefreshLabels();
    virtual std::u16string AreaLabel() const;
    std::u16string CategoryLabel() const;
    // The name the course point gets.
    std::u16string CoursePointName() const;

    void ResetList();
    void FetchPage();
    void FillRows();
    void FillSubRows();
    // How far a row's texts stop short of its right edge so that they end
    // before the row's sub-place button.
    int32_t SubPlaceButtonMargin(NvCtrlList& list, int row);
    void ShowListMode();
    void RefreshPreview();
    void RunPreview();
    void ShowKeyboard(int layout);
    void ReduceKeyboard();
    void SetKeywordBox(bool withCaret);
    // The keyword buffer's text into the request (a variant may normalise
    // it first).
    virtual void ApplyKeyword();
    void UpdateWordButtons();
    void OnKey(int32_t keyIndex);
    // The keyboard group shown (0 to 3), 0 without a keyboard.
    int KeyboardGroup() const;
    void OnSubPlaceButton(int row);
    void StartSubPlaceSearch();
    void OnRemoconUp();
    void OnRemoconDown();
    void ApplySelection(int row);

    NvControl* Control(int32_t id) const;
    NvCtrlList* List() const;
    NvCtrlListScroll* Scroll() const;
    NvCtrlKeyboard* Keyboard() const;
    NvCtrlComboBox* KeywordBox() const;
    void ShowControl(int32_t id, bool show);
    void SetText(int32_t id, std::u16string_view text, bool sub = false);

    SearchBoardLayout m_layout;
    const char16_t* m_dialogKey;
    SearchRequest m_request;
    SearchRequest m_sentRequest;
    SearchRequest m_subRequest;
    std::vector<SearchResult> m_pageBuffer;
    std::vector<SearchResult> m_subResults;
    SearchResult m_selectedMain;
    SearchResult m_selectedSub;
    SearchResult m_current;
    int32_t m_totalCount = 0;
    int32_t m_topIndex = 0;
    int32_t m_rowsOnPage = 0;
    int32_t m_rowsPerPage = 0;
    int32_t m_selectedIndex = -1;
    int32_t m_level = 13;
    int32_t m_subTotal = 0;
    int32_t m_subTop = 0;
    int32_t m_subRowsOnPage = 0;
    int32_t m_subSelected = -1;
    int32_t m_subLevel = 13;
    int32_t m_listMode = 1;
    int32_t m_firstPagePending = 0;
    int32_t m_keyboardMode = 0;
    int32_t m_radiusOption = 0;
    int32_t m_orderOption = 0;
    int32_t m_wordOption = 0;
    std::u16string m_parentName;
    int32_t m_voicePending = 0;
    RemoconDebounce m_remocon;
    int32_t m_keyScrolling = 0;
    std::unique_ptr<NvTextInput> m_textInput;
    int32_t m_pointRole = 0;
    int32_t m_sentFlag = 0;
    SearchMapPreview m_preview;
    NvRadioButtonGroup m_orderGroup;
    NvRadioButtonGroup m_radiusGroup;
    NvRadioButtonGroup m_wordGroup;
};
