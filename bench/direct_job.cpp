// vemto_direct: the whole search job of `vemto -s SEC -l SEC FILE` with the
// direct candidate scan in place of the linear one, as a whole process, for
// bench/measure.sh to set beside vemto. Prints the lines vemto prints.
//
//   vemto_direct START_S LENGTH_S IN.s98

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "engine/search/candidate_search.h"
#include "engine/search/event_table.h"
#include "engine/search/search_job.h"
#include "engine/support/text.h"
#include "window/job_words.h"
#include "tests/support/direct_scan.h"

namespace {

// Sends the job's lines straight to standard output as UTF-8, where a script can compare them with
// vemto's.
class PrintedLines final : public vemto::JobLines {
public:
    void Append(std::u16string_view line) override { std::cout << vemto::ToUtf8(line) << '\n'; }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace vemto;
    if (argc != 4) {
        std::cerr << "usage: vemto_direct START_S LENGTH_S IN.s98\n";
        return 2;
    }
    const int32_t startMs = std::atoi(argv[1]) * 1000;
    const int32_t lengthMs = std::atoi(argv[2]) * 1000;
    const std::u16string path = FromUtf8(argv[3]);
    PrintedLines lines;
    LoadedS98 loaded;
    if (const auto failed = LoadS98File(path, loaded)) {
        lines.Append(ResultText(*failed));
        return 1;
    }
    // An offset past the end of the file would make subspan undefined, so it is held to the size
    // and leaves an empty stream.
    const auto stream = loaded.image.bytes.subspan(std::min<size_t>(loaded.dumpOffset, loaded.image.bytes.size()));
    CBuffer<PitchEvent> entries;
    // A register write takes three bytes (command, register, value), so a third of the stream's
    // size bounds the table: 3,000 bytes hold at most 1,000 writes. The single decoding walk can
    // then fill it without counting first.
    if (!entries.Allocate(stream.size() / 3)) return 1;
    const int32_t count = DecodePitchEvents(loaded.image, loaded.dumpOffset, entries.Span(), loaded.numerator,
                                            loaded.denominator, NoChannelFilter, startMs, startMs + lengthMs, lines)
                              .count;
    const auto table = entries.Span().first(size_t(count));
    const int32_t start = FindEventAtTime(table, startMs, count);
    int32_t end = FindEventAtTime(table, startMs + lengthMs, count);
    // An end equal to count is one past the last entry, and the scan below indexes table entries,
    // so 500 of 500 becomes 499.
    if (end == count) end = count - 1;
    if (end <= start) return 1;
    const TagBlock tag = TakeTagBlock(loaded.image);
    const uint32_t cut = table[size_t(start)].offset;
    int32_t number = 0;
    testing::DirectScan(std::span<const PitchEvent>(table), start, end, [&](int32_t j) {
        // The number rises for each match, even if the write then fails, so the last line counts
        // matches and not files written.
        const std::u16string name = path + u"." + DecimalText(number++, 4) + u".s98";
        if (WriteS98LoopFile(name, loaded.image, cut, table[size_t(j)].offset, tag)) {
            lines.OnCandidateWritten(CandidateFile{name});
        }
    });
    std::cout << "-> " << number << '\n';
    return 0;
}
