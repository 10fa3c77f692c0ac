/*
 * Gathers helpers that the traffic screens share. The hand-over functions keep a section, in byte
 * form, and per-broadcaster link-file pointers in the CMgrConfigUIInfo singleton; HandedLinkFile
 * checks CTTSUMLinkFile::IsLive before giving a pointer back. SummaryTimePoll keeps the first 16
 * bytes of the summaries' data time and raises its refresh flag when a fresh read differs.
 * CongestionPicture owns an open resource pack and the overlay images loaded from it, and frees
 * both in Close and in its destructor. The list helpers look controls up by id with a kind check,
 * so each of them copes with a board that lacks that control.
 */
#include "screens/traffic/traffic_screen_parts.h"

#include <cstring>
#include <utility>

#include "foundation/debug_trace.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/shell_services.h"
#include "shell/ui_utils.h"
#include "traffic/module_tpeg.h"
#include "uikit/ctrl_list.h"
#include "uikit/image_resource.h"
#include "uikit/renderer.h"

// ---- hand-over

void StoreTrafficSection(const tagCTTSUMSECTION& section) {
    // The UI info stores a section only in its byte form, so the section is converted on the way
    // in and converted back by LoadTrafficSection.
    UITrafficSection bytes;
    CttsumSectionToBytes(section, bytes.abData);
    CMgrConfigUIInfo::Instance()->SetTrafficSection(bytes);
}

tagCTTSUMSECTION LoadTrafficSection() {
    UITrafficSection bytes;
    CMgrConfigUIInfo::Instance()->GetTrafficSection(&bytes);
    return CttsumSectionFromBytes(bytes.abData);
}

void HandOnLinkFile(TrafficBroadcaster broadcaster, CTTSUMLinkFile* file) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // MBC uses the link-source field and every other broadcaster uses the list-object field;
    // HandedLinkFile reads by the same rule.
    if (broadcaster == TrafficBroadcaster::kMBC)
        info->SetTrafficLinkSource(file);
    else
        info->SetTrafficListObject(file);
}

CTTSUMLinkFile* HandedLinkFile(TrafficBroadcaster broadcaster) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    void* object = broadcaster == TrafficBroadcaster::kMBC ? info->GetTrafficLinkSource() : info->GetTrafficListObject();
    auto* file = static_cast<CTTSUMLinkFile*>(object);
    // The screen that handed it on may be gone (a menu that made its object
    // for one press): such a pointer is never read through.
    return CTTSUMLinkFile::IsLive(file) ? file : nullptr;
}

// Any broadcaster other than MBC gets the YTN kind.
std::unique_ptr<CTTSUMLinkFile> MakeLinkFile(TrafficBroadcaster broadcaster) {
    if (broadcaster == TrafficBroadcaster::kMBC) return std::make_unique<CTTSUMLinkFileMBC>();
    return std::make_unique<CTTSUMLinkFileYTN>();
}

// ---- data time

SummaryTimePoll::SummaryTimePoll(TimeReader reader) : m_reader(std::move(reader)) {
    // The refresh flag starts set, so the first Poll replaces these bytes with a real time before
    // Poll compares anything.
    std::memset(m_remembered, 1, sizeof m_remembered);
}

// An injected reader takes precedence over the module's reception status.
TPEGSystemTime SummaryTimePoll::ReadTime() const {
    if (m_reader) return m_reader();
    TPEGReceiveStatus status;
    if (CModuleTPEG* module = CModuleTPEG::Instance()) module->GetReceiveStatus(&status);
    return status.sCttSumTime;
}

// While a refresh is pending, each call re-reads and remembers the time and restarts the 5000 ms
// window. Otherwise a read happens only when more than 5000 ms have passed. The unsigned
// subtraction survives a tick wrap: a last poll at 0xFFFFF000 and a tick of 0x800 differ by
// 0x1800, which is 6144 ms.
bool SummaryTimePoll::Poll(uint32_t tickMs) {
    if (m_refresh) {
        const TPEGSystemTime now = ReadTime();
        std::memcpy(m_remembered, &now, sizeof m_remembered);
        m_lastPollMs = tickMs;
    } else if (tickMs - m_lastPollMs > 5000) {
        const TPEGSystemTime now = ReadTime();
        // Only the first 16 bytes of the time take part in the comparison.
        if (std::memcmp(m_remembered, &now, sizeof m_remembered) != 0) {
            std::memcpy(m_remembered, &now, sizeof m_remembered);
            m_refresh = true;
        }
        m_lastPollMs = tickMs;
    }
    return m_refresh;
}

// Consumes the flag whether or not it reports a change. A Poll made while the flag was set has
// already stored the current time, so a CheckChanged right after it answers false unless the time
// moved between the two reads.
bool SummaryTimePoll::CheckChanged() {
    if (!m_refresh) return false;
    m_refresh = false;
    const TPEGSystemTime now = ReadTime();
    if (std::memcmp(m_remembered, &now, sizeof m_remembered) == 0) return false;
    std::memcpy(m_remembered, &now, sizeof m_remembered);
    return true;
}

// ---- picture

CongestionPicture::~CongestionPicture() { Close(); }

// Close also frees every overlay from the previous pack before the new pack is opened.
bool CongestionPicture::Open(const std::string& dataPath, const std::string& namesPath) {
    Close();
    m_pack = NvOpenResourceLoaderEx(dataPath, namesPath);
    if (!m_pack) DebugTrace(1, "[TRAFFIC] pack %s not opened\n", dataPath.c_str());
    return m_pack != nullptr;
}

void CongestionPicture::Close() {
    ClearOverlays();
    if (m_pack) NvCloseResourceLoaderEx(m_pack);
    m_pack = nullptr;
}

bool CongestionPicture::SetBase(int32_t controlId, const std::u16string& name) {
    if (!m_pack) return false;
    NvImageData* image = m_pack->LoadImageByName(name);
    if (!image) return false;
    NvBoardManager* host = BoardHelper::Host();
    // The image is freed here only when no control accepted it. On success it belongs to the
    // control, and this picture keeps no pointer to it.
    if (!host || !host->SetControlImageData(controlId, 0, image)) {
        NvResourceLoaderEx::FreeImage(image);
        return false;
    }
    return true;
}

void CongestionPicture::ClearOverlays() {
    for (Overlay& o : m_overlays) NvResourceLoaderEx::FreeImage(o.image);
    m_overlays.clear();
}

void CongestionPicture::AddOverlay(const std::u16string& name) {
    if (!m_pack) return;
    Overlay o;
    // Both the rectangle and the image must be found, and a name added twice is drawn twice.
    if (!m_pack->GetInfoByName(name, &o.x, &o.y, &o.w, &o.h)) return;
    o.image = m_pack->LoadImageByName(name);
    if (o.image) m_overlays.push_back(o);
}

// Overlays are copied in the order they were added, so a later one covers an earlier one where
// they overlap. The whole back buffer is then presented; without a back buffer nothing happens.
void CongestionPicture::Draw() {
    NvImageData* back = NvBackBuffer();
    if (!back) return;
    const NvPixels target = NvPixelsOf(back);
    for (const Overlay& o : m_overlays) NvCopyColorKey(target, o.x, o.y, o.w, o.h, o.image, 0, 0);
    NvPresent(0, 0, target.width, target.height, 0, 0);
}

// ---- registering

int32_t RegisterWatchedSection(CTTSUMLinkFile& file, const tagCTTSUMSECTION& section, bool twoLineDuplicate) {
    // The AddWatched result is returned unchanged whether or not a message was shown.
    const int32_t result = file.AddWatched(section);
    const char16_t* text = nullptr;
    switch (result) {
    case kWatchedDone: text = u"관심구간으로 등록되었습니다."; break;
    case kWatchedNotReady: text = u"교통정보가 초기화 되지 않았습니다."; break;
    case kWatchedAddFailed: text = u"관심구간 등록에 실패하였습니다."; break;
    case kWatchedDuplicate:
        text = twoLineDuplicate ? u"이미 관심구간으로\\n등록되어 있습니다." : u"이미 관심구간으로 등록되어 있습니다.";
        break;
    default: break;  // more than 100: no message
    }
    if (text) ShowChapterMessageBox(1, text, 5000);
    return result;
}

// ---- list page

NvCtrlList* BoardList(int32_t controlId) {
    // A control with this id that is not a list counts as missing.
    NvControl* c = BoardHelper::Control(controlId);
    return c && c->IsKindOf(&NvCtrlList::kClass) ? static_cast<NvCtrlList*>(c) : nullptr;
}

NvCtrlListScroll* BoardListScroll(int32_t controlId) {
    NvControl* c = BoardHelper::Control(controlId);
    return c && c->IsKindOf(&NvCtrlListScroll::kClass) ? static_cast<NvCtrlListScroll*>(c) : nullptr;
}

int ListRowsPerPage(int32_t listId) {
    NvCtrlList* list = BoardList(listId);
    return list ? list->RowCount() : 0;
}

// Every row of the control is written, with empty text past the names, so a shorter page leaves no
// rows of the previous one. The scroll bar is updated even when the list itself is missing.
void FillListPage(int32_t listId, int32_t scrollId, const std::vector<std::u16string>& names, int total, int top) {
    if (NvCtrlList* list = BoardList(listId)) {
        for (int i = 0; i < list->RowCount(); ++i)
            list->SetRowText(i, i < static_cast<int>(names.size()) ? names[static_cast<size_t>(i)].c_str() : u"", false,
                             true);
    }
    if (NvCtrlListScroll* scroll = BoardListScroll(scrollId)) {
        scroll->SetTotalCount(total);
        scroll->SetTopIndex(top);
        scroll->RefreshDisplays();
    }
}

int ListScrollTop(int32_t scrollId) {
    NvCtrlListScroll* scroll = BoardListScroll(scrollId);
    return scroll ? scroll->GetTopIndex() : -1;
}

void SetTrafficText(int32_t controlId, const std::u16string& text) {
    BoardHelper().SetControlText(controlId, text.c_str());
}

// Converts the flag to the 1 or 0 that the board helper takes.
void SetTrafficDim(int32_t controlId, bool dim) { BoardHelper().SetControlDim(controlId, dim ? 1 : 0); }
