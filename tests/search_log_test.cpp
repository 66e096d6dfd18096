/*
 * Checks the text log of the pitch table, from single lines made by AppendLogLine to whole files
 * made by WriteSearchLog. The file tests call the writer on a table in a TempDir and read back the
 * log, which takes the source path plus ".log". The locale test changes process-wide state and
 * puts it back at its end.
 */
#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/logs/search_log.h"
#include "tests/support/test_support.h"

namespace vemto {
namespace {

using testing::ReadText;
using testing::TempDir;
using testing::U16;
using testing::WriteBytes;

TEST(SearchLog, EntryLinesHaveTheirExactWidths) {
    struct Case {
        // The event starts with the offset and then the time, but the line prints the time first.
        // Bytes are signed, hence the int8_t casts that braces require above 0x7F, yet they print
        // as two hex digits: 0xA4 gives "a4", not "ffffffa4".
        PitchEvent event;
        std::string line;
    };
    const Case cases[] = {
        {{0x2F1, 1234, 0x00, int8_t(0xA4), 0x22}, "    1234:     2f1:00,a4,22\r\n"},
        {{0x20, 0, 0x01, 0x00, int8_t(0xFF)}, "       0:      20:01,00,ff\r\n"},
        // Widths are minimums: long values shift the rest of the line.
        {{0x7FFFFFFF, 123456789, 0x00, 0x06, 0x05}, "123456789:7fffffff:00,06,05\r\n"},
        // timeMs prints as a signed number.
        {{0xFFFFFFFF, 0x80000000u, 0x00, 0x06, 0x05}, "-2147483648:ffffffff:00,06,05\r\n"},
        {{0x10, 0xFFFFFFFFu, int8_t(0x80), int8_t(0x81), int8_t(0xFE)}, "      -1:      10:80,81,fe\r\n"},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendLogLine(out, c.event);
        EXPECT_EQ(out, c.line);
    }
}

TEST(SearchLog, WritesEveryEntryAfterItsTwoHeadingLines) {
    TempDir dir;
    const std::vector<PitchEvent> table = {{0x22, 20, 0x00, int8_t(0xA4), 0x22}, {0x25, 20, 0x00, int8_t(0xA0), 0x69}};
    // Much longer than the new log, so a missing truncation would leave a tail of x.
    WriteBytes(dir / "song.s98.log", std::vector<uint8_t>(10000, 'x'));  // an earlier log is overwritten
    WriteSearchLog(true, U16(dir / "song.s98"), table, 2);
    EXPECT_EQ(ReadText(dir / "song.s98.log"),
              "Source file : song.s98\r\n"
              "time(ms): offset :data\r\n"
              "      20:      22:00,a4,22\r\n"
              "      20:      25:00,a0,69\r\n");
}

TEST(SearchLog, FlagOffWritesNothingAndLeavesAnEarlierLog) {
    TempDir dir;
    const std::vector<PitchEvent> table = {{0x22, 20, 0, 1, 2}, {0x25, 30, 0, 1, 2}};
    WriteSearchLog(false, U16(dir / "song.s98"), table, 2);
    EXPECT_TRUE(dir.Names().empty());
    WriteBytes(dir / "song.s98.log", {'o', 'l', 'd'});
    WriteSearchLog(false, U16(dir / "song.s98"), table, 2);
    EXPECT_EQ(ReadText(dir / "song.s98.log"), "old");
}

TEST(SearchLog, ALongTableIsWrittenWhole) {
    TempDir dir;
    std::vector<PitchEvent> table;
    std::string expected = "Source file : long.s98\r\ntime(ms): offset :data\r\n";
    // AppendLogLine builds the expected text too, so this test is about length, not format: 20000
    // lines of 28 bytes make 560000 bytes after the headings. The last byte keeps the low eight
    // bits of i, so 300 becomes 2c.
    for (uint32_t i = 0; i < 20000; ++i) {
        table.push_back({0x20 + 3 * i, i * 10, 0, int8_t(0xA0), int8_t(i)});
        AppendLogLine(expected, table.back());
    }
    WriteSearchLog(true, U16(dir / "long.s98"), table, int32_t(table.size()));
    EXPECT_EQ(ReadText(dir / "long.s98.log"), expected);
}

#ifndef _WIN32
TEST(SearchLog, FileNameLineUsesTheLocaleCharset) {
    // Copied into a string because later setlocale calls may overwrite the returned buffer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    TempDir dir;
    const std::vector<PitchEvent> table = {{0x22, 20, 0, 1, 2}, {0x25, 30, 0, 1, 2}};
    std::setlocale(LC_ALL, "C");
    WriteSearchLog(true, U16(dir / "曲.s98"), table, 2);
    // The character becomes a single question mark, not one for each of its three UTF-8 bytes. The
    // 22 characters reach the "t" of the next heading line.
    EXPECT_EQ(ReadText(dir / "曲.s98.log").substr(0, 22), "Source file : ?.s98\r\nt");
    // Null means the system lacks this locale, and that half is skipped.
    if (std::setlocale(LC_ALL, "C.UTF-8") != nullptr) {
        WriteSearchLog(true, U16(dir / "曲.s98"), table, 2);
        EXPECT_EQ(ReadText(dir / "曲.s98.log").substr(0, 23), "Source file : 曲.s98\r\n");
    }
    std::setlocale(LC_ALL, saved.c_str());
}
#endif

TEST(SearchLog, ALogThatCannotBeCreatedIsNotReported) {
    TempDir dir;
    // A folder holding the log's name makes it impossible to create the file there.
    std::filesystem::create_directory(dir / "song.s98.log");
    const std::vector<PitchEvent> table = {{0x22, 20, 0, 1, 2}, {0x25, 30, 0, 1, 2}};
    WriteSearchLog(true, U16(dir / "song.s98"), table, 2);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "song.s98.log"));
    // Nothing else may be left behind either, such as a log under another name.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"song.s98.log"});
}

}  // namespace
}  // namespace vemto
