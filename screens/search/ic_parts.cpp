/*
 * Helpers shared by the interchange screens. They turn either kind of row into an Interchange
 * view, label the map panel and write list rows, run one preview step, handle panel presses and
 * build the course position of the chosen interchange. Each call reaches its controls through the
 * current board host, so each helper returns quietly when the board or a control is absent.
 */
#include "screens/search/ic_parts.h"

#include <algorithm>

#include "screens/search/search_chapter.h"
#include "shell/board_helper.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"

namespace {

constexpr char16_t kChooseFirst[] = u"항목을 선택하세요";
constexpr char16_t kOneWayWarning[] =
    u"양방향 진출입을 지원하지 않는 IC 입니다.\\n주행방향에 알맞는 진출입구가 없을 경우\\n"
    u"우회하는 경로가 탐색될 수도 있습니다.";

// A name array may be full with no terminator, so the view stops at the first zero or after N
// characters. The view points into the row, so an Interchange is valid only while that row lives.
template <size_t N>
std::u16string_view NameOf(const char16_t (&name)[N]) {
    size_t n = 0;
    while (n < N && name[n] != 0) ++n;
    return {name, n};
}

}  // namespace

NvControl* ICControl(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

// The aggregate follows Interchange's field order: the id fills usable, the name comes next, x and
// y are cast to int32_t for the position, and the flags fill the direction byte.
Interchange InterchangeOf(const ICListRow& row) {
    return {row.id, NameOf(row.name), {static_cast<int32_t>(row.x), static_cast<int32_t>(row.y)}, row.flags};
}

Interchange InterchangeOf(const ICRow& row) {
    return {row.id, NameOf(row.name), {static_cast<int32_t>(row.x), static_cast<int32_t>(row.y)}, row.flags};
}

void LabelInterchangePanel(int32_t panelId) {
    NvControl* panel = ICControl(panelId);
    if (!panel) return;
    if (NvControl* c = NvChildControl(panel, kICPanelChoose)) c->SetText(u"IC 선택", false, true);
    if (NvControl* c = NvChildControl(panel, kPanelShow)) c->SetCullFlag(true);
    StylePanelTexts(panel);
}

void SetInterchangeRow(NvCtrlList& list, int row, const Interchange& ic) {
    const std::u16string name(ic.name);
    std::u16string sub;
    FormatAreaNameWithDistance(ic.position, sub);
    list.SetRowText(row, name.c_str(), false, false);
    list.SetRowText(row, sub.c_str(), true, false);
    // The both-directions byte takes precedence: direction 15 gives icon 1046 whatever usable
    // holds. Otherwise usable 1 gives 1047, and any other value gives no icon, so the icon calls
    // are skipped.
    const int32_t icon = ic.direction == kICBothDirections ? kICIconBoth : ic.usable == 1 ? kICIconUsable : 0;
    if (icon) {
        list.SetRowIconRsc(row, 0, icon, false);
        list.SetRowIconPos(row, 0, 10, 5, false);
    }
}

bool PreviewInterchange(SearchMapPreview& preview, int32_t panelId, int32_t keyboardId, const Interchange& ic,
                        int32_t level) {
    NvControl* panel = ICControl(panelId);
    // The choose button's visibility is set before the preview step, so it follows the chosen
    // interchange even while the picture is still loading.
    if (panel)
        if (NvControl* choose = NvChildControl(panel, kICPanelChoose)) choose->SetCullFlag(ic.usable == 0);
    const int step = preview.Run(panelId, ic.position, ic.position, level);
    // While the preview is busy, nothing is labelled and false is returned. The picker calls this
    // again on every update until the step finishes.
    if (step == SearchMapPreview::kBusy || !panel) return false;
    const std::u16string name(ic.name);
    if (NvControl* c = NvChildControl(panel, kPanelDetail)) c->SetText(name.c_str(), false, true);
    if (NvControl* c = NvChildControl(panel, kPanelLevelText))
        c->SetText(BoardHelper::GetText(1, kPreviewLevelTextBase + level), false, true);
    if (NvCtrlKeyboard* kb = ICControlAs<NvCtrlKeyboard>(keyboardId)) kb->ShowSpecialKeyOnly(true);
    panel->SetUpdateFlag(true);
    return true;
}

bool InterchangePanelPress(int32_t action, int32_t& level, SearchMapPreview& preview) {
    switch (action) {
        case kPanelLevelDown:
            // The level is clamped at its limits, but Refresh still runs there.
            if (level > kPreviewLevelMin) --level;
            preview.Refresh();
            return false;
        case kPanelLevelUp:
            if (level < kPreviewLevelMax) ++level;
            preview.Refresh();
            return false;
        case kPanelShow:
        case kICPanelChoose:
        // Show, choose and action 2 all count as a choose.
        case kPanelAction2: return true;
        default: return false;
    }
}

void TellChooseAnInterchange() { ShowChapterMessageBox(1, kChooseFirst, 5000); }

void WarnOfOneWayInterchange(const Interchange& ic) {
    if (ic.direction != kICBothDirections) ShowChapterMessageBox(1, kOneWayWarning, 5000);
}

_tagUISTRUCT_COURSEPOS InterchangeCoursePos(const Interchange& ic, bool destinationSide) {
    _tagUISTRUCT_COURSEPOS pos{};
    pos.ePositionType = destinationSide ? 2 : 1;
    pos.eRegionCheck = 0;
    pos.PosInfo.wcPosition = ic.position;
    // FitText cuts the name to one unit under kCourseNameUnits, and the rest of szName stays zero
    // from pos{}.
    const std::u16string name = FitText(ic.name, kCourseNameUnits - 1);
    std::copy(name.begin(), name.end(), pos.PosInfo.szName);
    return pos;
}
