#pragma once
// The telephone-number search (chapter 65) on the search board 61: the
// driver types a number on the number keys, every key starts a search of
// the number in the chosen telephone area, the rows show the numbers with
// the place and its distance, a row is previewed and routed to. The area
// comes from the area-code picker (chapter 67) and is remembered under
// "SEARCH_KIND_PHONE".
#include <cstdint>
#include <string>
#include <string_view>

#include "screens/search/search_chapter.h"

inline constexpr int32_t kChapterSchByPhone = 65;
inline constexpr char16_t kDlgSearchPhone[] = u"SEARCH_KIND_PHONE";
// The telephone area used when none is remembered (the capital).
inline constexpr uint16_t kDefaultTelArea = 2;
// The area-code picker.
inline constexpr int32_t kEventTelAreaPicker = 45;

// The keyword of a typed number: its first "-" taken out unless it ends
// the text ("02-1234" is "021234", "1234-" stays).
std::u16string PhoneKeyword(std::u16string_view typed);
// The decimal value of the keyword's leading digits (saturated at the
// largest 32-bit value).
int32_t PhoneKeywordValue(std::u16string_view keyword);
// "%d-%04d" of a number's two parts.
std::u16string PhoneRowText(uint32_t number);

class ChapterSchByPhone : public SearchChapterBase {
public:
    explicit ChapterSchByPhone(int32_t chapterId);

    void ActiveChapter() override;

protected:
    std::u16string TitleText() const override { return u"전화번호검색"; }
    bool HasOptions() const override { return false; }
    bool HasCategoryButton() const override { return false; }
    std::u16string RowMainText(const SearchResult& result) const override;
    int32_t RowIconImage() const override;
    int KeywordFieldLayout() const override;
    std::u16string DetailText(const SearchResult& result) override;
    void ApplyKeyword() override;
    std::u16string AreaLabel() const override;
    void OnAreaButton() override;
};
