// The transition table row by row against the screen flow as designed,
// written below one block a line in the table's own notation ("std" for
// the closing rows 90<; 148^^; any=stay): every row's event, type, targets,
// guard and after-callback, in order.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shell/chapter_manager.h"

namespace {

// Each non-empty line is "block: cell; cell; ..." and each cell becomes one expected row in the
// order written. The comparison below goes by index, so a row moved within its block fails even
// when the block holds the same rows. The raw string opens with a newline, which gives an empty
// first line that DesignedRows skips.
const char* const kDesignedFlow = R"(
1: any=5?demo; any=3?normal; any=4?hide; any=stay
3: 1=16; any=stay
4: 22=16; std
5: 1=3; any=stay
6: 8+13; 5+10; 33+21!m3; 44+40!mA; 46+43; 52+49!mA; 67+64; 69+65!mA; 70+68; 71+70; 74+73!mA; 77+83!mA; 78+84!mA; 12+18!B0; 79+85!mA; 13+19!mA+1; 80+86!mA; 16+30; 84+94; 27+28; 91+21!m1; 92+26; 85+90; 93+19!m4; 94^^+95?!on33; 94^^+96?on33; 95+97; 101+103; 104+106; 112+114; 117+119; 113+115; 118+120; 123+125; 124+126; 125+127; 126+128?tpegA; 127+129?tpegA; 128+131?tpegA; 20+22?tpegA; 132+134?tpegA; 133+135?tpegA; 134+136?tpegA; 126+138?tpegB; 127+139?tpegB; 128+141?tpegB; 20+23?tpegB; 132+144?tpegB; 133+145?tpegB; 134+146?tpegB; 136+148; 137+149; 140+9; 148^^; any=stay
7: std
8: std
9: 5+10; 141+153; 15+20; std
10: 6+11; 7+12; 10+15; std
11: std
12: std
13: 9+14; std
14: std
15: std
16: 8+13; 11+17!vA m0; 12+18!B0; 13+19!m0; 14+6!m0; 20+22?tpegA; 20+23?tpegB; 30+31; 31+32; 33+21!m3; 32=33; 35+34; 36+35!C0 vA m0; 37+6!m4; 41+38!mA; 44+40!mA; 46+43; 52+49!mA; 67+64; 69+65!mA; 70+68; 71+70; 74+73!mA; 15+20; 77+83!mA; 78+84!mA; 79+85!mA; 80+86!mA; 16+30; 84+94; 91+21!m1; 92+26; 27+28; 85+90; 93+19!m4; 94+95; 95+97; 101+103; 104+106; 112+114; 113+115; 117+119; 118+120; 123+125; 124+126; 125+127; 126+128?tpegA; 127+129?tpegA; 128+131?tpegA; 132+134?tpegA; 133+135?tpegA; 134+136?tpegA; 126+138?tpegB; 127+139?tpegB; 128+141?tpegB; 132+144?tpegB; 133+145?tpegB; 134+146?tpegB; 136+148; 137+149; 140+9; any=stay
17: 57+55; 56+54!mA; 12+18!B0; 42+19?!prev19!mA+1; 16^30; 42^19?prev19; std
18: 17=21?!on21!mB; 17^21?on21!mB; 18^^; 19^^; 21<?!prev31; 21^^?prev31; any=stay
19: 14+6?!on6; 15+20; 12+18!B0; 11+17!vA m1; 14^6?on6; 16^30; 20+22?tpegA; 20+23?tpegB; 38+36!mA; std
20: 62+76; 63+77; 64+78; 75+79; std
21: 24+25; 25+26; 26+27; 27+28; 29+18!B0; 94^^+95?!on33; 94^^+96?on33; std
22: 129^^?!on6; 129^6?on6; std
23: 129^^?!on6; 129^6?on6; std
25: 28+29; 12+18!B0; std
26: 28+29; 12+18!B0; std
27: 12+18?B1; 12+18?!B1!B2; std
28: 16+30?!on30; 16^30?on30; std
29: 86+91!m0 D0; 87+91!m1 D1; std
30: 82+42!A1 m1; 61+42!A2 m2; 83+88; 84+89; 85+90; 12+25!A0; 42+19!m3; 28+29; 90<!A0; 148^^; any=stay
31: 14=6!m0; 22<; 31=32; 32^16=33?!on33; 32<?on33; 12=18!B0; 33=21!m3; 35=34; 36=35!C0 vA m0; 37=6!m4; 41=38!mA; 44=40!mA; 46=43; 52=49!mA; 67=64; 69=65!mA; 70=68; 71=70; 74=73!mA; 15=20; 77=83!mA; 78=84!mA; 79=85!mA; 80=86!mA; 16=30; 84=94; 91=21!m1; 92=26; 27=28; 85=90; 93=19!m4; 94^^+95; 94^^+95?!on33; 94^^+96?on33; 95=97; 101=103; 104=106; 112=114; 113=115; 117=119; 118=120; 123=125; 124=126; 125=127; 126=128?tpegA; 127=129?tpegA; 128=131?tpegA; 20=22?tpegA; 132=134?tpegA; 133=135?tpegA; 134=136?tpegA; 126=138?tpegB; 127=139?tpegB; 128=141?tpegB; 20=23?tpegB; 132=144?tpegB; 133=145?tpegB; 134=146?tpegB; 137=149; 140=9; 136=148; any=stay
32: 22<; 30=31; any=stay
33: 30+31; 31+32; 33+21!m3; 12+18!B0; 14+6!m0; 34=16; 13+19!m0; 35+34; 36+35!C0 vA m0; 37+6!m4; 41+38!mA; 44+40!mA; 46+43; 52+49!mA; 67+64; 69+65!mA; 70+68; 71+70; 74+73!mA; 15+20; 77+83!mA; 78+84!mA; 79+85!mA; 80+86!mA; 16+30; 84+94; 91+21!m1; 92+26; 27+28; 93+19!m4; 85+90; 94+96; 95+97; 101+103; 104+106; 112+114; 117+119; 113+115; 118+120; 125+127; 123+125; 124+126; 126+128?tpegA; 127+129?tpegA; 128+131?tpegA; 134+136?tpegA; 20+22?tpegA; 132+134?tpegA; 133+135?tpegA; 126+138?tpegB; 127+139?tpegB; 128+141?tpegB; 134+146?tpegB; 20+23?tpegB; 132+144?tpegB; 133+145?tpegB; 136+148; 137+149; 140+9; std
34: 45+41; 42+19!mA+1; 51+47!mA; std
35: 45+41; 42+19!mA+1; 12+18!B0; 39+72; 16^30; std
36: 12+18!B0; 16^30; 39+37; 40=stay?prev40; 40<?!prev40; std
37: 43<; std
38: 39+39; 12+18!B0; 42+19!mA+1; std
39: 43<; std
40: 45+41; 39+37; 12+18!B0; 42+19!mA+1; 16^30; 38+36!mA; 143+155; std
41: 43<; std
42: 44+40!mA; 46+43; 52+49!mA; 67+64; 69+65!mA; 70+68; 71+70; 74+73!mA; 77+83!mA; 78+84!mA; 16^30; 79+85!mA; 13+19!mA+1; 80+86!mA; std
43: 47+44; 48+34; 49+45; 50+46; std
44: 43+47!mA; std
45: 43+48!mA; std
46: 45+41; 42+19!mA+1; 51+48!mA; std
47: 42+19!mA+1; 12+18!B0; 16^30; std
48: 42+19!mA+1; 12+18!B0; 16^30; std
49: 53+50; 52+51!mA; 54+52!mA; std
50: 55+53!mA; 59+51!mA; 58+56!mA; std
51: 45+41; 56+54!mA; 57+55; 11+17!vA m0; 58+56!mA; 16^30; 12+18!B0; 42+19!mA+1; std
52: 60+57; 61+58; 11+17!vA m2; 12+18!B0; 42+19!mA+1; 16^30; std
53: 45+41; 56+54!mA; 57+55; 11+17!vA m0; 58+56!mA; 16^30; 12+18!B0; 42+19!mA+1; std
54: 45+41; 57+55; 11+17!vA m1; 12+18!B0; 42+19!mA+1; 16^30; std
55: 62+59; 63+60; 64+61; std
56: 57+55; 11+17!vA m0; 56+54!mA; 12+18!B0; 42+19!mA+1; 16^30; std
57: std
58: 62+59; 63+60; 64+61; std
59: std
60: std
61: 65+62; 66+63; std
62: std
63: std
64: 67+65!mA; 68+66!mA; std
65: 45+67; 42+19!mA+1; 12+18!B0; 16^30; std
66: 45+41; 39+37; 42+19!mA+1; 12+18!B0; 16^30; std
67: 43<; std
68: 43+69!mA; std
69: 45+41; 42+19!mA+1; 12+18!B0; 16^30; 39+37; std
70: 36+71!C0; 72+71!C1; 73+71!C2; std
71: 43+35!vA mC; std
72: 43<; std
73: 60+74; 61+75; 12+18!B0; 42+19!mA+1; 16^30; std
74: std
75: 62+76; 63+77; 64+78; 75+79; std
76: std
77: std
78: 65+80; 66+81; std
79: 76+82; std
80: std
81: std
82: std
83: 12+18!B0; 42+19!mA+1; 15+20; 16^30; std
84: 12+18!B0; 42+19!mA+1; 16^30; std
85: 12+18!B0; 42+19!mA+1; 16^30; std
86: 12+18!B0; 42+19!mA+1; 15+20; 16^30; 81+87; std
87: std
88: std
89: 16^30; 12+18!B0; std
90: std
91: 43<; 88+92!mD; 89+93!mD; std
92: 43^29; std
93: 43^29; 88+92!mD; std
94: 16+30; 12+18!B0; std
95: 148^^; any=stay
96: std
97: 96+98; 97+99; 98+100; 99+101; 100+102; 76+82; std
98: 103+105; std
99: std
100: std
101: 110+112; std
102: std
103: 102+104; std
104: std
105: std
106: 105+107; 106+108; 107+109; 108+110; 109+111; 111+113; std
107: std
108: std
109: std
110: std
111: std
112: std
113: std
114: std
115: 114+116; 115+117; std
116: std
117: 116+118; std
118: std
119: 97+99; std
120: 119+121; 122+123; std
121: 120+122; std
122: std
123: 121+124; std
124: std
125: std
126: std
127: std
128: 129^^?!on6; 129^6?on6; std
129: 43+130; 129^^?!on6; 129^6?on6; 131+132; std
130: 43+132; std
131: 43+130; 129^^?!on6; 129^6?on6; 131+132; std
132: 130+133; 129^^?!on6; 129^6?on6; std
133: 129^^?!on6; 129^6?on6; std
134: 129^^?!on6; 129^6?on6; std
135: 43+132; std
136: 135+137; 129^^?!on6; 129^6?on6; 43+130; 131+132; std
137: 43+130; 129^^?!on6; 129^6?on6; 131+132; std
138: 129^^?!on6; 129^6?on6; std
139: 43+140; 129^^?!on6; 129^6?on6; 131+142; std
140: 43+142; std
141: 43+140; 129^^?!on6; 129^6?on6; 131+142; std
142: 130+143; 129^^?!on6; 129^6?on6; std
143: 129^^?!on6; 129^6?on6; std
144: 129^^?!on6; 129^6?on6; std
145: 43+142; std
146: 135+147; 129^^?!on6; 129^6?on6; 43+140; 131+142; std
147: 43+140; 129^^?!on6; 129^6?on6; 131+142; std
148: 43^^; std
149: 61+150; std
150: 138+151; std
151: 43<; std
153: std
155: 40+156; 144+157; 145+158; 146+159; 147+160; std
156: std
157: std
158: std
159: std
160: std
)";

// Rows the program has beyond the design, each after the row it follows:
// the start notice moves on with the event it posts, and the course-theme
// screen opens a sub-course over its course.
struct AddedRow {
    // Block whose cells are checked as anchors; cells of any other block never match this entry.
    int32_t fromId;
    // Exact cell text, after its leading spaces are stripped, that the added row follows. The
    // three rows made from "std" are pushed without this check, so they can never serve as
    // anchors.
    const char* after;
    // Cell text of the inserted row, parsed by ParseChapterRow like any designed cell.
    const char* row;
};
// An entry is inserted once each time its anchor appears in its block. An anchor that never
// appears adds nothing, and one that appears twice adds two rows; the size assertion in the test
// catches both. For example, block 3 "1=16; any=stay" yields 1=16, 23=16, any=stay.
const AddedRow kAdded[] = {{3, "1=16", "23=16"}, {56, "16^30", "58+56!mA"}};

// One expected row as its block id and cell text. It stays as text so the trace can print it
// before ParseChapterRow turns it into a ChapterTransition.
struct Row {
    int32_t fromId;
    std::string text;
};

// Walks the flow line by line, taking the number before the first colon as the block id
// (std::stoi) and splitting the rest on semicolons. The result is a flat list in table order:
// blocks top to bottom, cells left to right.
std::vector<Row> DesignedRows() {
    std::vector<Row> rows;
    std::istringstream lines(kDesignedFlow);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        const size_t colon = line.find(':');
        const int32_t from = std::stoi(line.substr(0, colon));
        std::istringstream cells(line.substr(colon + 1));
        std::string cell;
        while (std::getline(cells, cell, ';')) {
            // Only leading spaces are removed, so "90<" and " 90<" compare alike, but a trailing
            // space would stay in the text and break the "std" and anchor matches.
            cell.erase(0, cell.find_first_not_of(' '));
            if (cell == "std") {
                // "std" expands in place to back, home and stay, in that order. Since "std" ends
                // its block in the flow, the catch-all any=stay stays that block's last row.
                for (const char* closing : {"90<", "148^^", "any=stay"}) rows.push_back({from, closing});
                continue;
            }
            rows.push_back({from, cell});
            // The check runs right after each pushed cell, so an added row lands directly behind
            // its anchor rather than at the end of the block.
            for (const AddedRow& a : kAdded)
                if (a.fromId == from && cell == a.after) rows.push_back({from, a.row});
        }
    }
    return rows;
}

// Row i of the program's table must equal row i of the parsed design in every field, and the table
// must end with a zero row.
TEST(ChapterTableTest, EveryRowIsTheDesignedOne) {
    const std::vector<Row> designed = DesignedRows();
    // The first assertion pins the text of kDesignedFlow to 1006 rows plus the added ones, so a
    // lost or doubled cell, or an anchor matched zero or two times, fails before any row is
    // compared. The second ties the program's table to that same count.
    ASSERT_EQ(designed.size(), 1006u + std::size(kAdded));
    ASSERT_EQ(ChapterTransitionRowCount(), static_cast<int>(designed.size()));
    const ChapterTransition* table = ChapterTransitionTable();
    ASSERT_NE(table, nullptr);
    for (size_t i = 0; i < designed.size(); ++i) {
        const Row& want = designed[i];
        // Names the index, the block and the cell text so a failing row can be found directly in
        // kDesignedFlow.
        SCOPED_TRACE(testing::Message() << "row " << i << ", block " << want.fromId << ": " << want.text);
        ChapterTransition expected;
        // ASSERT stops the loop at the first cell the parser rejects, so no row is compared
        // against an expected value that was never filled.
        ASSERT_TRUE(ParseChapterRow(want.fromId, want.text.c_str(), expected));
        const ChapterTransition& row = table[i];
        EXPECT_EQ(row.fromId, expected.fromId);
        EXPECT_EQ(row.event, expected.event);
        EXPECT_EQ(row.type, expected.type);
        EXPECT_EQ(row.toId, expected.toId);
        EXPECT_EQ(row.popUntilId, expected.popUntilId);
        // Guards and callbacks are compared with their own operator== inside EXPECT_TRUE, so a
        // mismatch reports only the label, not the two values.
        EXPECT_TRUE(row.guard == expected.guard) << "guard";
        EXPECT_TRUE(row.after == expected.after) << "after-callback";
    }
    // Reads one entry past the last designed row. A zero fromId there is what ends any loop that
    // walks the table, as the one in RecordingFactory does.
    EXPECT_EQ(table[designed.size()].fromId, 0) << "the table ends with a zero row";
}

}  // namespace
