#pragma once
// Parts the traffic screens of both broadcasters share: the hand-over of
// the chosen section and of the link-file object through the UI info, the
// data-time poll of the congestion summaries, a congestion picture (a base
// image in a board control with coloured overlays copied over it), the
// watched-section registration with its messages, and a list page with
// its scroll bar. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screens/traffic/cttsum_link_file.h"
#include "settings/module_tpeg.h"

class NvImageData;
class NvResourceLoaderEx;
class NvCtrlList;
class NvCtrlListScroll;

// ---- hand-over through the UI info

void StoreTrafficSection(const tagCTTSUMSECTION& section);
tagCTTSUMSECTION LoadTrafficSection();
// The link-file object a screen hands to the screens it opens; each
// broadcaster has its own field.
void HandOnLinkFile(TrafficBroadcaster broadcaster, CTTSUMLinkFile* file);
// The handed-on object while it lives; null when none was handed on or its
// screen is gone.
CTTSUMLinkFile* HandedLinkFile(TrafficBroadcaster broadcaster);
std::unique_ptr<CTTSUMLinkFile> MakeLinkFile(TrafficBroadcaster broadcaster);

// ---- the summaries' data time

// Polls the reception status: the first update after a refresh request
// takes the summaries' data time; later a changed time (checked every
// 5000 ms, or at once when asked) raises the refresh flag.
class SummaryTimePoll {
public:
    // Where the data time comes from; none: the traffic module's reception
    // status.
    using TimeReader = std::function<TPEGSystemTime()>;
    explicit SummaryTimePoll(TimeReader reader = {});
    // Steps 1 and 2 of the poll on this update; the refresh flag after them.
    bool Poll(uint32_t tickMs);
    // Refresh only when the data time changed since the last look (the
    // speed tables, which do not poll by themselves).
    bool CheckChanged();
    void RequestRefresh() { m_refresh = true; }
    void ClearRefresh() { m_refresh = false; }
    bool RefreshRequested() const { return m_refresh; }

private:
    TPEGSystemTime ReadTime() const;
    TimeReader m_reader;
    uint8_t m_remembered[16];
    uint32_t m_lastPollMs = 0;
    bool m_refresh = true;
};

// ---- a congestion picture

class CongestionPicture {
public:
    CongestionPicture() = default;
    ~CongestionPicture();
    CongestionPicture(const CongestionPicture&) = delete;
    CongestionPicture& operator=(const CongestionPicture&) = delete;

    // Opens the pack ("...\CTTSUM.dat" with its ".idx", native paths);
    // a pack this picture opened before is closed first.
    bool Open(const std::string& dataPath, const std::string& namesPath);
    void Close();
    // The named image becomes the state-0 image of the control (which owns it).
    bool SetBase(int32_t controlId, const std::u16string& name);
    void ClearOverlays();
    // Loads the named image with its rectangle; a missing one is skipped.
    void AddOverlay(const std::u16string& name);
    int OverlayCount() const { return static_cast<int>(m_overlays.size()); }
    // Copies the overlays over the back buffer (colour key) and presents it.
    void Draw();

private:
    struct Overlay {
        NvImageData* image = nullptr;
        int x = 0, y = 0, w = 0, h = 0;
    };
    NvResourceLoaderEx* m_pack = nullptr;
    std::vector<Overlay> m_overlays;
};

// ---- registering a watched section

// AddWatched and its message (message box 779, one button, 5000 ms). The
// speed tables break the duplicate message in two lines.
int32_t RegisterWatchedSection(CTTSUMLinkFile& file, const tagCTTSUMSECTION& section, bool twoLineDuplicate);

// ---- a list page

// The list control and scroll bar of the current board, or null.
NvCtrlList* BoardList(int32_t controlId);
NvCtrlListScroll* BoardListScroll(int32_t controlId);
// Rows per page: the list's row count (0 without a list).
int ListRowsPerPage(int32_t listId);
// Sets the row texts of a page (empty rows past the names) and the scroll
// bar's total and top.
void FillListPage(int32_t listId, int32_t scrollId, const std::vector<std::u16string>& names, int total, int top);
// The scroll bar's top, or -1 without one.
int ListScrollTop(int32_t scrollId);

void SetTrafficText(int32_t controlId, const std::u16string& text);
void SetTrafficDim(int32_t controlId, bool dim);
