/*
 * Draws congestion maps from the traffic broadcasters' picture packages: a base picture per
 * summary or region, with one overlay image per position chosen by congestion level.
 * ChapterCTTSUMMapBase shows one stored section. The MBC road map picks its section from four
 * fixed tabs, and the YTN united map from seven regions; each keeps its choice in
 * CMgrConfigUIInfo. Each class opens its package in OnInitBoard, sets texts and requests a refresh
 * in ActiveChapter, and rebuilds overlays only when Update's poll reports a refresh. A failed
 * summary fetch posts the back event.
 */
#include "screens/traffic/congestion_map.h"

#include "foundation/debug_trace.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/shell_services.h"
#include "uikit/ctrl_button.h"

namespace {

constexpr int32_t kTitle = 4;
constexpr int32_t kPicture = 5;
constexpr int32_t kEventMenu = 129;
constexpr int32_t kEventSpeedTable = 130;

void Post(int32_t event) { ChapterManager::PostChapterEvent(event); }

}  // namespace

// ---- section map -------------------------------------------------------------

ChapterCTTSUMMapBase::ChapterCTTSUMMapBase(int32_t chapterId, TrafficBroadcaster broadcaster, int32_t boardId)
    : BaseChapterBoard(chapterId), m_broadcaster(broadcaster) {
    InitBoard(boardId, 2, 3);
    // YTN summaries go through GetSectionSummary wrapped around FetchModuleSummary; MBC fetches
    // the module summary directly.
    m_fetch = broadcaster == TrafficBroadcaster::kYTN
                  ? CttsumFetch([](int32_t index, CttsumSummary& out) {
                        return GetSectionSummary(index, FetchModuleSummary, out);
                    })
                  : CttsumFetch(FetchModuleSummary);
}

ChapterCTTSUMMapBase::~ChapterCTTSUMMapBase() = default;

// Copies the section and derives the drawing state from it. Example: an MBC section with summary
// 8340 and 5 positions gets m_count 10, while the same section with doubleCount false keeps 5.
// Only YTN looks up a second summary.
void ChapterCTTSUMMapBase::TakeSection(const tagCTTSUMSECTION& section, bool doubleCount) {
    m_section = section;
    m_summary = section.summaryIndex;
    // A damaged record (one not from a sound catalogue) shows no positions.
    m_count = IsDamagedCttsumSection(section) ? 0 : section.positionCount;
    if (doubleCount && m_summary >= 8336 && m_summary <= 8347) m_count *= 2;
    m_second = m_broadcaster == TrafficBroadcaster::kYTN ? SecondSummaryOf(m_summary) : SecondSummary{};
    m_registrable = section.registrable > 0;
}

void ChapterCTTSUMMapBase::OnInitBoard() {
    m_picture.Open(TrafficBroadcasterFolder(m_broadcaster, "CTTSUM.dat"),
                   TrafficBroadcasterFolder(m_broadcaster, "CTTSUM.idx"));
    // Only the MBC section map doubles position counts.
    TakeSection(LoadTrafficSection(), m_broadcaster == TrafficBroadcaster::kMBC);
}

void ChapterCTTSUMMapBase::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    SetTrafficText(kTitle, CttsumName(m_section.name, 32));
    SetTrafficText(7, u"관심구간등록");
    SetTrafficText(8, u"구간별 속도");
    SetTrafficText(9, u"메뉴");
    // A registrable section hides control 7 and gives control 8 the registration label;
    // OnControlEvent makes control 8 register in that case.
    if (m_registrable) {
        BoardHelper().ShowControl(7, 0);
        SetTrafficText(8, u"관심구간등록");
    }
    m_poll.RequestRefresh();
}

void ChapterCTTSUMMapBase::Rebuild() {
    // The base picture id is the summary times 10000, so summary 8324 gives 83240000. The
    // full-redraw flag is set before the overlays are rebuilt.
    m_picture.SetBase(kPicture, IdImageName(static_cast<int64_t>(m_summary) * 10000));
    m_fullRedraw = true;
    m_picture.ClearOverlays();
    CttsumSummary summary;
    // Without a summary the page goes back and leaves the title unchanged.
    if (!m_fetch(m_summary, summary)) {
        Post(kChapterEventBack);
        return;
    }
    const bool ytn = m_broadcaster == TrafficBroadcaster::kYTN;
    // Positions past what the engine reported have no data.
    for (int p = 1; p <= m_count; ++p) {
        // Overlay ids come from the summary, the position and its level, through each
        // broadcaster's own id function.
        const uint8_t level = summary.LevelAt(p);
        m_picture.AddOverlay(IdImageName(ytn ? YtnOverlayId(m_summary, p, level) : MbcOverlayId(m_summary, p, level)));
    }
    // Only YTN sections get a second summary. Its positions use its own count, not m_count, and a
    // failed fetch goes back as well.
    if (m_second.index != 0) {
        CttsumSummary second;
        if (!m_fetch(m_second.index, second)) {
            Post(kChapterEventBack);
            return;
        }
        for (int p = 1; p <= second.count; ++p)
            m_picture.AddOverlay(IdImageName(YtnOverlayId(m_second.index, p, second.LevelAt(p))));
    }
    // YTN maps also get the legend overlay, added after all position overlays.
    if (ytn) m_picture.AddOverlay(IdImageName(kYtnLegendId));
    m_title = CongestionTitle(CttsumName(m_section.name, 32), summary.time);
    SetTrafficText(kTitle, m_title);
}

void ChapterCTTSUMMapBase::Update() {
    // Rebuild runs before the board's own update, and the picture is drawn only after it and only
    // on a refresh tick; the refresh request is cleared at that point.
    const bool refresh = m_poll.Poll(CurrentTickCount());
    if (refresh) Rebuild();
    BaseChapterBoard::Update();
    if (refresh) {
        m_poll.ClearRefresh();
        m_picture.Draw();
    }
}

void ChapterCTTSUMMapBase::Register() {
    // YTN uses a handed link file when one exists. Otherwise a link file is made here and freed
    // when own goes out of scope at return.
    CTTSUMLinkFile* handed = m_broadcaster == TrafficBroadcaster::kYTN ? HandedLinkFile(m_broadcaster) : nullptr;
    std::unique_ptr<CTTSUMLinkFile> own;
    if (!handed) {
        own = MakeLinkFile(m_broadcaster);
        handed = own.get();
    }
    RegisterWatchedSection(*handed, m_section, false);
    // The pictures are drawn again over the closed box.
    m_poll.RequestRefresh();
}

int32_t ChapterCTTSUMMapBase::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    switch (controlId) {
    case 7: Register(); break;
    // Control 8 registers when the section is registrable and opens the speed table otherwise.
    case 8:
        if (m_registrable)
            Register();
        else
            Post(kEventSpeedTable);
        break;
    case 9: Post(kEventMenu); break;
    default: break;
    }
    return 0;
}

// ---- road map --------------------------------------------------------------------

namespace {

struct RoadTab {
    int32_t button;
    int32_t summary;
};
// Tab n (1-4) is kRoadTabs[n - 1]; button 8, for instance, is tab 2 with summary 401.
constexpr RoadTab kRoadTabs[4] = {{7, 8324}, {8, 401}, {9, 8323}, {10, 5319}};

}  // namespace

ChapterMBCCTTSUMRoadMap::ChapterMBCCTTSUMRoadMap(int32_t chapterId)
    : ChapterCTTSUMMapBase(chapterId, TrafficBroadcaster::kMBC, 92), m_tabs(std::make_unique<NvRadioButtonGroup>()) {}

ChapterMBCCTTSUMRoadMap::~ChapterMBCCTTSUMRoadMap() = default;

// Does not call the base OnInitBoard, because the section comes from the tab rather than from the
// stored one. A stored tab outside 1-4 is reset to 1 and written back.
void ChapterMBCCTTSUMRoadMap::OnInitBoard() {
    m_picture.Open(TrafficBroadcasterFolder(m_broadcaster, "CTTSUM.dat"),
                   TrafficBroadcasterFolder(m_broadcaster, "CTTSUM.idx"));
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    int tab = info->GetTrafficTabMBC();
    if (tab < 1 || tab > 4) {
        tab = 1;
        info->SetTrafficTabMBC(1);
    }
    SelectTab(tab);
}

void ChapterMBCCTTSUMRoadMap::SelectTab(int tab) {
    m_tab = tab;
    // Looks up the tab's section in a fresh MBC link file, stores it as the traffic section and
    // reads it back through TakeSection without doubling. Tab sections are never registrable. tab
    // must be 1-4.
    const std::unique_ptr<CTTSUMLinkFile> file = MakeLinkFile(TrafficBroadcaster::kMBC);
    CMgrConfigUIInfo::Instance()->SetTrafficTabMBC(tab);
    StoreTrafficSection(file->FindBySummary(kRoadTabs[tab - 1].summary));
    TakeSection(LoadTrafficSection(), false);
    m_registrable = false;
}

void ChapterMBCCTTSUMRoadMap::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    m_tabs->Clear();
    for (const RoadTab& t : kRoadTabs) m_tabs->AddById(t.button);
    m_tabs->SelectById(kRoadTabs[m_tab - 1].button, true);
    const std::unique_ptr<CTTSUMLinkFile> file = MakeLinkFile(TrafficBroadcaster::kMBC);
    // Each tab button is labelled with its section's name, up to 32 characters, read from a fresh
    // link file.
    for (const RoadTab& t : kRoadTabs) SetTrafficText(t.button, CttsumName(file->FindBySummary(t.summary).name, 32));
    SetTrafficText(11, u"메뉴");
    SetTrafficText(kTitle, CttsumName(m_section.name, 32));
    m_poll.RequestRefresh();
}

void ChapterMBCCTTSUMRoadMap::Rebuild() {
    ChapterCTTSUMMapBase::Rebuild();
    // Fetches the summary again only to set the fourth tab's fixed title; a failed fetch keeps the
    // base's result.
    if (m_tab != 4) return;
    // The fourth tab's title is fixed.
    CttsumSummary summary;
    if (!m_fetch(m_summary, summary)) return;
    m_title = CongestionTitle(u"부산권도시고속도로", summary.time);
    SetTrafficText(kTitle, m_title);
}

int32_t ChapterMBCCTTSUMRoadMap::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    for (int i = 0; i < 4; ++i) {
        if (controlId != kRoadTabs[i].button) continue;
        SelectTab(i + 1);
        m_tabs->SelectById(controlId, true);
        // A tab press rebuilds at once and also requests a refresh for the next Update; every tab
        // press returns 0.
        Rebuild();
        m_poll.RequestRefresh();
        return 0;
    }
    if (controlId == 11) Post(kEventMenu);
    return 0;
}

// ---- united map ------------------------------------------------------------------

namespace {

struct RegionButton {
    int32_t button;
    int region;
    const char16_t* title;
};
// Regions are not in button order: region 5 is button 12 and region 7 is button 11.
constexpr RegionButton kRegions[7] = {{7, 1, u"전국"},    {8, 2, u"서울권"},  {9, 3, u"수도권"}, {10, 4, u"경기권"},
                                      {12, 5, u"중부권"}, {13, 6, u"남부권"}, {11, 7, u"부산권"}};

// Returns the first entry, region 1, for an unknown region.
const RegionButton& RegionOf(int region) {
    for (const RegionButton& r : kRegions)
        if (r.region == region) return r;
    return kRegions[0];
}

}  // namespace

ChapterYTNCTTSUMUnited::ChapterYTNCTTSUMUnited(int32_t chapterId)
    : BaseChapterBoard(chapterId), m_fetch(FetchModuleSummary), m_regions(std::make_unique<NvRadioButtonGroup>()) {
    InitBoard(93, 2, 3);
}

ChapterYTNCTTSUMUnited::~ChapterYTNCTTSUMUnited() = default;

void ChapterYTNCTTSUMUnited::OnInitBoard() {
    ReadLinkFile(m_links, TrafficBroadcasterFolder(TrafficBroadcaster::kYTN, "CTTSUMUnited.LNK"));
    m_picture.Open(TrafficBroadcasterFolder(TrafficBroadcaster::kYTN, "CTTSUMUnited.dat"),
                   TrafficBroadcasterFolder(TrafficBroadcaster::kYTN, "CTTSUMUnited.idx"));
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    m_region = info->GetTrafficTab();
    // A stored region outside 1-7 resets to 1 and is written back.
    if (m_region < 1 || m_region > 7) {
        m_region = 1;
        info->SetTrafficTab(1);
    }
}

void ChapterYTNCTTSUMUnited::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    m_regions->Clear();
    for (const RegionButton& r : kRegions) m_regions->AddById(r.button);
    m_regions->SelectById(RegionOf(m_region).button, true);
    for (const RegionButton& r : kRegions) SetTrafficText(r.button, r.title);
    SetTrafficText(14, u"메뉴");
    m_poll.RequestRefresh();
}

void ChapterYTNCTTSUMUnited::Rebuild() {
    // The base picture id is the region times 100000000, so region 3 gives 300000000.
    m_picture.SetBase(kPicture, UnitedImageName(static_cast<int64_t>(m_region) * 100000000));
    m_fullRedraw = true;
    m_picture.ClearOverlays();
    std::vector<int64_t> ids;
    TPEGSystemTime time;
    // Overlays and the title are set from whatever BuildUnitedOverlays returned, even when it
    // fails; only after that does the page go back.
    const int ok = BuildUnitedOverlays(m_links, m_region, m_fetch, &ids, &time);
    for (int64_t id : ids) m_picture.AddOverlay(UnitedImageName(id));
    m_title = CongestionTitle(RegionOf(m_region).title, time);
    SetTrafficText(kTitle, m_title);
    if (!ok) Post(kChapterEventBack);
}

void ChapterYTNCTTSUMUnited::Update() {
    const bool refresh = m_poll.Poll(CurrentTickCount());
    if (refresh) Rebuild();
    BaseChapterBoard::Update();
    if (refresh) {
        m_poll.ClearRefresh();
        m_picture.Draw();
    }
}

int32_t ChapterYTNCTTSUMUnited::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    for (const RegionButton& r : kRegions) {
        if (controlId != r.button) continue;
        // Pressing the current region does nothing. A new region is stored in CMgrConfigUIInfo, so
        // OnInitBoard restores it later.
        if (r.region != m_region) {
            m_region = r.region;
            m_regions->SelectById(r.button, true);
            CMgrConfigUIInfo::Instance()->SetTrafficTab(m_region);
            Rebuild();
            m_poll.RequestRefresh();
            DebugTrace(3, "ChapterYTNCTTSUMUnited::Image change !!! \n");
        }
        break;
    }
    if (controlId == 14) Post(kEventMenu);
    // Every control event ends with a frame redraw when the board has a host.
    if (NvBoardManager* host = ChapterBoardHost()) host->DrawFrame(false, true);
    return 0;
}
