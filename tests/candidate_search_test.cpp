/*
 * Tests the loop search at two levels. The matcher gets a table of pitch writes and a window of
 * it, and reports the earlier positions where the same run of writes begins; it is checked against
 * a plain model and against hand-made tables. The full search turns matches into files in a
 * temporary directory, and between them the tests compare bytes, names, log lines and the returned
 * count. Songs come from a builder and pass through the real counting and filling of the table, so
 * their entry offsets are true positions in the image.
 */
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/search/candidate_search.h"
#include "engine/search/event_table.h"
#include "tests/support/direct_scan.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"

namespace vemto {
namespace {

using testing::CollectedLines;
using testing::DirectScan;
using testing::GetU32;
using testing::PutU32;
using testing::ReadBytes;
using testing::S98Builder;
using testing::TempDir;
using testing::U16;
using testing::WriteBytes;

// The values a match is decided by; MakeTable makes up the offset and time of an entry.
struct Write {
    uint8_t port, reg, data;
};

// A table of the given writes, 3 bytes and 10 ms apart.
std::vector<PitchEvent> MakeTable(const std::vector<Write>& writes) {
    std::vector<PitchEvent> table;
    for (size_t i = 0; i < writes.size(); ++i) {
        // The casts keep the bits, not the value: register 0xA0 is stored as -96. Whether two
        // entries are equal is not affected.
        table.push_back({uint32_t(0x20 + 3 * i), uint32_t(10 * i), int8_t(writes[i].port), int8_t(writes[i].reg),
                         int8_t(writes[i].data)});
    }
    return table;
}

// Keeps the positions in the order they are reported, so comparing the vectors also checks that
// matches come in ascending order and once each.
class CollectedMatches final : public MatchSink {
public:
    void OnMatch(int32_t position) override { positions.push_back(position); }
    std::vector<int32_t> positions;
};

// The window is entries start to end - 1, so its length N is end - start.
std::vector<int32_t> Find(const std::vector<PitchEvent>& table, int32_t start, int32_t end) {
    CollectedMatches matches;
    FindLoopCandidates(table, start, end, matches);
    return matches.positions;
}

TEST(FindLoopCandidates, AgreesWithTheDirectScanOnRandomTables) {
    // The fixed seed gives the same tables on each run, so a failing round can be repeated.
    std::mt19937 random(98);
    for (int round = 0; round < 20000; ++round) {
        // One, two or three symbols in turn. So few make repeats and overlapping runs frequent;
        // with one symbol, every position tried is a match.
        const int alphabet = 1 + round % 3;
        std::uniform_int_distribution<int> symbol(0, alphabet - 1), size(2, 40);
        std::vector<Write> writes(size_t(size(random)));
        // Symbols differ in one of port, register or data, by turns.
        for (Write& w : writes) {
            const int s = symbol(random);
            w = round % 3 == 0 ? Write{uint8_t(s & 1), 0xA0, uint8_t(s)}
                : round % 3 == 1 ? Write{0, uint8_t(0xA0 + s), 7} : Write{uint8_t(s == 2), 0xA4, uint8_t(s & 1)};
        }
        const auto table = MakeTable(writes);
        const int32_t count = int32_t(table.size());
        // A table has at least two entries, so start can be picked from 0 to count - 2 and end
        // from start + 1 to count - 1: the window is never empty.
        std::uniform_int_distribution<int32_t> startPick(0, count - 2);
        const int32_t start = startPick(random);
        std::uniform_int_distribution<int32_t> endPick(start + 1, count - 1);
        const int32_t end = endPick(random);
        ASSERT_EQ(Find(table, start, end), DirectScan(table, start, end))
            << "round " << round << " start " << start << " end " << end;
    }
}

TEST(FindLoopCandidates, BoundsOverlapsAndWhatTakesPart) {
    // x stands in none of the windows, so a run that holds it cannot match.
    const Write a{0, 0xA0, 1}, b{0, 0xA4, 2}, c{0, 0xA1, 3}, x{0, 0xA2, 9};
    struct Case {
        const char* what;
        std::vector<Write> writes;
        int32_t start, end;
        std::vector<int32_t> positions;
    };
    const Case cases[] = {
        // N = 4: positions 0..5 are tried; the run at 6..9, just before the window, is not.
        {"strict bound", {x, x, x, x, x, x, a, b, c, a, a, b, c, a, x}, 10, 14, {}},
        {"strict bound, last tried position", {x, a, x, x, x, a, b, c, a, x, a, b, c, a, x}, 10, 14, {5}},
        {"start - N is 0", {a, b, c, a, b, c, x}, 3, 6, {}},
        {"all the same, start 10, end 12", std::vector<Write>(14, a), 10, 12, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"overlapping period shorter than N", {a, b, a, b, a, b, a, x, a, b, a, b, x}, 8, 12, {0, 2}},
        {"same register and data on the other port", {{1, 0xA0, 1}, {1, 0xA4, 2}, x, x, a, b, x}, 4, 6, {}},
        {"window at the first entry", {a, b, a, b, a, x}, 0, 2, {}},
    };
    for (const Case& c : cases) {
        const auto table = MakeTable(c.writes);
        EXPECT_EQ(Find(table, c.start, c.end), c.positions) << c.what;
        // The model must give the hand-written answer too; otherwise the random test could compare
        // two results with the same mistake.
        EXPECT_EQ(DirectScan(table, c.start, c.end), c.positions) << c.what << " (model)";
    }
}

TEST(FindLoopCandidates, TimeAndOffsetTakeNoPart) {
    // Entries 0 and 1 repeat in the window at 4 and 5. Each gets one field changed that the
    // comparison must ignore, and N = 2 leaves positions 0 and 1 to try.
    auto table = MakeTable({{0, 0xA0, 1}, {0, 0xA4, 2}, {0, 0xA2, 5}, {0, 0xA2, 6}, {0, 0xA0, 1}, {0, 0xA4, 2}, {0, 0xA2, 7}});
    table[0].timeMs = 99999;
    table[1].offset = 0x1234;
    EXPECT_EQ(Find(table, 4, 6), (std::vector<int32_t>{0}));
}

// A song whose writes repeat A B C: entries 0..10 are A B C A B C A B C A B.
struct Song {
    std::vector<uint8_t> bytes;
    std::vector<PitchEvent> table;
};

// The builder comes by value, so a temporary can be handed in and extended here.
Song MakeSong(S98Builder builder) {
    const Write pattern[] = {{0, 0xA4, 0x22}, {0, 0xA0, 0x69}, {1, 0xA0, 0x11}};
    for (int i = 0; i < 11; ++i) {
        const Write& w = pattern[i % 3];
        // The 0x28 write after each pattern write takes no table entry: 11 rounds give 11 entries,
        // which the window at 6 and 7 counts on.
        builder.Write(w.port, w.reg, w.data).Write(0, 0x28, 0xF0).Tick();
    }
    builder.End();
    Song song{builder.Bytes(), {}};
    CollectedLines ignored;
    const uint32_t dump = GetU32(song.bytes, 0x14);
    // The table needs its full size before it is filled, hence the count first. Counting sees only
    // the stream from the dump offset on, while filling gets the whole image, so the offsets are
    // from the start of the file.
    song.table.resize(size_t(CountPitchEvents(std::span(song.bytes).subspan(dump), NoChannelFilter, ignored)));
    FillEventTable(S98Image{song.bytes, int32_t(song.bytes.size())}, dump, song.table, 10, 1000, NoChannelFilter);
    return song;
}

// Expected candidate bytes, built straight from the layout: the prefix with
// the loop offset (and tag offset) replaced, 0xFD, then the tag block.
// A tagField of -1 leaves the field as the input has it.
std::vector<uint8_t> ExpectedCandidate(const std::vector<uint8_t>& input, uint32_t cut, uint32_t loop,
                                       int64_t tagField, size_t tagFrom) {
    // The prefix stops where the window starts, and the loop offset names the earlier match.
    // Playback thus runs to the cut and goes on at the match, whose writes equal those cut off.
    std::vector<uint8_t> out(input.begin(), input.begin() + cut);
    PutU32(out, 0x18, loop);
    // The parameter is 64 bits wide so that -1 stays apart from 0, which is written as a cleared
    // field, and from 0xFFFFFFFF.
    if (tagField >= 0) PutU32(out, 0x10, uint32_t(tagField));
    out.push_back(0xFD);
    if (tagFrom < input.size()) out.insert(out.end(), input.begin() + std::ptrdiff_t(tagFrom), input.end());
    return out;
}

TEST(SearchLoopCandidates, WritesOneLoopingFilePerMatchWithOrWithoutTag) {
    enum class Tag { Untouched, Copied, Cleared };
    struct Case {
        const char* what;
        std::vector<uint8_t> input;
        Tag tag;
    };
    const Song v1 = MakeSong(S98Builder::Version1());
    const Song v3 = MakeSong(S98Builder::Version3({4}));
    auto v1Field = v1.bytes;
    PutU32(v1Field, 0x10, 0xDEADBEEF);  // not a tag offset in version 1: kept as it is
    auto tagged = v3.bytes;
    PutU32(tagged, 0x10, uint32_t(tagged.size()));
    tagged.insert(tagged.end(), {'[', 'S', '9', '8', ']', 't', 'i', 't', 'l', 'e', '=', 'x', 0});
    auto tagAtEnd = v3.bytes;
    // An offset equal to the size still counts as a tag, of no bytes: nothing is copied, yet the
    // field is moved to the new end.
    PutU32(tagAtEnd, 0x10, uint32_t(tagAtEnd.size()));
    auto tagInStream = v3.bytes;
    PutU32(tagInStream, 0x10, 0x40);  // whatever the tag offset names is copied
    auto tagPastEnd = v3.bytes;
    PutU32(tagPastEnd, 0x10, uint32_t(tagPastEnd.size() + 1));
    auto tagAtMax = v3.bytes;
    PutU32(tagAtMax, 0x10, 0xFFFFFFFF);
    const Case cases[] = {
        {"version 1", v1.bytes, Tag::Untouched},
        {"version 1 with a value at 0x10", v1Field, Tag::Untouched},
        {"version 3, no tag", v3.bytes, Tag::Untouched},
        {"version 3, tag", tagged, Tag::Copied},
        {"version 3, tag offset equal to the size", tagAtEnd, Tag::Copied},
        {"version 3, tag offset inside the stream", tagInStream, Tag::Copied},
        {"version 3, tag offset past the end: no tag", tagPastEnd, Tag::Cleared},
        {"version 3, tag offset 0xFFFFFFFF: no tag", tagAtMax, Tag::Cleared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The tag cases change only a header field or add bytes at the end, so the entry offsets
        // of the plain songs hold for them.
        std::vector<PitchEvent> table = c.input[3] == '1' ? v1.table : v3.table;
        // The search gets a copy of its own, so the expected bytes are built from an input it had
        // no access to.
        std::vector<uint8_t> image = c.input;
        S98Image s98{image, int32_t(image.size())};
        CollectedLines lines;
        // Window A B at entries 6, 7: earlier matches at 0 and 3.
        const int32_t found =
            SearchLoopCandidates(U16(dir / "song.s98"), s98, {table, int32_t(table.size())}, 6, 8, lines);
        // N = 2, so positions 0 to 3 are tried; the match at 3 is at the last one allowed.
        EXPECT_EQ(found, 2);
        EXPECT_EQ(lines.lines, (std::vector<std::string>{
                                   "ループ候補位置を発見しました。song.s98.0000.s98ファイルとして出力します",
                                   "ループ候補位置を発見しました。song.s98.0001.s98ファイルとして出力します"}));
        const uint32_t cut = table[6].offset;
        const uint32_t tagOffset = GetU32(c.input, 0x10);
        // The 0xFD lies at offset cut, so a copied tag begins at cut + 1.
        const int64_t tagField = c.tag == Tag::Copied ? int64_t(cut) + 1 : c.tag == Tag::Cleared ? 0 : -1;
        const size_t tagFrom = c.tag == Tag::Copied ? tagOffset : c.input.size();
        EXPECT_EQ(ReadBytes(dir / "song.s98.0000.s98"),
                  ExpectedCandidate(c.input, cut, table[0].offset, tagField, tagFrom));
        EXPECT_EQ(ReadBytes(dir / "song.s98.0001.s98"),
                  ExpectedCandidate(c.input, cut, table[3].offset, tagField, tagFrom));
        // song.s98 itself is not in the list: the bytes come from the image, and the path serves
        // to name the output.
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"song.s98.0000.s98", "song.s98.0001.s98"}));
    }
}

TEST(SearchLoopCandidates, CandidateThatCannotBeCreatedStillCountsAndLeavesAGap) {
    TempDir dir;
    Song song = MakeSong(S98Builder::Version1());
    std::filesystem::create_directory(dir / "song.s98.0002.s98");  // in the way of candidate 0002
    // Eight equal entries, window of one at 5: positions 0 to 3 match.
    std::vector<PitchEvent> table(8, song.table[0]);
    CollectedLines lines;
    S98Image image{song.bytes, int32_t(song.bytes.size())};
    const int32_t found = SearchLoopCandidates(U16(dir / "song.s98"), image, {table, 8}, 5, 6, lines);
    // The failed candidate uses up its number: the count is 4 with three lines logged, and the
    // file after the gap is 0003, not 0002.
    EXPECT_EQ(found, 4);
    EXPECT_EQ(lines.lines, (std::vector<std::string>{
                               "ループ候補位置を発見しました。song.s98.0000.s98ファイルとして出力します",
                               "ループ候補位置を発見しました。song.s98.0001.s98ファイルとして出力します",
                               "ループ候補位置を発見しました。song.s98.0003.s98ファイルとして出力します"}));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"song.s98.0000.s98", "song.s98.0001.s98", "song.s98.0002.s98",
                                                     "song.s98.0003.s98"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "song.s98.0002.s98"));
}

TEST(SearchLoopCandidates, ASecondSearchOverwritesTheFirst) {
    TempDir dir;
    Song song = MakeSong(S98Builder::Version1());
    // Longer than the candidate, so writing over it without cutting it short would leave 0xAA
    // bytes at the end.
    WriteBytes(dir / "song.s98.0000.s98", std::vector<uint8_t>(5000, 0xAA));
    for (int run = 0; run < 2; ++run) {
        std::vector<uint8_t> image = song.bytes;
        S98Image s98{image, int32_t(image.size())};
        CollectedLines lines;
        ASSERT_EQ(SearchLoopCandidates(U16(dir / "song.s98"), s98, {song.table, int32_t(song.table.size())}, 6, 8, lines), 2);
    }
    EXPECT_EQ(ReadBytes(dir / "song.s98.0000.s98"),
              ExpectedCandidate(song.bytes, song.table[6].offset, song.table[0].offset, -1, song.bytes.size()));
}

TEST(SearchLoopCandidates, TheTenThousandAndFirstCandidateHasFiveDigits) {
    TempDir dir;
    Song song = MakeSong(S98Builder::Version1());
    // Entries that all point at the first write, so each candidate is a few dozen bytes.
    std::vector<PitchEvent> table(10004, song.table[0]);
    CollectedLines lines;
    S98Image image{song.bytes, int32_t(song.bytes.size())};
    // N = 1 tries the positions below 10002 - 1 = 10001, so 0 to 10000, and all of them match.
    EXPECT_EQ(SearchLoopCandidates(U16(dir / "song.s98"), image, {table, 10004}, 10002, 10003, lines), 10001);
    ASSERT_EQ(lines.lines.size(), 10001u);
    // Four digits are a minimum width, not a limit: 9999 is followed by 10000.
    EXPECT_EQ(lines.lines[9999], "ループ候補位置を発見しました。song.s98.9999.s98ファイルとして出力します");
    EXPECT_EQ(lines.lines[10000], "ループ候補位置を発見しました。song.s98.10000.s98ファイルとして出力します");
    EXPECT_TRUE(std::filesystem::exists(dir / "song.s98.10000.s98"));
}

}  // namespace
}  // namespace vemto
