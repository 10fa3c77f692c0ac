/*
 * Turns guidance facts into voice sentences, each an ordered list of clip ids, and answers which
 * voice guidance the user has switched on. Lookup helpers map one value to an id or a few ids.
 * Lead, JunctionPhrase and DirectionPhrase append the shared pieces. Each builder clears its list,
 * appends a lead (stage or distance phrase), then names, then the closing phrase, and on any
 * failure empties the list through Fail. Append drops 0 ids and any id past kSvcSentenceMax, so a
 * lookup that yields 0 in the middle of a sentence just leaves a gap and is not a failure.
 * CMneVoiceGuideUserSetting copies grids and bit masks out of a UISettingRecord and answers the
 * stage, content-switch and camera questions from those copies.
 */
#include "guidance/voice_sentence.h"

#include <algorithm>

#include "settings/ui_setting.h"

namespace {

// x / y rounded half up, for x >= 0.
int32_t RoundDiv(int32_t x, int32_t y) { return (x + y / 2) / y; }

// An inclusive range of turn codes sharing one phrase; an id of 0 tells TurnPhraseId to derive the
// phrase from the code itself.
struct CodeRange {
    int first, last;
    int32_t id;
};

// The turn phrase of each code (codes not listed have none).
constexpr CodeRange kTurnPhrases[] = {
    {3, 3, 201},     {5, 5, 202},     {6, 6, 203},     {7, 7, 202},     {8, 8, 203},     {11, 12, 210},
    {13, 13, 205},   {14, 15, 212},   {16, 16, 214},   {17, 18, 206},   {19, 19, 204},   {20, 21, 208},
    {22, 22, 215},   {23, 23, 218},   {24, 24, 219},   {25, 25, 220},   {26, 26, 214},   {27, 27, 221},
    {28, 28, 222},   {29, 29, 214},   {30, 30, 253},   {31, 31, 260},   {32, 32, 253},   {33, 33, 260},
    {34, 34, 223},   {35, 35, 205},   {36, 36, 204},   {37, 37, 224},   {38, 38, 225},   {39, 39, 216},
    {40, 40, 288},   {41, 41, 280},   {42, 42, 281},   {43, 43, 290},   {44, 44, 291},   {45, 46, 288},
    {47, 48, 281},   {49, 50, 280},   {51, 51, 290},   {52, 52, 291},   {53, 53, 290},   {54, 54, 291},
    {55, 55, 293},   {60, 60, 284},   {61, 61, 283},   {62, 62, 282},   {63, 63, 286},   {64, 64, 287},
    {65, 66, 284},   {67, 68, 282},   {69, 70, 283},   {71, 71, 286},   {72, 72, 287},   {73, 73, 286},
    {74, 74, 287},   {80, 80, 271},   {81, 82, 264},   {83, 83, 265},   {84, 85, 266},   {86, 86, 267},
    {87, 88, 268},   {89, 89, 269},   {90, 91, 270},   {92, 92, 271},   {93, 93, 227},   {94, 95, 263},
    {96, 96, 226},   {97, 97, 223},   {98, 98, 253},   {99, 99, 260},   {100, 100, 228}, {101, 101, 229},
    {102, 102, 231}, {103, 103, 244}, {104, 104, 249}, {105, 105, 238}, {106, 106, 231}, {107, 107, 238},
    {108, 108, 460}, {109, 109, 458}, {110, 110, 232}, {111, 111, 233}, {112, 112, 235}, {113, 113, 244},
    {114, 114, 249}, {115, 115, 243}, {116, 116, 235}, {117, 117, 243}, {118, 118, 461}, {119, 119, 459},
    {120, 120, 318}, {121, 121, 319}, {122, 122, 320}, {123, 123, 254}, {124, 124, 255}, {125, 125, 245},
    {126, 126, 246}, {127, 127, 261}, {128, 128, 262}, {129, 129, 250}, {130, 130, 251}, {131, 131, 409},
    {132, 132, 410}, {133, 133, 411}, {134, 134, 412}, {135, 135, 413}, {136, 136, 414}, {137, 137, 415},
    {138, 138, 416}, {139, 139, 417}, {140, 140, 418}, {141, 141, 408}, {142, 142, 409}, {143, 143, 410},
    {144, 144, 411}, {145, 145, 412}, {146, 146, 413}, {147, 147, 418}, {148, 148, 419}, {150, 150, 205},
    {151, 151, 204}, {152, 152, 205}, {153, 154, 204}, {155, 155, 227}, {301, 317, 0},   {318, 320, 295},
};

// Indexed directly by camera kind 0..30 through CameraKindId; kinds 0 and 1 map to 0, which Append
// then drops.
constexpr int32_t kCameraKindIds[31] = {0,   0,   487, 366, 368, 466, 371, 467,  468, 1309, 1304,
                                        1305, 1306, 369, 1303, 1308, 363, 364, 361, 360, 354, 354,
                                        357, 346, 349, 358, 324, 362, 344, 1310, 363};

// Inclusive on both ends.
bool In(int v, int first, int last) { return v >= first && v <= last; }

// The clamp makes a negative count append nothing and limits a large count to kMax ids.
void AppendName(const VoiceNameIds& name, tagSVCSENTENCE* out) {
    for (int i = 0; i < std::clamp(name.count, 0, VoiceNameIds::kMax); ++i) out->Append(name.ids[i]);
}

// The shared failure exit of the builders: the list is emptied, so a caller never sees half a
// sentence.
int Fail(tagSVCSENTENCE* out) {
    out->Clear();
    return 0;
}

}  // namespace

// A full list drops further ids without error, so an over-long sentence is cut off at
// kSvcSentenceMax.
void tagSVCSENTENCE::Append(int32_t id) {
    if (id == 0 || count < 0 || count >= kSvcSentenceMax) return;
    ids[count++] = id;
}

// Only the first count ids are copied, with count clamped into 0..kSvcSentenceMax.
SvcPendingVoice tagSVCSENTENCE::ToPending() const {
    SvcPendingVoice p;
    p.count = std::clamp(count, 0, kSvcSentenceMax);
    std::copy(ids, ids + p.count, p.clips);
    return p;
}

// Example: class 5 with 2 lanes gives 3, and with 4 lanes gives 2. Negative classes and classes
// above 15 fall through to 5.
int VoiceRoadGroup(int roadClass, int laneCount) {
    if (roadClass == 0) return 0;
    if (roadClass == 1) return 1;
    if (In(roadClass, 2, 7)) return laneCount >= 4 ? 2 : 3;
    if (In(roadClass, 8, 15)) return 4;
    return 5;
}

// ---------------------------------------------------------------- phrases

int32_t CMneMakeVoiceData::DistanceId(int set, int32_t d) {
    // This check also keeps the kNear/kMid/kFar/kSteps indexes in 0..2, because the long set is
    // sent to LongDistanceId before those tables are read.
    if (set < kPhraseSetA || set > kPhraseSetLong) return 0;
    // Below 10 m there is no phrase (the tables start at 10 m).
    if (d < 10 || d > 500000) return 0;
    // Above 4 km, sets A to C share the same ids, except that 4001..4499 m gives 738 in set C.
    // Example: 7200 m gives 739 + 2700/500 = 744; 25400 m gives 750 + 15 = 765; 100000 m gives
    // 840, which is also where the next band starts.
    if (d > 4000 || set == kPhraseSetLong) {
        if (set == kPhraseSetLong) return LongDistanceId(d);
        if (d <= 4499) return set == kPhraseSetC ? 738 : 739;
        if (d <= 10000) return 739 + (d - 4500) / 500;
        if (d <= 100000) return 750 + RoundDiv(d - 10000, 1000);
        return 840 + RoundDiv(d - 100000, 10000);
    }
    static constexpr int32_t kNear[3] = {544, 609, 674};
    static constexpr int32_t kMid[3] = {573, 638, 703};
    static constexpr int32_t kFar[3] = {577, 642, 707};
    static constexpr int32_t kSteps[3][7] = {{602, 603, 604, 605, 606, 607, 608},
                                             {667, 668, 669, 670, 671, 672, 673},
                                             {732, 733, 734, 735, 736, 737, 738}};
    // The bands meet at their edges: in set A, 300 m gives 544 + 29 = 573 = kMid[A], 500 m gives
    // 573 + 4 = 577 = kFar[A], and 3000 m gives 577 + 25 = 602 = the first kSteps entry. Example:
    // set B at 127 m gives 609 + RoundDiv(117, 10) = 621.
    if (d <= 300) return kNear[set] + RoundDiv(d - 10, 10);
    if (d <= 500) return kMid[set] + RoundDiv(d - 300, 50);
    if (d <= 3000) return kFar[set] + RoundDiv(d - 500, 100);
    // 3001..3199 m is step 0 and 3900..4000 m is step 6. In set C, step 6 is 738, the same id that
    // 4001..4499 m gets.
    const int step = d <= 3199 ? 0 : d <= 3299 ? 1 : d <= 3499 ? 2 : d <= 3599 ? 3 : d <= 3699 ? 4 : d <= 3899 ? 5 : 6;
    return kSteps[set][step];
}

// 1..1000 m all give 1050, because the max clamps the offset at 0. 50000 m gives 1099,
// 50001..100000 m gives 959 + rounded km (100000 m gives 1009), and above that the 840 band is
// shared with DistanceId.
int32_t CMneMakeVoiceData::LongDistanceId(int32_t d) {
    if (d < 1 || d > 500000) return 0;
    // Below 1 km the set's first phrase (1 km) is the nearest it has.
    if (d <= 50000) return 1050 + RoundDiv(std::max(d - 1000, 0), 1000);
    if (d <= 100000) return 959 + RoundDiv(d - 50000, 1000);
    return 840 + RoundDiv(d - 100000, 10000);
}

// The long set has no stage phrases. Stage 5 is 521 in every set.
int32_t CMneMakeVoiceData::StageId(int set, int stage) {
    if (set < kPhraseSetA || set > kPhraseSetC) return 0;
    static constexpr int32_t kStages[5][3] = {{592, 657, 722}, {582, 647, 712}, {577, 642, 707}, {573, 638, 703},
                                              {521, 521, 521}};
    if (stage < 1 || stage > 5) return 0;
    return kStages[stage - 1][set];
}

// Linear scan in table order; the first range that holds the code wins. Codes in no range, such as
// 56 or 156, give 0.
int32_t CMneMakeVoiceData::TurnPhraseId(int code) {
    for (const CodeRange& r : kTurnPhrases) {
        if (In(code, r.first, r.last)) return r.id ? r.id : code - 5;  // via point n: 296 + n - 1
    }
    return 0;
}

// Any kind outside 0..30 gives 0.
int32_t CMneMakeVoiceData::CameraKindId(int kind) { return In(kind, 0, 30) ? kCameraKindIds[kind] : 0; }

// Integer division rounds down to the 10 km/h step: 55 gives 385, and 120 gives 392.
int32_t CMneMakeVoiceData::SpeedLimitId(int limit) {
    if (limit < 30 || limit > 120) return 0;
    return 383 + (limit - 30) / 10;
}

// Groups are the part below 1000, then the thousands, ten-thousands and hundred-thousands digits,
// spoken from high to low. The lowest nonzero group uses kLowest and the others kHigher. Example:
// 12350 gives {350, 2, 1, 0}, so the ids are 1228, then 1220, then 1253 + 7 - 1 = 1259. Example:
// 3020 gives {0, 3, 0, 0}, so the only id is 1272 + 2 = 1274.
bool CMneMakeVoiceData::NumberIds(int32_t number, tagSVCSENTENCE* out) {
    if (number < 1 || number > 999999) return false;
    // Group 0 is spoken in steps of 50 won: a part below 50 has no phrase
    // and is left unsaid.
    int groups[4] = {number % 1000, number / 1000 % 10, number / 10000 % 10, number / 100000 % 10};
    if (groups[0] < 50) groups[0] = 0;
    int lowest = -1, highest = -1;
    for (int g = 0; g < 4; ++g) {
        if (groups[g] == 0) continue;
        if (lowest < 0) lowest = g;
        highest = g;
    }
    // For example, 40 leaves every group at 0: false, and nothing is appended.
    if (highest < 0) return false;
    static constexpr int32_t kLowest[4] = {1253, 1272, 1282, 1292};
    static constexpr int32_t kHigher[4] = {1253, 1219, 1228, 1237};
    for (int g = highest; g >= lowest; --g) {
        if (groups[g] == 0) continue;
        const int32_t step = g == 0 ? groups[0] / 50 : groups[g];
        out->Append((g == lowest ? kLowest[g] : kHigher[g]) + step - 1);
    }
    return true;
}

// 0 and -2 each have one fixed id and no number.
void CMneMakeVoiceData::PriceIds(int32_t price, tagSVCSENTENCE* out) {
    if (price == 0) {
        out->Append(423);
        return;
    }
    if (price == -2) {
        out->Append(427);
        return;
    }
    // -1 (no price), the no-fare value and anything else negative say nothing.
    if (price < 0 || price > 999999) return;
    // The number is built in its own list, so 524 is appended only when digits follow it, and a
    // failed NumberIds leaves out untouched.
    tagSVCSENTENCE number;
    if (!NumberIds(price, &number)) return;
    out->Append(524);
    for (int i = 0; i < number.count; ++i) out->Append(number.ids[i]);
}

// At stage 5 next to a named crossing, some codes get their own single phrase instead of the
// normal one. The comma form appends and returns true, even when a full list dropped the id.
bool CMneMakeVoiceData::TurnIds(int code, int stage, int nearbyCrossing, tagSVCSENTENCE* out) {
    if (stage == 5 && nearbyCrossing) {
        if (code == 13 || code == 35) return out->Append(492), true;
        if (code == 16 || In(code, 25, 29)) return out->Append(494), true;
        if (code == 19 || code == 23 || code == 24 || code == 36) return out->Append(493), true;
    }
    // These codes, and 131..140 below, are tested before the table, so their kTurnPhrases entries
    // are never read by TurnIds.
    switch (code) {
    case 56: out->Append(1545); out->Append(205); return true;
    case 57: out->Append(1546); out->Append(205); return true;
    case 120: out->Append(253); out->Append(318); return true;
    case 121: out->Append(260); out->Append(319); return true;
    case 123: out->Append(446); out->Append(431); out->Append(543); return true;
    case 124: out->Append(446); out->Append(432); out->Append(543); return true;
    case 127: out->Append(447); out->Append(431); out->Append(543); return true;
    case 128: out->Append(447); out->Append(432); out->Append(543); return true;
    default: break;
    }
    // 131..140 map in order onto 431..440, followed by 448.
    if (In(code, 131, 140)) {
        out->Append(431 + (code - 131));
        out->Append(448);
        return true;
    }
    const int32_t id = TurnPhraseId(code);
    if (id == 0) return false;
    out->Append(id);
    return true;
}

// ---------------------------------------------------------------- parts

bool CMneMakeVoiceData::Lead(int set, int stage, int32_t d, tagSVCSENTENCE* out) {
    // Stage 6 succeeds with nothing appended. A zero id fails, for example a distance under 10 m
    // at stage 0, or the long set at stages 1..5 (StageId rejects it).
    if (stage < 0 || stage > 6) return false;
    if (stage == 6) return true;
    const int32_t id = stage == 0 ? DistanceId(set, d) : StageId(set, stage);
    if (id == 0) return false;
    out->Append(id);
    return true;
}

// Set B gets the name with no suffix; an empty name appends nothing in any set.
void CMneMakeVoiceData::JunctionPhrase(int set, const VoiceNameIds& name, tagSVCSENTENCE* out) {
    if (name.count <= 0) return;
    AppendName(name, out);
    if (set == kPhraseSetLong) out->Append(520);
    else if (set == kPhraseSetC) out->Append(531);
    else if (set == kPhraseSetA) out->Append(532);
}

// d2 is spoken before d1, and 519 is appended once when either of them has ids.
void CMneMakeVoiceData::DirectionPhrase(const VoiceNameIds& d1, const VoiceNameIds& d2, tagSVCSENTENCE* out) {
    if (d1.count <= 0 && d2.count <= 0) return;
    AppendName(d2, out);
    AppendName(d1, out);
    out->Append(519);
}

// ---------------------------------------------------------------- builders

int CMneMakeVoiceData::TurnAnnouncement(const VoiceTurnInput& in, int roadGroup, tagSVCSENTENCE* out) const {
    // Order matters: the road-name and ramp code ranges are checked first, and the road group
    // affects only 30..33. Example: code 31 on group 2 goes to PlainTurn.
    const int c = in.turnCode;
    if (In(c, 40, 55) || In(c, 60, 74) || In(c, 96, 99)) return RoadNameTurn(in, out);
    if (c == 100 || c == 101 || c == 102 || c == 106 || In(c, 110, 112) || c == 116) return RampEntry(in, out);
    if (In(c, 103, 105) || c == 107 || In(c, 113, 115) || c == 117) return RampExit(in, out);
    if (In(c, 30, 33) && (roadGroup == 0 || roadGroup == 1)) return SideRoadTurn(in, out);
    return PlainTurn(in, out);
}

// At stage 6, voice amount 1 says only 20, and amount 2 says only the turn phrase. Other amounts
// go through Lead, which adds nothing at stage 6, and then through the names.
int CMneMakeVoiceData::PlainTurn(const VoiceTurnInput& in, tagSVCSENTENCE* out) const {
    out->Clear();
    if (in.stage == 6 && in.voiceAmount == 1) {
        out->Append(20);
        return 1;
    }
    if (in.stage == 6 && in.voiceAmount == 2) return TurnIds(in.turnCode, in.stage, in.nearbyCrossing, out) ? 1 : Fail(out);
    if (!Lead(in.phraseSet, in.stage, in.distanceM, out)) return Fail(out);
    // Codes 80..92 are spoken without junction or direction names.
    if (!In(in.turnCode, 80, 92)) {
        JunctionPhrase(in.phraseSet, in.junction, out);
        DirectionPhrase(in.direction1, in.direction2, out);
    }
    return TurnIds(in.turnCode, in.stage, in.nearbyCrossing, out) ? 1 : Fail(out);
}

// Set B is used whatever in.phraseSet holds. Code 96 skips the direction names.
int CMneMakeVoiceData::RoadNameTurn(const VoiceTurnInput& in, tagSVCSENTENCE* out) const {
    out->Clear();
    if (!Lead(kPhraseSetB, in.stage, in.distanceM, out)) return Fail(out);
    if (in.turnCode != 96) DirectionPhrase(in.direction1, in.direction2, out);
    AppendName(in.nextRoad, out);
    return TurnIds(in.turnCode, in.stage, in.nearbyCrossing, out) ? 1 : Fail(out);
}

// Always set C. At stage 5 with a next-road name, the name and 543 replace the closing 230/234.
// Once Lead has succeeded, this builder cannot fail.
int CMneMakeVoiceData::RampEntry(const VoiceTurnInput& in, tagSVCSENTENCE* out) const {
    out->Clear();
    const int c = in.turnCode;
    if (!Lead(kPhraseSetC, in.stage, in.distanceM, out)) return Fail(out);
    out->Append(c == 100 || c == 110 ? 540 : c == 101 || c == 111 ? 541 : 542);
    if (in.stage != 5) DirectionPhrase(in.direction1, in.direction2, out);
    if (in.stage == 5 && in.nextRoad.count > 0) {
        AppendName(in.nextRoad, out);
        out->Append(543);
    } else {
        out->Append(c <= 109 ? 230 : 234);
    }
    return 1;
}

// Closing id: 244 for 103/113, 249 for 104/114, and 201 for the other exit codes.
int CMneMakeVoiceData::RampExit(const VoiceTurnInput& in, tagSVCSENTENCE* out) const {
    out->Clear();
    const int c = in.turnCode;
    if (!Lead(in.phraseSet, in.stage, in.distanceM, out)) return Fail(out);
    JunctionPhrase(in.phraseSet, in.junction, out);
    if (in.stage != 5) DirectionPhrase(in.direction1, in.direction2, out);
    out->Append(c == 103 || c == 113 ? 244 : c == 104 || c == 114 ? 249 : 201);
    return 1;
}

// At stage 5 only the lead and the turn id are spoken. 30 and 32 close with 253; 31 and 33 close
// with 260.
int CMneMakeVoiceData::SideRoadTurn(const VoiceTurnInput& in, tagSVCSENTENCE* out) const {
    out->Clear();
    if (!Lead(in.phraseSet, in.stage, in.distanceM, out)) return Fail(out);
    if (in.stage != 5) {
        JunctionPhrase(in.phraseSet, in.junction, out);
        DirectionPhrase(in.direction1, in.direction2, out);
    }
    out->Append(in.turnCode == 30 || in.turnCode == 32 ? 253 : 260);
    return 1;
}

// Example: code 303 gives 296 + 2 = 298, and 318..320 all give 295. A follow-up ignores stage: it
// says 522, then a set A distance only above 300 m.
int CMneMakeVoiceData::RoutePoint(int stage, int32_t d, int code, int followUp, tagSVCSENTENCE* out) const {
    out->Clear();
    if (!In(code, 301, 320)) return Fail(out);
    const int32_t phrase = code >= 318 ? 295 : 296 + (code - 301);
    if (followUp) {
        out->Append(522);
        if (d > 300) {
            const int32_t id = DistanceId(kPhraseSetA, d);
            if (id == 0) return Fail(out);
            out->Append(id);
        }
    } else if (!Lead(kPhraseSetA, stage, d, out)) {
        return Fail(out);
    }
    out->Append(phrase);
    return 1;
}

// TurnIds gets stage 0, so the stage-5 crossing wording never applies to a follow-up.
int CMneMakeVoiceData::FollowUpTurn(int32_t d, int code, tagSVCSENTENCE* out) const {
    out->Clear();
    out->Append(522);
    if (d > 300) {
        const int32_t id = DistanceId(kPhraseSetB, d);
        if (id == 0) return Fail(out);
        out->Append(id);
    }
    return TurnIds(code, 0, 0, out) ? 1 : Fail(out);
}

// Order: lead, 263, price, then the lane call. Because Lead only accepts 0..6, stage <= 4 means
// stages 0..4. lanes must hold laneCount entries.
int CMneMakeVoiceData::TollGate(int stage, int32_t d, int32_t price, int laneKind, const int32_t* lanes,
                                int laneCount, tagSVCSENTENCE* out) const {
    out->Clear();
    if (!Lead(kPhraseSetA, stage, d, out)) return Fail(out);
    out->Append(263);
    PriceIds(price, out);
    if (stage <= 4 && lanes && laneCount >= 1 && laneCount <= 6) {
        // The older clips ignore lane numbers: kind 0 gives 538 and 1317, kind 1 gives 420, any
        // other kind gives 1318, and all of them end with 479. In the newer form each lane number
        // 1..20 is spoken as 1900 + n, and other numbers are skipped.
        if (m_baseCompat) {
            if (laneKind == 0) {
                out->Append(538);
                out->Append(1317);
            } else {
                out->Append(laneKind == 1 ? 420 : 1318);
            }
            out->Append(479);
        } else {
            out->Append(2001);
            for (int i = 0; i < laneCount; ++i)
                if (In(lanes[i], 1, 20)) out->Append(1900 + lanes[i]);
            out->Append(2004);
            out->Append(2008);
        }
    }
    return 1;
}

// Without a name, 227 stands in its place. Code 155 ends with 463 and ignores nextRestM. For 93: a
// negative value gives 421; 1..50000 m gives, for example, 12400 m as 517, 1050 + 11 = 1061, 518;
// 0 or beyond 50 km gives 422.
int CMneMakeVoiceData::RestArea(int code, int stage, int32_t d, const VoiceNameIds& name, int32_t nextRestM,
                                tagSVCSENTENCE* out) const {
    out->Clear();
    if (code != 93 && code != 155) return Fail(out);
    if (!Lead(kPhraseSetA, stage, d, out)) return Fail(out);
    if (name.count > 0) AppendName(name, out);
    else out->Append(227);
    if (code == 155) {
        out->Append(463);
        return 1;
    }
    if (nextRestM < 0) {
        out->Append(421);
    } else if (nextRestM >= 1 && nextRestM <= 50000) {
        out->Append(517);
        out->Append(LongDistanceId(nextRestM));
        out->Append(518);
    } else {
        out->Append(422);
    }
    return 1;
}

// Mode 1 uses stage only for the range check and says 522 plus one id. An out-of-range limit makes
// that id 0, so Append drops it and the list may hold only 522.
int CMneMakeVoiceData::CameraIds(int mode, int kind, int stage, int limitKmh, int32_t d, int displayedStage,
                                 int style, int secondCamera, tagSVCSENTENCE* out) const {
    out->Clear();
    if (stage < 1 || stage > 5 || kind < 0 || kind > 30) return Fail(out);
    const int32_t limit = SpeedLimitId(limitKmh);
    const int32_t kindId = CameraKindId(kind);
    const bool speedKinds = kind <= 2;
    const bool kindOnly = kind == 4 || kind == 6 || In(kind, 9, 15);
    const bool caution = In(kind, 16, 21) || In(kind, 23, 30);
    if (mode == 1) {
        out->Append(522);
        if (speedKinds || kind == 3) out->Append(limit);
        else if (kind == 7) out->Append(467);
        else if (kind == 8) out->Append(468);
        else if (kind == 22) out->Append(357);
        else out->Append(kindId);
        return 1;
    }
    // Kind 22, kind 5 and the caution kinds get no lead. For the rest, stage 3 speaks the set A
    // distance, stages 1 and 2 speak displayedStage's phrase, and a zero lead fails the whole
    // list.
    if (stage <= 3) {
        // Stage 1 is spoken like stage 2: the phrase of the displayed stage.
        out->Append(6);
        if (kind == 22) {
            out->Append(secondCamera ? 341 : 538);
            out->Append(357);
            return 1;
        }
        if (kind == 5 || caution) {
            out->Append(538);
            out->Append(kindId);
            return 1;
        }
        const int32_t lead = stage == 3 ? DistanceId(kPhraseSetA, d) : StageId(kPhraseSetA, displayedStage);
        if (lead == 0) return Fail(out);
        out->Append(lead);
        if (speedKinds) {
            if (kind == 2) out->Append(487);
            out->Append(limit);
        } else if (kind == 3) {
            out->Append(538);
            out->Append(kindId);
            out->Append(limit);
        } else if (kindOnly) {
            out->Append(kindId);
        } else {  // 7, 8: the section cameras
            out->Append(kindId);
            out->Append(limit);
        }
        return 1;
    }
    // One id chosen by style (2 gives 4, 3 gives 5, any other gives 3). Kind 22 gets an empty
    // list, which still succeeds.
    if (stage == 4) {
        if (kind != 22) out->Append(style == 2 ? 4 : style == 3 ? 5 : 3);
        return 1;
    }
    // Stage 5.
    if (kind == 3 || kind == 22 || caution) return 1;
    out->Append(7);
    if (kind == 7) {
        out->Append(469);
        out->Append(479);
    } else if (kind == 8) {
        out->Append(470);
    }
    return 1;
}

// Fails under 10 m or beyond 500 km, because the set C distance is then 0.
int CMneMakeVoiceData::DistanceCall(int32_t d, tagSVCSENTENCE* out) const {
    out->Clear();
    const int32_t id = DistanceId(kPhraseSetC, d);
    if (id == 0) return Fail(out);
    out->Append(id);
    out->Append(1518);
    return 1;
}

// A zero slogan fails rather than leaving 1322 alone in the list.
int CMneMakeVoiceData::AreaSlogan(int32_t sloganId, tagSVCSENTENCE* out) const {
    out->Clear();
    if (sloganId == 0) return Fail(out);
    out->Append(1322);
    out->Append(sloganId);
    return 1;
}

// This builder never fails: an empty name still yields 18, the road suffix (1321 for kind 2,
// otherwise 1323) and 1314.
int CMneMakeVoiceData::JunctionName(const VoiceNameIds& name, int roadKind, tagSVCSENTENCE* out) const {
    out->Clear();
    out->Append(18);
    AppendName(name, out);
    out->Append(roadKind == 2 ? 1321 : 1323);
    out->Append(1314);
    return 1;
}

int CMneMakeVoiceData::SingleId(int32_t id, tagSVCSENTENCE* out) const {
    out->Clear();
    if (id == 0) return Fail(out);
    out->Append(id);
    return 1;
}

// ---------------------------------------------------------------- user settings

CMneVoiceGuideUserSetting::CMneVoiceGuideUserSetting() {
    // Starting from FillDefaults makes the object answer from defaults before any Refresh.
    UISettingRecord r{};
    CMgrConfigUISetting::FillDefaults(r);
    Load(r);
}

void CMneVoiceGuideUserSetting::Load(const UISettingRecord& r) {
    // The copies flatten the grids: 20 values are 5 x 4 and 16 are 2 x 2 x 4, so the record arrays
    // must hold at least that many.
    std::copy(&r.bArrBasicVoiceGuideHiway[0][0], &r.bArrBasicVoiceGuideHiway[0][0] + 20, &m_highway[0][0]);
    std::copy(&r.bArrBasicVoiceGuideNormalway[0][0], &r.bArrBasicVoiceGuideNormalway[0][0] + 20, &m_normal[0][0]);
    std::copy(&r.bArrSafeVoiceGuideType[0][0][0], &r.bArrSafeVoiceGuideType[0][0][0] + 16, &m_camera[0][0][0]);
    m_cameraMask = static_cast<uint32_t>(r.nSafeDriveGuideItem);
    // Out-of-range values fall back to 1: voice amount and camera style outside 1..3, and vehicle
    // class outside 2..6.
    m_voiceAmount = In(r.eTurnPointGuide, 1, 3) ? r.eTurnPointGuide : 1;
    m_extraBits = r.nEtcVoiceGuideItem;
    m_cameraStyle = In(r.eSpeedOverAlramType, 1, 3) ? r.eSpeedOverAlramType : 1;
    m_vehicleClass = In(r.eCarType, 2, 6) ? r.eCarType : 1;
    m_overSpeed = r.bSpeedOverAlram;
    m_overSpeedMargin = r.ySpeedOverAlramLimit;
}

void CMneVoiceGuideUserSetting::Refresh() {
    // Without a UI instance the current values are kept. The lock is held only while the record is
    // copied, and Load runs after it is released.
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    if (!ui) return;
    UISettingRecord copy;
    {
        MgrLock hold(*ui->GetLock());
        copy = ui->Record();
    }
    Load(copy);
}

namespace {
// The grid column of a stage: highways speak at stages 1, 2, 3 and 5,
// normal roads at 2, 3, 4 and 5; -1 for a stage without a column.
int GridColumn(bool highway, int stage) {
    // Example: highway stage 5 gives column 3, and normal stage 4 gives column 2. Highway stage 4
    // and normal stage 1 give -1.
    if (highway) return stage == 1 ? 0 : stage == 2 ? 1 : stage == 3 ? 2 : stage == 5 ? 3 : -1;
    return In(stage, 2, 5) ? stage - 2 : -1;
}
}  // namespace

// paused is not used here. Stage 0 is always on for groups 0..4, and normal-road stage 6 is always
// on. Highway stage 6 has no column, so it is off. Row 0 of a grid is the stage's master switch.
bool CMneVoiceGuideUserSetting::StageEnabled(int group, int stage, int paused) const {
    (void)paused;
    if (group < 0 || group > 4 || stage < 0 || stage > 6) return false;
    if (stage == 0) return true;
    const bool highway = group <= 1;
    if (!highway && stage == 6) return true;
    const int col = GridColumn(highway, stage);
    if (col < 0) return false;
    return (highway ? m_highway : m_normal)[0][col] != 0;
}

bool CMneVoiceGuideUserSetting::ContentSwitch(int group, int stage, int switchNo, int paused) const {
    if (switchNo < 1 || switchNo > kContentSwitches || !StageEnabled(group, stage, paused)) return false;
    if (stage == 0) return true;
    const bool highway = group <= 1;
    // At normal-road stage 6 the switches follow only voice amount 3 or a simulated run.
    if (!highway && stage == 6) return m_voiceAmount == 3 || paused;
    // Switches 5 and 6 have no row in the stored grid.
    if (switchNo > 4) return false;
    const int col = GridColumn(highway, stage);
    return (highway ? m_highway : m_normal)[switchNo][col] != 0;
}

// Several kinds share one bit, for example 9..12 and 15 all use 0x80. Kinds not listed, including
// negatives and those above 30, get bit 0 and are off.
bool CMneVoiceGuideUserSetting::CameraKindEnabled(int kind) const {
    uint32_t bit = 0;
    if (kind == 0 || kind == 1 || kind == 7 || kind == 8) bit = 0x1;
    else if (kind == 2) bit = 0x2;
    else if (kind == 13 || kind == 14) bit = 0x4;
    else if (kind == 3) bit = 0x8;
    else if (kind == 4) bit = 0x10;
    else if (kind == 5) bit = 0x20;
    else if (kind == 6) bit = 0x40;
    else if (In(kind, 9, 12) || kind == 15) bit = 0x80;
    else if (kind == 17) bit = 0x100;
    else if (kind == 18) bit = 0x200;
    else if (kind == 19) bit = 0x400;
    else if (kind == 20 || kind == 21) bit = 0x800;
    else if (kind == 22) bit = 0x1000;
    else if (kind == 16) bit = 0x2000;
    else if (kind == 23) bit = 0x4000;
    else if (kind == 24) bit = 0x8000;
    else if (kind == 25) bit = 0x10000;
    else if (kind == 26) bit = 0x20000;
    else if (In(kind, 27, 29)) bit = 0x40000;
    else if (kind == 30) bit = 0x80000;
    return bit != 0 && (m_cameraMask & bit) != 0;
}

// Once its kind is enabled, kind 22 at stage 5 skips the table. The stage column runs backwards (4
// - stage): stage 4 reads column 0 and stage 1 reads column 3. Groups 0 and 1 read road column 0.
bool CMneVoiceGuideUserSetting::CameraStageEnabled(int kind, int group, int stage) const {
    if (!CameraKindEnabled(kind)) return false;
    if (kind == 22 && stage == 5) return true;
    if (stage < 1 || stage > 4) return false;
    // The stored table has rows for the cameras (kinds 0 to 2 and 5) and the
    // other camera kinds (3 to 15); the caution points (16 and above) read
    // the second row, as they are warned like the lesser cameras.
    const int kindRow = (kind <= 2 || kind == 5) ? 0 : 1;
    const int roadCol = group <= 1 ? 0 : 1;
    return m_camera[kindRow][roadCol][4 - stage] != 0;
}

// CameraStageEnabled rejects stage 6 and every stage 5 except kind 22's, so the result is 1..4, 5
// only for kind 22, or 7.
int CMneVoiceGuideUserSetting::FirstCameraStage(int kind, int group) const {
    for (int stage = 1; stage <= 6; ++stage)
        if (CameraStageEnabled(kind, group, stage)) return stage;
    return 7;
}
