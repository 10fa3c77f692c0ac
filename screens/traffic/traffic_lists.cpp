/*
 * Implements the pieces the list screens share. ModuleListSource forwards each query to the
 * traffic module singleton, and when it is absent answers with a count of 0 and the no-news or
 * no-incident code. ListRebuildWatch compares the remembered receive time with the module's, then
 * falls back to a one-row fetch to catch a replaced list. PagedText lays a string into a
 * multi-line text control and pages it by its visible lines. ChapterTrafficList ties one source,
 * one watch and the detail text to board 84.
 */
#include "screens/traffic/traffic_lists.h"

#include <algorithm>
#include <cstring>

#include "shell/board_helper.h"
#include "shell/ui_format.h"
#include "traffic/module_tpeg.h"
#include "uikit/nv_object.h"
#include "uikit/nv_text.h"

namespace {

// Line spacing of the text areas: lines are the font height + 20 apart.
constexpr uint16_t kTextLineSpacing = 20;

class ModuleListSource : public TrafficListSource {
public:
    int GetReceiveStatus(TPEGReceiveStatus* out) override {
        CModuleTPEG* m = CModuleTPEG::Instance();
        return m ? m->GetReceiveStatus(out) : 0;
    }
    // count is zeroed first so a missing module, or a call that leaves it alone, reports 0 rows.
    int MakeNewsList(int categoryMask, int sortOrder, int* count) override {
        CModuleTPEG* m = CModuleTPEG::Instance();
        if (count) *count = 0;
        return m ? m->MakeNewsList(categoryMask, sortOrder, count) : kTpegNoNews;
    }
    // count goes in as the caller's capacity, so it is zeroed only when there is no module, which
    // answers 0.
    int GetNewsList(int start, TPEGNewsRow* rows, int* count) override {
        CModuleTPEG* m = CModuleTPEG::Instance();
        if (!m && count) *count = 0;
        return m ? m->GetNewsList(start, rows, count) : 0;
    }
    int GetNewsInfo(int listIndex, TPEGNewsInfo* out) override {
        CModuleTPEG* m = CModuleTPEG::Instance();
        return m ? m->GetNewsInfo(listIndex, out) : kTpegNoNews;
    }
    int MakeIncidentList(int typeMask, int sortOrder, int onRouteOnly, int32_t x, int32_t y, int* count) override {
        CModuleTPEG* m = CModuleTPEG::Instance();
        if (count) *count = 0;
        return m ? m->MakeIncidentList(typeMask, sortOrder, onRouteOnly, x, y, count) : kTpegNoIncident;
    }
    int GetIncidentList(int start, TPEGIncidentRow* rows, int* count) override {
        CModuleTPEG* m = CModuleTPEG::Instance();
        if (!m && count) *count = 0;
        return m ? m->GetIncidentList(start, rows, count) : 0;
    }
    int GetIncidentInfo(int listIndex, TPEGIncidentInfo* out) override {
        CModuleTPEG* m = CModuleTPEG::Instance();
        return m ? m->GetIncidentInfo(listIndex, out) : kTpegNoIncident;
    }
};

}  // namespace

std::unique_ptr<TrafficListSource> MakeModuleListSource() { return std::make_unique<ModuleListSource>(); }

// ---- rebuild watch

void ListRebuildWatch::Invalidate() { std::memset(m_remembered, 1, sizeof m_remembered); }

// The chosen kind's time, news or real-time, is compared byte by byte. Because the time is stored
// only when a rebuild is reported, each change of stamp triggers exactly one rebuild.
bool ListRebuildWatch::Check(TrafficListSource& source) {
    TPEGReceiveStatus status;
    source.GetReceiveStatus(&status);
    const TPEGSystemTime& time = m_kind == kNews ? status.sNwsTime : status.sRtmTime;
    static_assert(sizeof time == sizeof m_remembered);
    bool rebuild = std::memcmp(m_remembered, &time, sizeof m_remembered) != 0;
    if (!rebuild) {
        // One row asked is enough to learn whether the list was replaced.
        int count = 1;
        if (m_kind == kNews) {
            TPEGNewsRow row;
            rebuild = source.GetNewsList(0, &row, &count) == kTpegNewsRebuilt;
        } else {
            TPEGIncidentRow row;
            rebuild = source.GetIncidentList(0, &row, &count) == kTpegIncidentRebuilt;
        }
    }
    if (rebuild) std::memcpy(m_remembered, &time, sizeof m_remembered);
    return rebuild;
}

// ---- paged text

void PagedText::Show(const std::u16string& text, bool fromFirstPage) {
    m_text = text;
    if (fromFirstPage) m_page = 0;
    // Pages are the ceiling of lines over visible lines, so 13 lines with 5 visible make 3 pages.
    // With no control, no visible lines or no text there are 0 pages.
    NvControl* control = BoardHelper::Control(m_textId);
    m_pages = 0;
    if (control) {
        if (!control->GetTextML()) control->SetTextML(std::make_unique<NvTextML>(control->GetRect()));
        NvTextML* ml = control->GetTextML();
        ml->SetSpacing(kTextLineSpacing);
        ml->SetText(m_text.c_str());
        const int perPage = ml->VisibleLines();
        if (perPage > 0 && ml->LineCount() > 0) m_pages = (ml->LineCount() + perPage - 1) / perPage;
    }
    // A kept page past the new last page moves to the last one, or to 0 when there are no pages.
    if (m_page >= m_pages) m_page = std::max(m_pages - 1, 0);
    Apply();
}

bool PagedText::PageUp() {
    if (m_page <= 0) return false;
    --m_page;
    Apply();
    return true;
}

bool PagedText::PageDown() {
    // With 0 pages the limit is -1, so page 0 already counts as the end and nothing moves.
    if (m_page >= m_pages - 1) return false;
    ++m_page;
    Apply();
    return true;
}

void PagedText::Apply() {
    BoardHelper helper;
    const bool several = m_pages > 1;
    helper.SetControlDim(m_upId, several && m_page > 0 ? 0 : 1);
    helper.SetControlDim(m_downId, several && m_page < m_pages - 1 ? 0 : 1);
    if (NvControl* control = BoardHelper::Control(m_textId)) {
        if (NvTextML* ml = control->GetTextML()) ml->SetTopLine(m_page * ml->VisibleLines());
        control->SetUpdateFlag(true);
    }
    helper.RedrawControl(m_upId);
    helper.RedrawControl(m_downId);
}

// 999 stays in metres; 1000 becomes 1.0 km and 1500 becomes 1.5 km.
std::u16string DistanceFromHereText(int32_t distanceM) {
    if (distanceM < 1000) return FormatWide("현위치에서 %dm", distanceM);
    return FormatWide("현위치에서 %.1fkm", distanceM / 1000.0);
}

ChapterTrafficList::ChapterTrafficList(int32_t chapterId, int32_t backControlId, TrafficBroadcaster broadcaster,
                                       std::unique_ptr<TrafficListSource> source, ListRebuildWatch::Kind kind)
    : BaseChapterBoard(chapterId), m_broadcaster(broadcaster), m_source(std::move(source)), m_watch(kind) {
    // Every list screen loads board 84, with the back control id its subclass passes in; the
    // incident screen passes -1.
    InitBoard(kTrafficListBoard, backControlId, 3);
}

void ChapterTrafficList::ChoiceMade() {
    m_watch.Invalidate();
    ShowLabels();
    m_fullRedraw = true;
}
