/*
 * Decides which point-of-interest names, lot numbers, landmarks, theme symbols and traffic
 * incidents get a place on screen, and records each placed box in a per-view cache. PassPoi walks
 * the visible tiles in order and hands each POI block to PlacePoiNames and each lot-number block
 * to PlaceLotNumbers. Both turn records into a PoiCandidate for PlaceCandidate, which applies the
 * style rules, and then PlaceBoxes computes the symbol and text boxes, tests them against the
 * cache and adds a record. ReplaceCachedPoi feeds an earlier published cache back through
 * PlaceBoxes with its stored text sizes. The landmark, theme and incident passes use their own
 * windows and caches, and theme and incident symbols are blitted as soon as they are placed.
 */
#include "render/poi_placement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/memory_heap.h"
#include "mapdb/block_view.h"
#include "render/draw_map.h"
#include "render/map_symbols.h"

// ---- Rules -------------------------------------------------------------------------------

int MneLookupPoiClassStyle(NcConfigMap& style, int poiClass, MnePoiClassStyle* out) {
    SymbolClassAttributes a;
    // Returns 0 without touching out for a negative class or when the style has no label
    // attributes for it; every other path fills out and returns 1.
    if (poiClass < 0 || !style.GetSymbolClassLabelAttributes(poiClass, &a)) return 0;
    const StyleSymbolClassHead& head = style.Manager().SymbolClassHeads()[static_cast<size_t>(poiClass)];
    MnePoiClassStyle s;
    s.visible = a.itemBytes[3] != 0;
    s.kind = a.symbolKind;
    s.positionCode = a.itemByte9;
    s.textClass = a.itemByte10;
    s.storedVisibility = a.headByte10;
    // A stored visibility of 2 is treated as 0, so such classes are overlap-tested in PlaceBoxes,
    // while storedVisibility keeps the raw byte for the lot-number rule in PlaceCandidate.
    s.visibility = a.headByte10 == 2 ? 0 : a.headByte10;
    s.categoryFlags[0] = head.raw.U8(4);
    s.categoryFlags[1] = head.raw.U8(5);
    s.categoryBits = a.headAttribute;
    s.categoryCode = a.itemValue;
    StyleSymbol symbol;
    // The image fields are set only when the class has a symbol with pixel bits; otherwise they
    // keep MnePoiClassStyle's defaults.
    if (style.GetSymbolClassSymbol(poiClass, &symbol) && symbol.image.bits != nullptr) {
        s.hasImage = 1;
        s.imageHeight = symbol.a;
        s.imageWidth = symbol.b;
        s.anchorX = symbol.c;
        s.anchorY = symbol.d;
    }
    *out = s;
    return 1;
}

// Symbol kinds 1, 5 and 9 place text only, 2 and 4 place symbol and text, and 3 places the symbol
// only. Every other kind gives -1, which each caller treats as a rejection.
int MnePlacementKindOfSymbol(int kind) {
    switch (kind) {
        case 1: case 5: case 9: return kPlaceTextOnly;
        case 2: case 4: return kPlaceSymbolAndText;
        case 3: return kPlaceSymbolOnly;
        default: return -1;
    }
}

// View level 1 gives a negative spacing, which shrinks the tested text box, so labels may sit
// closer together. Level 3 widens it by 20, and every other level leaves it as measured.
int MneLabelSpacing(int poiViewLevel) {
    switch (poiViewLevel) {
        case 1: return -4;
        case 3: return 20;
        default: return 0;
    }
}

ScreenRect MnePlacementWindow(int32_t width, int32_t height, int birdView, int32_t horizon) {
    // The window reaches half a view beyond each edge: an 800 by 480 view gives {-400, -240, 1200,
    // 720}, so anchors slightly off screen can still place a label that reaches into view.
    ScreenRect w{-width / 2, -height / 2, width + width / 2, height + height / 2};
    // In the bird's-eye view the top moves down to 1.5 times the horizon, e.g. a horizon of 100
    // gives a top of 150, which drops anchors in the sky area.
    if (birdView) w.top = horizon * 3 / 2;
    return w;
}

bool MneTextBoxOfCode(int positionCode, ScreenPoint anchor, int32_t w, int32_t h, int32_t symbolBottom,
                      ScreenRect* out) {
    const int32_t x = anchor.x, y = anchor.y;
    ScreenRect r;
    // Every box is w wide and h tall and is centred on the anchor's x. Codes 1 to 13 choose the
    // vertical position, and code 13 also shifts the box.
    switch (positionCode) {
        case 0:
        case 8:
            return false;   // no box of their own: the candidate shows its symbol only
        case 1:
            // Above the anchor: with y = 100 and h = 20 the top is 100 - 10 - 20 - 1 = 69 and the
            // bottom 89, one pixel clear of the centred position.
            r.left = x - w / 2, r.top = y - h / 2 - h - 1;
            break;
        case 2:
        case 7:
            // Directly under the symbol box, whose bottom PlaceBoxes passes in; for a text-only
            // candidate that bottom is the anchor's y.
            r.left = x - w / 2, r.top = symbolBottom;
            break;
        case 11:
            r.left = x - w / 2, r.top = y - h / 2 + 3;
            break;
        case 13:
            r.left = x - w / 2 - 8, r.top = y - h / 2 - h;
            break;
        default:
            r.left = x - w / 2, r.top = y - h / 2;
            break;
    }
    r.right = r.left + w;
    r.bottom = r.top + h;
    // With the left already moved 8 to the left, this makes a code-13 box w - 8 wide, from x - w/2
    // - 8 to x + w/2 - 16.
    if (positionCode == 13) r.right -= 8;
    *out = r;
    return true;
}

ScreenRect MneWidenBySpacing(const ScreenRect& r, int spacing) {
    // Horizontal sides move by the full spacing and vertical sides by half of it, with integer
    // division: a spacing of 20 gives 20 and 10, and a spacing of -4 gives -4 and -2.
    return ScreenRect{r.left - spacing, r.top - spacing / 2, r.right + spacing, r.bottom + spacing / 2};
}

std::string MneFormatLotNumber(int16_t mainField, int16_t subField) {
    // A field is flagged when its top two bits are 01; the low 12 bits hold the number.
    auto flagOne = [](int16_t field) { return (static_cast<uint16_t>(field) & 0xC000) == 0x4000; };
    const int mainNumber = static_cast<uint16_t>(mainField) & 0xFFF;
    const int subNumber = static_cast<uint16_t>(subField) & 0xFFF;
    // "산" in CP949.
    static const char kMountain[] = "\xBB\xEA";
    char text[32];
    // With both fields flagged the text is the kMountain prefix, the main number, a dash and the
    // sub number. The sub number appears only when the sub field is flagged: main 123 with sub
    // 0x4005 gives "123-5", and main 123 with an unflagged sub gives "123".
    if (flagOne(mainField) && flagOne(subField))
        std::snprintf(text, sizeof text, "%s%d-%d", kMountain, mainNumber, subNumber);
    else if (flagOne(mainField))
        std::snprintf(text, sizeof text, "%s%d", kMountain, mainNumber);
    else if (flagOne(subField))
        std::snprintf(text, sizeof text, "%d-%d", mainNumber, subNumber);
    else
        std::snprintf(text, sizeof text, "%d", mainNumber);
    // The 32-byte buffer always holds the result, because each number is at most 4095, i.e. four
    // digits.
    return text;
}

int MneIsChosenCategory(int categoryCode, const std::vector<int32_t>& chosen) {
    // Code 0 never counts as chosen, and a chosen list entry of 0 never matches.
    if (categoryCode == 0) return 0;
    for (int32_t code : chosen)
        if (code != 0 && code == categoryCode) return 1;
    return 0;
}

// ---- The placement passes ----------------------------------------------------------------

namespace {

// Little-endian reads with no bounds check; callers first confirm the range with MneBlockView.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t{U16(p)} | uint32_t{U16(p + 2)} << 16; }

// Visits the records of every item of the groups of one type in a POI
// family block: (record bytes) per record. Arrays that would leave the
// block are skipped.
template <class Visit>
void ForEachPoiRecord(const uint8_t* data, uint32_t size, int groupType, uint32_t recordBytes, Visit&& visit) {
    const MneBlockView view(data, size);
    if (!view.Contains(0, kMneGroupedHeaderBytes)) return;
    // Layout: byte 0 is the group count and a u32 at 1 is the group table offset. Each group has a
    // u16 item count at 0, its type byte at 2 and a u32 item table offset at 3. Each item has a
    // u16 record count and a u32 record offset at 2. All offsets count from the block's start.
    const uint32_t groupCount = data[0];
    const uint32_t groupTable = U32(data + 1);
    if (!view.ContainsArray(groupTable, groupCount, 4)) return;
    for (uint32_t g = 0; g < groupCount; ++g) {
        const uint32_t group = U32(data + groupTable + 4 * g);
        if (!view.Contains(group, kMneGroupBytes) || data[group + 2] != groupType) continue;
        const uint32_t itemCount = U16(data + group);
        const uint32_t itemTable = U32(data + group + 3);
        if (!view.ContainsArray(itemTable, itemCount, 4)) continue;
        for (uint32_t i = 0; i < itemCount; ++i) {
            const uint32_t item = U32(data + itemTable + 4 * i);
            if (!view.Contains(item, kMnePoiItemBytes)) continue;
            const uint32_t count = U16(data + item);
            const uint32_t records = U32(data + item + 2);
            if (!view.ContainsArray(records, count, recordBytes)) continue;
            for (uint32_t k = 0; k < count; ++k) visit(data + records + k * recordBytes);
        }
    }
}

void CopyName(char (&out)[64], const char* text, size_t length) {
    // Names longer than 63 bytes are cut, and the zero fill keeps the buffer terminated. A length
    // of 0 gives an empty name.
    const size_t n = std::min<size_t>(length, sizeof out - 1);
    std::memcpy(out, text, n);
    std::memset(out + n, 0, sizeof out - n);
}

}  // namespace

// What a placement candidate brings: where it is, its class and attributes,
// its text.
struct CMneDrawMap::PoiCandidate {
    ScreenPoint anchor;
    MapPoint map;
    uint16_t poiClass = 0;
    // Compared with the scale level's step in PlaceCandidate; copied into the cache record.
    uint8_t displayStep = 0;
    uint8_t fontSizeClass = 0;
    // Copied into the cache record and never tested during placement.
    uint8_t thirdAttribute = 0;
    uint16_t groupType = 0;
    // Becomes the record's sortKey, the order SortPoiCacheByKey keeps in the cache.
    uint32_t word = 0;
    // Not owned and not terminated. It points into the tile block, into a lot-number string that
    // lives only for one record visit, or into a cached name. PlaceBoxes copies it before
    // returning.
    const char* text = nullptr;
    size_t textLength = 0;
    // Selects the lot-number form of the step rule in PlaceCandidate.
    bool lotNumber = false;
};

ScreenRect CMneDrawMap::PlacementWindow() {
    const CMneBirdViewManager& bird = Coords().BirdView();
    // The bird's-eye sky height serves as the horizon that moves the window's top.
    return MnePlacementWindow(m_request.viewWidth, m_request.viewHeight, m_request.birdView, bird.GetSkyHeight());
}

int CMneDrawMap::IsChosenCategory(int poiClass) {
    MnePoiClassStyle style;
    // A class without a style gets code 0, which never counts as chosen.
    const int code = MneLookupPoiClassStyle(m_style, poiClass, &style) ? style.categoryCode : 0;
    return MneIsChosenCategory(code, m_inputs.poiCategories);
}

int CMneDrawMap::PlaceCandidate(const PoiCandidate& c, uint32_t mask, int cacheIndex) {
    MnePoiClassStyle style;
    // 1. Mask.
    const bool anyClass = mask == 0x01 || mask == 0x20 || mask == 0x100;
    if (!MneLookupPoiClassStyle(m_style, c.poiClass, &style)) return 0;
    if (!anyClass && (mask & style.categoryBits) == 0) return 0;
    // 2. Chosen categories.
    bool chosen = false;
    // Above level 7, the 0x01 pass keeps only the user's chosen categories, and view mode 5 keeps
    // none of them.
    if (mask == 0x01 && m_level > 7) {
        if (m_request.viewMode == 5 || !MneIsChosenCategory(style.categoryCode, m_inputs.poiCategories)) return 0;
        chosen = true;
    }
    // 3. Visible, with the category flag of the mask.
    if (!style.visible) return 0;
    if (mask == 0x20 && !style.categoryFlags[0]) return 0;
    if (mask == 0x100 && !style.categoryFlags[1]) return 0;
    // 4., 5. Lot numbers need a visibility or the closest level.
    if (c.groupType == kMneLotNumberGroupType && style.storedVisibility == 0 && m_level != 17) return 0;
    // 6., 7. The kind.
    int kind = MnePlacementKindOfSymbol(style.kind);
    if (kind < 0) return 0;
    // Chosen categories below level 15 show their symbol alone, even when the class's kind has
    // text.
    if (chosen && m_level < 15) kind = kPlaceSymbolOnly;
    // 8. A symbol needs its image.
    if (kind != kPlaceTextOnly && !style.hasImage) return 0;
    // 9. The step.
    if (!chosen) {
        // The step rule. With variant 0 the display step must equal the level's step. With a
        // nonzero variant, theme-kind names pass at any step at or above it; e.g. s = 3 and d = 4
        // passes with variant 1 and fails with variant 0. Lot numbers with a nonzero variant fail
        // only when they are not theme kind and d < s.
        const int s = StepFromScaleLevel(m_level);
        const int d = c.displayStep;
        const int variant = m_themes[m_request.screenIndex].variant;
        if (c.lotNumber) {
            if (variant == 0 ? d != s : (style.kind != kMnePoiThemeKind && d < s)) return 0;
        } else {
            if (variant == 0 || style.kind != kMnePoiThemeKind ? d != s : d < s) return 0;
        }
    }
    // Stored sizes of 0 make PlaceBoxes measure the text itself.
    return PlaceBoxes(c, style, kind, cacheIndex, 0, 0);
}

int CMneDrawMap::PlaceBoxes(const PoiCandidate& c, const MnePoiClassStyle& style, int kind, int cacheIndex,
                            int32_t storedWidth, int32_t storedHeight) {
    // A positive stored width means the sizes come from an earlier cache record, so the text is
    // not measured again.
    const bool replacing = storedWidth > 0;
    // A text-only candidate keeps a zero-size symbol box at the anchor, which MneTextBoxOfCode
    // then uses as the symbol bottom.
    ScreenRect symbolBox{c.anchor.x, c.anchor.y, c.anchor.x, c.anchor.y};
    if (kind != kPlaceTextOnly) {
        // The image's anchor offset puts that pixel of the image on the point.
        symbolBox.left = c.anchor.x - style.anchorX;
        symbolBox.top = c.anchor.y - style.anchorY;
        symbolBox.right = symbolBox.left + style.imageWidth;
        symbolBox.bottom = symbolBox.top + style.imageHeight;
    }
    ScreenRect textBox;
    int32_t w = 0, h = 0;
    if (kind != kPlaceSymbolOnly) {
        if (replacing) {
            w = storedWidth, h = storedHeight;
        } else {
            MneTextClass text;
            MneSize extent;
            if (!MneTextClassOf(m_style, style.textClass, c.fontSizeClass, &text) ||
                !text.font->GetTextExtent(c.text, static_cast<int32_t>(c.textLength), &extent))
                return 0;
            w = extent.cx, h = extent.cy;
        }
        // Empty or failed measurements reject the candidate rather than placing an invisible
        // label.
        if (w <= 0 || h <= 0) return 0;
        // Codes 0 and 8 have no text box: such a candidate shows its symbol.
        if (!MneTextBoxOfCode(style.positionCode, c.anchor, w, h, symbolBox.bottom, &textBox)) {
            if (!style.hasImage) return 0;
            kind = kPlaceSymbolOnly;
            w = h = 0;
        }
    }
    // At view level 1 a candidate with symbol and text is placed as text only.
    if (kind == kPlaceSymbolAndText && m_inputs.poiViewLevel == 1) kind = kPlaceTextOnly;
    // Overlap is tested against the spaced text box, while the record keeps the unspaced one.
    const ScreenRect tested = MneWidenBySpacing(textBox, MneLabelSpacing(m_inputs.poiViewLevel));

    MnePoiCache& cache = PoiCache(cacheIndex);
    // Visibility 0 must not overlap anything already in the cache. Visibility 1 is placed without
    // a test, and any other value is never placed.
    if (style.visibility == 0) {
        if (cache.Overlaps(static_cast<uint8_t>(kind), tested, symbolBox, 0, nullptr, nullptr)) return 0;
    } else if (style.visibility != 1) {
        return 0;
    }
    tagMODULEDRAWPOICACHE record{};
    CopyName(record.name, c.text ? c.text : "", c.text ? c.textLength : 0);
    record.textRect = textBox;
    record.symbolRect = symbolBox;
    record.kind = static_cast<uint8_t>(kind);
    // Only 0 or 1 reach this line, so the record's notIndexed mirrors the overlap rule it was
    // placed under.
    record.notIndexed = static_cast<uint8_t>(style.visibility);
    record.displayStep = c.displayStep;
    record.fontSizeClass = c.fontSizeClass;
    record.thirdAttribute = c.thirdAttribute;
    record.classIndex = c.poiClass;
    record.groupType = c.groupType;
    record.sortKey = c.word;
    record.mapX = c.map.x;
    record.mapY = c.map.y;
    // The clamped sizes are what ReplaceCachedPoi later reads back as stored sizes.
    record.textWidth = static_cast<int16_t>(std::clamp<int32_t>(w, 0, INT16_MAX));
    record.textHeight = static_cast<int16_t>(std::clamp<int32_t>(h, 0, INT16_MAX));
    // The result of Add is the placement's result; records are kept in sort-key order.
    return cache.Add(record, record.kind, record.notIndexed, tested, symbolBox, SortPoiCacheByKey);
}

int CMneDrawMap::PlacePoiNames(int /*level*/, const uint8_t* block, uint32_t size, uint32_t mask, int cacheIndex,
                               int groupType) {
    const ScreenRect window = PlacementWindow();
    CMneCoordSystem& coords = Coords();
    const MneBlockView view(block, size);
    ForEachPoiRecord(block, size, groupType, kMnePoiRecordBytes, [&](const uint8_t* r) {
        PoiCandidate c;
        // Record layout: y at 0 and x at 2, a u32 sort word at 4, class at 8, step, font class and
        // third attribute at 10 to 12, name length at 14 and a u32 name offset at 16.
        const auto y = static_cast<int16_t>(U16(r)), x = static_cast<int16_t>(U16(r + 2));
        // Cheap screen tests come first, so names of off-window records are never resolved.
        if (!coords.LocalXYToScreen(x, y, c.anchor, m_request.birdView, 0)) return;
        if (!MneStrictlyInside(window, c.anchor)) return;
        const uint16_t nameLength = U16(r + 14);
        const char* name = reinterpret_cast<const char*>(view.Resolve(U32(r + 16), nameLength));
        // A null result from Resolve drops only this record.
        if (name == nullptr) return;
        c.map = coords.LocalToMap(x, y);
        c.word = U32(r + 4);
        c.poiClass = U16(r + 8);
        c.displayStep = r[10];
        c.fontSizeClass = r[11];
        c.thirdAttribute = r[12];
        c.groupType = static_cast<uint16_t>(groupType);
        c.text = name;
        c.textLength = nameLength;
        PlaceCandidate(c, mask, cacheIndex);
    });
    // Always 1: rejected records are skipped silently.
    return 1;
}

int CMneDrawMap::PlaceLotNumbers(int /*level*/, const uint8_t* block, uint32_t size, uint32_t mask, int cacheIndex,
                                 int groupType) {
    const ScreenRect window = PlacementWindow();
    CMneCoordSystem& coords = Coords();
    ForEachPoiRecord(block, size, groupType, kMneLotNumberRecordBytes, [&](const uint8_t* r) {
        PoiCandidate c;
        const auto y = static_cast<int16_t>(U16(r)), x = static_cast<int16_t>(U16(r + 2));
        if (!coords.LocalXYToScreen(x, y, c.anchor, m_request.birdView, 0)) return;
        if (!MneStrictlyInside(window, c.anchor)) return;
        // The string lives only for this record; PlaceBoxes copies it into the cache record before
        // it is destroyed.
        const std::string text =
            MneFormatLotNumber(static_cast<int16_t>(U16(r + 12)), static_cast<int16_t>(U16(r + 14)));
        c.map = coords.LocalToMap(x, y);
        c.poiClass = U16(r + 8);
        c.displayStep = r[10];
        c.fontSizeClass = r[11];
        c.groupType = static_cast<uint16_t>(groupType);
        c.text = text.c_str();
        c.textLength = text.size();
        c.lotNumber = true;
        PlaceCandidate(c, mask, cacheIndex);
    });
    return 1;
}

int CMneDrawMap::ReplaceCachedPoi(int /*level*/, int cacheIndex, const MnePoiCache& last) {
    const ScreenRect window = PlacementWindow();
    // Step and variant are read once, since every cached record is tested against the same current
    // level.
    const int step = StepFromScaleLevel(m_level);
    const int variant = m_themes[m_request.screenIndex].variant;
    for (int32_t i = 0; i < last.Count(); ++i) {
        const tagMODULEDRAWPOICACHE& r = last.At(i);
        MnePoiClassStyle style;
        const bool haveStyle = MneLookupPoiClassStyle(m_style, r.classIndex, &style) != 0;
        // A record is kept when it was placed at the current step, or when it is theme kind and
        // the screen's theme variant is nonzero.
        if (!(r.displayStep == step || (variant != 0 && haveStyle && style.kind == kMnePoiThemeKind))) continue;
        PoiCandidate c;
        c.map = MapPoint{r.mapX, r.mapY};
        // The stored map position is projected again, so records follow the view's current pan and
        // zoom.
        if (!Coords().MapToScreen(c.map, c.anchor, m_request.birdView, 0) || !MneStrictlyInside(window, c.anchor))
            continue;
        // Only records that were overlap-tested are re-placed, and only when their class still has
        // a style.
        if (!haveStyle || style.visibility != 0) continue;
        if (!(style.kind >= 1 && style.kind <= 5) && style.kind != 9) continue;
        const int kind = MnePlacementKindOfSymbol(style.kind);
        if (kind != kPlaceTextOnly && !style.hasImage) continue;
        // The stored sizes must be positive: PlaceBoxes measures the text when the width is 0, and
        // rejects a nonpositive height.
        if (r.textWidth <= 0 || r.textHeight <= 0) continue;
        c.poiClass = r.classIndex;
        c.displayStep = r.displayStep;
        c.fontSizeClass = r.fontSizeClass;
        c.thirdAttribute = r.thirdAttribute;
        c.groupType = r.groupType;
        c.word = r.sortKey;
        c.text = r.name;
        // strnlen stays within the 64-byte name even if it is full.
        c.textLength = strnlen(r.name, sizeof r.name);
        PlaceBoxes(c, style, kind, cacheIndex, r.textWidth, r.textHeight);
    }
    return 1;
}

void CMneDrawMap::PassPoi(uint32_t mask) {
    // Each pair is a cache index and the POI group type placed into it: type 15 into cache 0, 13
    // into 1 and 14 into 2.
    const int cacheOfGroup[3][2] = {{0, 15}, {1, 13}, {2, 14}};
    // Placement is first come, first placed: tile by tile, a tile's names
    // and then its lot numbers, before the next tile's.
    for (int32_t index : m_range.order) {
        const VisibleTile& tile = m_range.tiles[static_cast<size_t>(index)];
        const MneTileKey key{tile.level, tile.column, tile.row};
        // Local tile coordinates in the records are converted relative to this tile, so the tile
        // must be set before its blocks are read.
        Coords().SetTile(tile.column, tile.row);
        uint32_t size = 0;
        if (m_open[kPoi]) {
            if (const uint8_t* block = m_files[kPoi]->GetBlock(key, nullptr, &size)) {
                for (const auto& [cache, type] : cacheOfGroup) PlacePoiNames(m_level, block, size, mask, cache, type);
                // Each block is released as soon as all three group passes have used it.
                m_files[kPoi]->ReleaseBlock(key);
            }
        }
        // Lot numbers are placed only above level 15, always into cache 1.
        if (m_level > 15 && m_open[kJibunPoi]) {
            if (const uint8_t* block = m_files[kJibunPoi]->GetBlock(key, nullptr, &size)) {
                PlaceLotNumbers(m_level, block, size, mask, 1, kMneLotNumberGroupType);
                m_files[kJibunPoi]->ReleaseBlock(key);
            }
        }
    }
}

void CMneDrawMap::ReplaceCachedPois(int cacheIndex) {
    // Without a publication or its lock there is nothing to re-place.
    if (m_publication == nullptr || m_publicationLock == nullptr) return;
    // The lock is held while the published cache is read, so it cannot change during
    // ReplaceCachedPoi.
    MgrLock hold(*m_publicationLock);
    const auto& published = m_publication->screens[m_request.screenIndex].poi[cacheIndex];
    if (published) ReplaceCachedPoi(m_level, cacheIndex, *published);
}

// ---- Landmarks, themes, incidents -------------------------------------------------------------

namespace {

// A view rectangle for symbols: the view grown by `grow` pixels, its top
// at 1.5 times the horizon line in the bird's-eye view.
ScreenRect SymbolWindow(int32_t width, int32_t height, int birdView, int32_t horizon, int32_t grow) {
    // grow widens every side, 100 pixels for landmarks and 0 for themes and incidents.
    ScreenRect r{-grow, -grow, width + grow, height + grow};
    if (birdView) r.top = horizon * 3 / 2;
    return r;
}

// Theme symbols are drawn with the grey switch of the point passes.
constexpr int kThemeGreySwitch = 8;

// The box of a style symbol (a height, b width, c and d its anchor) at p.
ScreenRect SymbolBoxAt(ScreenPoint p, const StyleSymbol& symbol) {
    return ScreenRect{p.x - symbol.c, p.y - symbol.d, p.x - symbol.c + symbol.b, p.y - symbol.d + symbol.a};
}

bool Inside(const ScreenRect& r, ScreenPoint p) {
    // Half-open: points on the right or bottom edge are outside.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

int CMneDrawMap::PlaceStyleLandmarks() {
    const auto& landmarks = m_style.Manager().Landmarks();
    // A landmark is shown only when the style level lies within its inclusive range from byte 12
    // to byte 13.
    const int styleLevel = m_style.StyleLevel();
    const ScreenRect window = SymbolWindow(m_request.viewWidth, m_request.viewHeight, m_request.birdView,
                                           Coords().BirdView().GetSkyHeight(), 100);
    for (size_t i = 0; i < landmarks.size(); ++i) {
        const StyleLandmark& l = landmarks[i];
        // Landmark data: map x and y at 4 and 8, the style level range at 12 and 13.
        const MapPoint map{static_cast<int32_t>(l.record.U32(4)), static_cast<int32_t>(l.record.U32(8))};
        const int low = l.record.U8(12), high = l.record.U8(13);
        if (styleLevel < low || styleLevel > high) continue;
        ScreenPoint p;
        if (!Coords().MapToScreen(map, p, m_request.birdView, 0) || !Inside(window, p)) continue;
        // Named and unnamed landmarks alike; an unnamed one shows its picture.
        StyleSymbol image;
        // A landmark without an image is skipped, named or not.
        if (!m_style.GetLandmarkImage(static_cast<int>(i), &image)) continue;
        tagMODULEDRAWPOICACHE record{};
        CopyName(record.name, l.name, strnlen(l.name, sizeof l.name));
        // The u16 at 26 picks the text class for the name.
        const int textClass = l.record.U16(26);
        MneTextClass text;
        MneSize extent;
        const size_t nameLength = strnlen(record.name, sizeof record.name);
        // A landmark's name goes in a box centred under the point, 5 pixels below it. An empty
        // name or a failed measurement leaves the landmark as symbol only, with its text box
        // zeroed.
        if (nameLength > 0 && MneTextClassOf(m_style, textClass, 0, &text) &&
            text.font->GetTextExtent(record.name, static_cast<int32_t>(nameLength), &extent)) {
            record.textRect = ScreenRect{p.x - extent.cx / 2, p.y + 5, p.x - extent.cx / 2 + extent.cx, p.y + 5 + extent.cy};
            record.textWidth = static_cast<int16_t>(extent.cx);
            record.textHeight = static_cast<int16_t>(extent.cy);
            record.kind = kPlaceSymbolAndText;
        } else {
            record.kind = kPlaceSymbolOnly;
        }
        // a, b: height and width; c, d: half the width and the height, the anchor.
        record.symbolRect = ScreenRect{p.x - image.c, p.y - image.d, p.x - image.c + image.b, p.y - image.d + image.a};
        record.fontSizeClass = static_cast<uint8_t>(textClass);
        record.classIndex = static_cast<uint16_t>(i);
        record.groupType = kMneLandmarkGroupType;
        record.mapX = map.x;
        record.mapY = map.y;
        // Landmarks are added to cache 1 without an overlap test, after the cache's own records,
        // with visibility 0.
        PoiCache(1).Add(record, record.kind, 0, record.textRect, record.symbolRect, SortPoiCacheByKey);
    }
    return 1;
}

int CMneDrawMap::PlaceThemeSymbols() {
    // Nothing is placed at level 6 or below, or when none of the low five theme switches is on.
    if (m_level <= 6 || (m_inputs.themeSwitches & 0x1F) == 0) return 0;
    const ScreenRect window = SymbolWindow(m_request.viewWidth, m_request.viewHeight, m_request.birdView,
                                           Coords().BirdView().GetSkyHeight(), 0);
    MneThemeCache& cache = ThemeCache();
    ForEachTileBlock(kTheme, [&](const VisibleTile&, const uint8_t* block, uint32_t size) {
        const MneBlockView view(block, size);
        if (!view.Contains(0, kMneFlatHeaderBytes)) return;
        // Flat block: a u16 entry count at 0 and a u32 entry table offset at 2.
        const uint32_t count = U16(block), entries = U32(block + 2);
        if (!view.ContainsArray(entries, count, kMneThemeEntryBytes)) return;
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t* e = block + entries + k * kMneThemeEntryBytes;
            // Entry layout: y at 0, x at 2, object id at 4, switch bits at 8 and symbol class at
            // 10. An entry is kept only when its bits meet the enabled switches.
            if ((U16(e + 8) & m_inputs.themeSwitches & 0x1F) == 0) continue;
            StyleSymbol symbol;
            if (!m_style.GetSymbolClassSymbol(U16(e + 10), &symbol) || symbol.image.bits == nullptr) continue;
            ScreenPoint p;
            if (!Coords().LocalXYToScreen(static_cast<int16_t>(U16(e + 2)), static_cast<int16_t>(U16(e)), p,
                                          m_request.birdView, 0) ||
                !Inside(window, p))
                continue;
            tagMODULEDRAWTHEMECACHE record{};
            record.symbolRect = SymbolBoxAt(p, symbol);
            record.textRect = record.symbolRect;
            record.kind = kPlaceSymbolOnly;
            record.objectId = static_cast<int32_t>(U32(e + 4));
            // The symbol class is stored low byte first in the two caller bytes.
            record.callerData[0] = static_cast<uint8_t>(U16(e + 10));
            record.callerData[1] = static_cast<uint8_t>(U16(e + 10) >> 8);
            // Each theme symbol is tested only against the theme symbols already placed this
            // frame.
            if (cache.Overlaps(kPlaceSymbolOnly, record.textRect, record.symbolRect, 0, nullptr, nullptr)) continue;
            cache.Add(record, kPlaceSymbolOnly, 0, record.textRect, record.symbolRect, nullptr);
            // Drawn where it was placed, under the POIs drawn later in the
            // frame, so that what a pick finds is what the driver sees.
            BlitSymbol(symbol.image, p, symbol.b, symbol.a, symbol.c, symbol.d, m_grey.on[kThemeGreySwitch]);
        }
    });
    return 1;
}

int CMneDrawMap::PlaceTrafficIncidents() {
    // No incidents at level 3 or below, and accidents (kind 1) only above level 5.
    if (m_level <= 3) return 0;
    const ScreenRect window = SymbolWindow(m_request.viewWidth, m_request.viewHeight, m_request.birdView,
                                           Coords().BirdView().GetSkyHeight(), 0);
    MneTrafficCache& cache = TrafficCache();
    for (const MneIncident& incident : m_inputs.incidents) {
        if (incident.kind == 1 && m_level <= 5) continue;
        // The style's first incident group holds one symbol per kind bit:
        // accident (1), works (2), rally (4), other (8 and any other code).
        const int symbolIndex = incident.kind == 1 ? 0 : incident.kind == 2 ? 1 : incident.kind == 4 ? 2 : 3;
        StyleSymbol symbol;
        if (!m_style.GetGroupSymbol(symbolIndex, 0, &symbol) || symbol.image.bits == nullptr) continue;
        ScreenPoint p;
        if (!Coords().MapToScreen(incident.position, p, m_request.birdView, 0) || !Inside(window, p)) continue;
        tagMODULEDRAWRTMCACHE record{};
        record.symbolRect = SymbolBoxAt(p, symbol);
        record.textRect = record.symbolRect;
        record.kind = kPlaceSymbolOnly;
        record.objectId = incident.id;
        // The kind is kept, truncated to a byte, for whatever handles a pick on this symbol.
        record.callerData[0] = static_cast<uint8_t>(incident.kind);
        if (cache.Overlaps(kPlaceSymbolOnly, record.textRect, record.symbolRect, 0, nullptr, nullptr)) continue;
        cache.Add(record, kPlaceSymbolOnly, 0, record.textRect, record.symbolRect, nullptr);
        // Drawn where it was placed, as the theme symbols are: a touch on
        // it opens the incident screen at this incident.
        BlitSymbol(symbol.image, p, symbol.b, symbol.a, symbol.c, symbol.d, 0);
    }
    return 1;
}
