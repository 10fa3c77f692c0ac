#include "screens/search/phone_search.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "search/module_sch.h"
#include "settings/dlg_info.h"
#include "settings/handover.h"
#include "shell/chapter_manager.h"
#include "uikit/ctrl_keyboard.h"

namespace {

// Board 61 as the telephone search uses it: no options, no category, no
// sub-places, no details.
SearchBoardLayout PhoneLayout() {
    SearchBoardLayout layout;
    layout.category = -1;
    layout.details = -1;
    layout.firstSubPlace = -100;
    layout.parentLabel = -1;
    layout.wordFirst = -1;
    return layout;
}

// What board 61 holds for the other searches.
constexpr int32_t kOtherControls[] = {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 28, 35};
// The number keys.
constexpr int kNumberLayout = 2;
// Rows of the telephone search: the flag icon.
constexpr int32_t kPhoneRowIcon = 894;

}  // namespace

std::u16string PhoneKeyword(std::u16string_view typed) {
    std::u16string keyword(typed);
    const size_t dash = keyword.find(u'-');
    if (dash != std::u16string::npos && dash + 1 < keyword.size()) keyword.erase(dash, 1);
    return keyword;
}

int32_t PhoneKeywordValue(std::u16string_view keyword) {
    int64_t value = 0;
    for (char16_t c : keyword) {
        if (c < u'0' || c > u'9') break;
        value = std::min<int64_t>(value * 10 + (c - u'0'), std::numeric_limits<int32_t>::max());
    }
    return static_cast<int32_t>(value);
}

std::u16string PhoneRowText(uint32_t number) {
    const std::string head = std::to_string(number / 10000);
    std::string tail = std::to_string(number % 10000);
    tail.insert(0, 4 - std::min<size_t>(tail.size(), 4), '0');
    const std::string text = head + "-" + tail;
    return std::u16string(text.begin(), text.end());
}

ChapterSchByPhone::ChapterSchByPhone(int32_t chapterId)
    : SearchChapterBase(chapterId, kSearchKindPhone, kDlgSearchPhone, PhoneLayout()) {
    // The administrative area plays no part: the telephone area does.
    m_request.uAreaCode = 0;
    const uint32_t area = CMgrConfigUIDataDlgInfo::Instance()->GetAreaCode(kDlgSearchPhone);
    m_request.wTelArea = static_cast<uint16_t>(area != 0 ? area : kDefaultTelArea);
    m_keyboardMode = kNumberLayout;
    // The first activation starts no search.
    m_sentRequest = m_request;
    m_sentFlag = 1;
}

void ChapterSchByPhone::ActiveChapter() {
    // A changed request (a new area) searches again on the number keys.
    if (std::memcmp(&m_request, &m_sentRequest, sizeof m_request) != 0 && (m_keyboardMode < 0 || m_keyboardMode > 3))
        m_keyboardMode = kNumberLayout;
    SearchChapterBase::ActiveChapter();
    for (int32_t id : kOtherControls) ShowControl(id, false);
    if (NvControl* panel = Control(m_layout.panel))
        if (NvControl* second = NvChildControl(panel, kPanelAction2)) second->SetCullFlag(true);
    if (NvCtrlKeyboard* keyboard = Keyboard()) keyboard->HideFourthMode(true);
}

std::u16string ChapterSchByPhone::RowMainText(const SearchResult& result) const {
    return PhoneRowText(result.uTelNumber);
}

int32_t ChapterSchByPhone::RowIconImage() const { return kPhoneRowIcon; }

int ChapterSchByPhone::KeywordFieldLayout() const { return kNumberLayout; }

std::u16string ChapterSchByPhone::DetailText(const SearchResult& result) {
    // The telephone rows carry the number without its area: the area
    // searched in completes it.
    SearchResult withArea = result;
    if (withArea.wTelArea == 0) withArea.wTelArea = m_sentRequest.wTelArea;
    return SearchChapterBase::DetailText(withArea);
}

void ChapterSchByPhone::ApplyKeyword() {
    // Typed keys and a recent keyword alike: the number without its dash
    // and its value.
    const std::u16string keyword = PhoneKeyword(m_textInput->GetDisplayText());
    SetRequestKeyword(m_request, keyword);
    m_request.uTelNumber = static_cast<uint32_t>(PhoneKeywordValue(RequestKeyword(m_request)));
    m_request.reserved96 = 0;
    m_request.ptCenter = {};
}

std::u16string ChapterSchByPhone::AreaLabel() const {
    if (m_request.wTelArea == 0) return u"";
    SearchTelAreaRow rows[16];
    CModuleSCH* module = CModuleSCH::Instance();
    const int count = module ? std::clamp(module->GetTelAreaCodeList(rows, 16), 0, 16) : 0;
    for (int i = 0; i < count; ++i)
        if (rows[i].wAreaCode == m_request.wTelArea) return std::u16string(SearchText(rows[i].szName, 10));
    return u"";
}

void ChapterSchByPhone::OnAreaButton() {
    CMgrConfigUIInfo::RegionPickRequest& pick = CMgrConfigUIInfo::Instance()->m_RegionPick;
    pick = CMgrConfigUIInfo::RegionPickRequest{};
    pick.pAreaCodeWord = &m_request.wTelArea;
    pick.strDialogKey = NvString(kDlgSearchPhone);
    ChapterManager::PostChapterEvent(kEventTelAreaPicker);
}
