#pragma once
// What the news and incident screens share: the traffic queries they read
// through (the traffic module in the program, a table of rows in tests),
// the watch that tells them when to make their list again, the paged text
// area with its two page buttons, the popups of choices that narrow or
// order the list, and the screen of either broadcaster with its list's
// count, page and chosen row. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "screens/traffic/cttsum_link_file.h"
#include "shell/board_helper.h"
#include "shell/chapter_base.h"
#include "shell/shell_services.h"
#include "traffic/traffic_records.h"

// The board of the list screens (Board 84: 2 back, 3 current position, 4
// title, 5 list, 6 its scroll bar, 12 text frame, 13 text, 14 and 16 page
// up and down).
inline constexpr int32_t kTrafficListBoard = 84;
// The row buffer of the list screens: a page never shows more rows.
inline constexpr int kTrafficListRowsMax = 6;

// The traffic module's list queries, as the screens call them.
class TrafficListSource {
public:
    virtual ~TrafficListSource() = default;
    // 1 with the status copied; 0 while the module is not loaded.
    virtual int GetReceiveStatus(TPEGReceiveStatus* out) = 0;
    virtual int MakeNewsList(int categoryMask, int sortOrder, int* count) = 0;
    virtual int GetNewsList(int start, TPEGNewsRow* rows, int* count) = 0;
    virtual int GetNewsInfo(int listIndex, TPEGNewsInfo* out) = 0;
    virtual int MakeIncidentList(int typeMask, int sortOrder, int onRouteOnly, int32_t x, int32_t y, int* count) = 0;
    virtual int GetIncidentList(int start, TPEGIncidentRow* rows, int* count) = 0;
    virtual int GetIncidentInfo(int listIndex, TPEGIncidentInfo* out) = 0;
};

// The program's traffic module (answers "not loaded" when it is absent).
std::unique_ptr<TrafficListSource> MakeModuleListSource();

// When a list screen makes its list again: the kind's receive time in the
// reception status differs from the one it remembers, or the module says
// the list it made was replaced since (a message of the kind arrived or the
// kind was cleared). The second test is what notices new data while the
// module stamps no time (before the first valid fix), and after a rebuilt
// answer emptied the page.
class ListRebuildWatch {
public:
    enum Kind { kNews, kIncidents };
    explicit ListRebuildWatch(Kind kind) : m_kind(kind) { Invalidate(); }
    // Sixteen bytes of 1: the next check asks for a rebuild.
    void Invalidate();
    // True when the list must be made again; the time is remembered then.
    bool Check(TrafficListSource& source);

private:
    Kind m_kind;
    uint8_t m_remembered[16];
};

// The multi-line text of a control (made on first use) paged by the lines
// that fit: lines are the font height + 20 pixels apart.
class PagedText {
public:
    PagedText(int32_t textId, int32_t upId, int32_t downId) : m_textId(textId), m_upId(upId), m_downId(downId) {}
    // Gives the control the text from page 0 (fromFirstPage) or the page
    // kept, dims the page buttons and redraws.
    void Show(const std::u16string& text, bool fromFirstPage);
    // One page up or down within the pages; false at an end.
    bool PageUp();
    bool PageDown();
    // Empty text, no pages, both buttons dimmed.
    void Clear() { Show(u"", true); }
    int Page() const { return m_page; }
    int Pages() const { return m_pages; }
    const std::u16string& Text() const { return m_text; }

private:
    void Apply();

    int32_t m_textId, m_upId, m_downId;
    std::u16string m_text;
    int m_page = 0;
    int m_pages = 0;
};

// "현위치에서 %dm" below 1000 m, "현위치에서 %.1fkm" from 1000 m.
std::u16string DistanceFromHereText(int32_t distanceM);

// A popup of choices (each a button with a label) opened above the button
// that shows the current one: the popup sized for them and placed, each
// choice labelled.
template <class Choice, size_t N>
void PlaceChoicePopup(int32_t popupId, int32_t anchorId, const Choice (&choices)[N]) {
    PlaceNodeAboveControl(popupId, 0, static_cast<int32_t>(N), anchorId, 0, 0);
    BoardHelper helper;
    for (const Choice& c : choices) helper.SetControlText(c.button, c.label);
}
// The choice whose button was pressed, with its popup closed; null when the
// button is none of them.
template <class Choice, size_t N>
const Choice* TakePopupChoice(int32_t popupId, int32_t controlId, const Choice (&choices)[N]) {
    for (const Choice& c : choices) {
        if (c.button != controlId) continue;
        BoardHelper().ClosePopup(popupId);
        return &c;
    }
    return nullptr;
}

// A news or incident screen of one broadcaster: its queries, the watch of
// its list, the paged text of the chosen item, and the list's count, first
// row shown, chosen row and rows a page shows.
class ChapterTrafficList : public BaseChapterBoard {
public:
    int Count() const { return m_count; }
    int Top() const { return m_top; }
    int Selected() const { return m_selected; }
    int RowsPerPage() const { return m_rowsPerPage; }
    const PagedText& Detail() const { return m_detail; }

protected:
    ChapterTrafficList(int32_t chapterId, int32_t backControlId, TrafficBroadcaster broadcaster,
                       std::unique_ptr<TrafficListSource> source, ListRebuildWatch::Kind kind);
    // A choice was made in a popup: its button shows it, and the list is
    // made again at the next update.
    void ChoiceMade();
    virtual void ShowLabels() = 0;

    TrafficBroadcaster m_broadcaster;
    std::unique_ptr<TrafficListSource> m_source;
    ListRebuildWatch m_watch;
    PagedText m_detail{13, 14, 16};
    int m_count = 0;
    int m_top = 0;
    int m_selected = 0;
    int m_rowsPerPage = 0;
};
