#pragma once
// The description of a theme item as the theme image package keeps it (the
// raw entry named "T%09u" after the item's photo number): a 32-bit
// little-endian length of the text, then the text packed with zlib. The
// text is in the ANSI code page (CP949) and carries the multi-line text's
// style marks ('#' and a digit, "\n" breaks).
//
// The length is checked before anything is unpacked: 0 or above 100000
// bytes is no description. The text is unpacked into that many bytes: one
// that unpacks to fewer is taken as far as it goes; one that does not fit,
// or a packing that does not unpack, gives none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint32_t kThemeDescriptionMaxBytes = 100000;

// 1 with the text in out; 0 (out empty) when the entry gives none.
int DecodeThemeDescription(const uint8_t* data, size_t size, std::u16string* out);
// The entry for a CP949 text (the demo package and the tests write it);
// empty when the text is longer than the bound or cannot be packed.
std::vector<uint8_t> EncodeThemeDescription(std::string_view cp949Text);
