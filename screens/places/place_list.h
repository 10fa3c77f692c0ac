#pragma once
// The saved-place lists: recent destinations (chapter 83, board 62),
// registered places (73, board 63) and my-theme points (52, board 60). One
// screen over three stores: a name typed on the keyboard and a radius
// around the current position filter the store's list, the sort buttons
// order it, a chosen row is previewed on the map panel and routed to or
// shown on the map, and the buttons delete, register, modify or open the
// folders. The stores keep the filtered, sorted list; the screen sets the
// filter and the order and reads rows by position, and hands places on by
// their stored index.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/coords.h"
#include "screens/search/search_parts.h"
#include "shell/chapter_base.h"
#include "uikit/ctrl_button.h"
#include "uikit/text_input.h"

class NvCtrlList;
class NvCtrlListScroll;
class NvCtrlKeyboard;
class NvCtrlComboBox;

// One row as a store gives it.
struct PlaceListRow {
    std::u16string name;
    std::u16string second;  // the memo of a registered place
    MapPoint position;
    int32_t flag = 0;       // registered places: the alarm is on
    int32_t stored = -1;    // the place's stored index
};

// What the screen needs of a store.
class PlaceListSource {
public:
    virtual ~PlaceListSource() = default;
    // The name filter and the radius (0: none) around the current position.
    virtual void SetFilter(const std::u16string& text, int32_t radiusM) = 0;
    virtual void SetOrder(int32_t order) = 0;
    virtual int32_t Order() const = 0;
    virtual void SetFolder(int32_t /*folder*/) {}
    virtual int32_t Count() = 0;
    virtual bool Row(int32_t position, PlaceListRow& out) = 0;
    virtual bool Delete(int32_t position) = 0;
    virtual bool DeleteAll() { return false; }
    virtual bool Save() = 0;
    // The whole list again for the other screens.
    virtual void ClearFilter() = 0;
};

class PlaceListChapter : public BaseChapterBoard {
public:
    enum Kind : int32_t { kRecent = 0, kRegistered = 1, kMyTheme = 2 };
    struct Variant {
        Kind kind;
        int32_t boardId;
        const char16_t* dialogKey;
        int32_t keyboard;
        int32_t sortFirst;
        int32_t sortCount;
        int32_t orders[4];
        int32_t radiusFirst;
        int32_t panel;
    };
    // Common controls.
    static constexpr int32_t kTitle = 4;
    static constexpr int32_t kKeyword = 5;
    static constexpr int32_t kList = 6;
    static constexpr int32_t kScroll = 7;
    static constexpr int32_t kButton8 = 8;   // delete all / folders
    static constexpr int32_t kDelete = 9;
    static constexpr int32_t kButton10 = 10; // register / modify
    static constexpr int32_t kDetails = 11;
    static constexpr int32_t kRowsPerPage = 5;
    static constexpr int32_t kKeyboardHidden = 255;

    PlaceListChapter(int32_t chapterId, std::unique_ptr<PlaceListSource> source);
    ~PlaceListChapter() override;

    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    static const Variant& VariantOf(int32_t chapterId);

    int32_t PlaceCount() const { return m_placeCount; }
    int32_t TopIndex() const { return m_topIndex; }
    int32_t SelectedIndex() const { return m_selectedIndex; }
    int32_t KeyboardMode() const { return m_keyboardMode; }

private:
    NvControl* Control(int32_t id) const;
    NvCtrlList* List() const;
    NvCtrlListScroll* Scroll() const;
    NvCtrlKeyboard* Keyboard() const;
    NvCtrlComboBox* KeywordBox() const;
    bool ValidSelection() const { return m_selectedIndex >= 0 && m_selectedIndex < m_placeCount; }
    int32_t RadiusM() const;
    int32_t Order() const;

    void ApplyFilter();
    void Refill();
    void ShowKeyboard(int32_t layout);
    void ReduceKeyboard();
    void SetKeywordBox();
    void UpdateButtons();
    void SelectRow(int32_t row);
    void RunPreview();
    bool SelectedRow(PlaceListRow& out);
    std::u16string PreviewText(const PlaceListRow& row) const;

    void OnDelete();
    void OnDeleteAll();
    void OnRegisterOrModify();
    void OnFolders();
    void OnDetails();
    void OnShowOnMap();
    void OnRoute();

    const Variant& m_variant;
    std::unique_ptr<PlaceListSource> m_source;
    int32_t m_placeCount = 0;
    int32_t m_topIndex = 0;
    int32_t m_selectedIndex = -1;
    int32_t m_level = 13;
    int32_t m_keyboardMode = 0;
    int32_t m_sortButton = 0;
    int32_t m_radiusButton = 0;
    // The folder the registered and my-theme lists show (-1: all); the
    // folder list writes the driver's choice here.
    int32_t m_folder = -1;
    int32_t m_pointRole = 0;
    NvTextInput m_textInput;
    std::vector<PlaceListRow> m_pageRows;
    SearchMapPreview m_preview;
    NvRadioButtonGroup m_sortGroup;
    NvRadioButtonGroup m_radiusGroup;
};

// The stores as list sources.
std::unique_ptr<PlaceListSource> MakeRecentDestSource();
std::unique_ptr<PlaceListSource> MakeRegDestSource();
std::unique_ptr<PlaceListSource> MakeMyThemeSource();
