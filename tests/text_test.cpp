/*
 * Pins the text helpers that turn paths, numbers and bytes into UTF-16 and back. Byte strings go
 * through the UTF-8 conversions in both directions, so input that is not valid UTF-8 must survive
 * as well. The narrow-charset tests depend on the process locale, so they set it themselves under
 * a guard that puts the old one back, whatever order the tests run in.
 */
#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "engine/support/text.h"

namespace vemto {
namespace {

TEST(FileNamePart, TakesTheTextAfterTheLastSlash) {
    struct Case {
        std::u16string path;
        std::u16string name;
    };
    const Case cases[] = {
        {u"song.s98", u"song.s98"},
        {u"/music/op/song.s98", u"song.s98"},
        {u"rel/dir/曲.s98", u"曲.s98"},
        {u"dir/", u""},
        {u"", u""},
#ifdef _WIN32
        // Windows paths end their folders and drives with '\\', '/' or ':'.
        {u"C:\\music\\song.s98", u"song.s98"},
        {u"C:song.s98", u"song.s98"},
        {u"a\\b:c.s98", u"c.s98"},
#else
        // On POSIX a backslash and a colon are ordinary name characters.
        {u"a\\b:c.s98", u"a\\b:c.s98"},
#endif
    };
    for (const Case& c : cases) EXPECT_EQ(FileNamePart(c.path), c.name) << ToUtf8(c.path);
}

// The second argument is a minimum width filled with zeros, not a limit: 42 at width 4 gives 0042,
// and 10000 keeps its five digits.
TEST(DecimalText, FormatsLikePrintfD) {
    EXPECT_EQ(DecimalText(0), u"0");
    EXPECT_EQ(DecimalText(3), u"3");
    EXPECT_EQ(DecimalText(-1000), u"-1000");
    // INT64_MIN has no positive counterpart in int64_t, so formatting by negating first would
    // overflow here.
    EXPECT_EQ(DecimalText(INT64_MIN), u"-9223372036854775808");
    EXPECT_EQ(DecimalText(0, 4), u"0000");
    EXPECT_EQ(DecimalText(42, 4), u"0042");
    EXPECT_EQ(DecimalText(9999, 4), u"9999");
    EXPECT_EQ(DecimalText(10000, 4), u"10000");
}

TEST(HexByteText, IsTwoLowercaseDigits) {
    EXPECT_EQ(HexByteText(0x1A), u"1a");
    EXPECT_EQ(HexByteText(0x00), u"00");
    EXPECT_EQ(HexByteText(0xFF), u"ff");
}

TEST(Utf8, RoundTripsEveryByteString) {
    const std::string cases[] = {
        "plain.s98",
        "\xE6\x9B\xB2.s98",          // 曲.s98
        "\xF0\x9F\x8E\xB5",          // a character outside the BMP
        "bad\xFF\xFE name",          // bytes that are no UTF-8
        "\xC0\xAF",                  // overlong '/'
        "\xED\xA0\x80",              // an encoded surrogate
        "cut \xE6\x9B",              // a sequence cut short
    };
    for (const std::string& bytes : cases) EXPECT_EQ(ToUtf8(FromUtf8(bytes)), bytes);
    EXPECT_EQ(FromUtf8("\xE6\x9B\xB2"), u"曲");
    EXPECT_EQ(FromUtf8("\xF0\x9F\x8E\xB5"), u"\U0001F3B5");
    // A byte that decodes to nothing becomes the lone surrogate 0xDC00 plus its value, so 0xFF is
    // 0xDCFF. That is what lets ToUtf8 restore it.
    EXPECT_EQ(FromUtf8("a\xFF"), std::u16string(u"a\xDCFF"));
}

TEST(Utf8, LoneSurrogatesThatNoByteStandsFor) {
    EXPECT_EQ(ToUtf8(std::u16string(u"\xD800x")), "\xEF\xBF\xBDx");
}

#ifndef _WIN32
// Restores the process locale when a test changed it.
class LocaleGuard {
public:
    // A null locale only queries. The name is copied because a later setlocale call may overwrite
    // the string returned here.
    LocaleGuard() : saved_(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

TEST(ToNarrowCharset, CLocaleTurnsEachNonAsciiCharacterIntoOneQuestionMark) {
    LocaleGuard guard;
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    EXPECT_EQ(ToNarrowCharset(u"song.s98"), "song.s98");
    EXPECT_EQ(ToNarrowCharset(u"曲の名前.s98"), "????.s98");
    // Two UTF-16 units, but one character and so one question mark.
    EXPECT_EQ(ToNarrowCharset(u"\U0001F3B5.s98"), "?.s98");
    EXPECT_EQ(ToNarrowCharset(std::u16string(u"\xDC80.s98")), "?.s98");
}

TEST(ToNarrowCharset, Utf8LocaleKeepsTheCharacters) {
    LocaleGuard guard;
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_EQ(ToNarrowCharset(u"曲.s98"), "\xE6\x9B\xB2.s98");
    EXPECT_EQ(ToNarrowCharset(u"\U0001F3B5"), "\xF0\x9F\x8E\xB5");
}
#else
TEST(ToNarrowCharset, AnsiCodePageKeepsAscii) { EXPECT_EQ(ToNarrowCharset(u"song.s98"), "song.s98"); }
#endif

}  // namespace
}  // namespace vemto
