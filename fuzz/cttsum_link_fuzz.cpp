// The traffic screens' link files: the input is read as a section catalogue,
// as speed rows and as united links; an input that a loader takes is then
// the catalogue, the speed rows and the watched list of one link-file
// object, which is queried, looked up and changed (the watched file is
// rewritten in memory). The first record is also taken as a handed-on
// section (unchecked) and its speed rows gathered, as the speed table does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "screens/traffic/cttsum_link_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        fuzzsupport::SilenceTrace();
        return fuzzsupport::MakeMemoryFolder("cttsum_link_fuzz");
    }();
    if (size > 200000) return 0;
    std::vector<tagCTTSUMSECTION> sections;
    std::vector<tagCTTSUMSPEED> rows;
    std::vector<tagCTTSUMLINK> links;
    const bool sectionsOk = ParseCttsumSections(data, size, sections);
    const bool rowsOk = ParseCttsumSpeedRows(data, size, rows);
    ParseCttsumLinks(data, size, links);
    if (!sectionsOk && !rowsOk) return 0;

    CttsumLinkPaths paths{dir + "/CTTSUM.LNK", dir + "/SPEED.DAT", dir + "/NAVI/RegCttsum.LNK"};
    fuzzsupport::WriteBytes(paths.catalogue, data, size);
    fuzzsupport::WriteBytes(paths.speed, data, size);
    fuzzsupport::WriteBytes(paths.watched, data, size);
    CTTSUMLinkFile file(paths);
    const int groups = file.Query(kCttsumQueryByCode, 0);
    for (int i = 0; i < groups && i < 4; ++i) {
        const tagCTTSUMSECTION group = file.GetResultRecord(i);
        file.Query(kCttsumQueryByCode, group.code);
        file.Query(kCttsumQueryByCode, file.GetResultRecord(0).code);
    }
    file.Query(kCttsumQueryWatched, kCttsumWatchedNameOrder);
    file.Query(kCttsumQueryByName, 0, u"대");
    const tagCTTSUMSECTION first = file.GetResultRecord(0);
    file.FindByCode(first.code);
    file.FindBySummary(first.summaryIndex);
    file.GetSpeedRow(first.firstSpeedRow);
    for (size_t i = 0; i < sections.size() && i < 4; ++i)
        file.GetSpeedRows(sections[i].firstSpeedRow, sections[i].positionCount);
    if (size >= 8 + kCttsumSectionBytes) {
        const tagCTTSUMSECTION handed = CttsumSectionFromBytes(data + 8);
        file.GetSpeedRows(handed.firstSpeedRow, handed.positionCount);
    }
    if (file.AddWatched(first) == kWatchedDone) file.RemoveWatched(first.code);
    return 0;
}
