#pragma once
// What the news and incident screens share: the traffic queries they read
// through (the traffic module in the program, a table of rows in tests),
// the watch that tells them when to make their list again, and the paged
// text area with its two page buttons. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "traffic/traffic_records.h"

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
