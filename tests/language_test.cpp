// The language of every text: which one the environment chooses, every kind of
// line in English, the Japanese lines unchanged, and outputs that are the same
// bytes in either language.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/vemto_command.h"
#include "window/job_words.h"
#include "window/language.h"
#include "engine/support/text.h"
#include "tests/support/language_guard.h"
#include "tests/support/loop_log.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"

namespace vemto {
namespace {

using testing::LanguageGuard;
using testing::ReadBytes;
using testing::S98Builder;
using testing::TempDir;
using testing::WriteBytes;

using Environment = std::map<std::string, std::string>;

// Stands in for the real environment, so the tests neither read nor change the process's
// variables. The map is captured by copy because the returned function may outlive the argument. A
// variable that is not set gives nullopt, while one set to nothing gives an empty string; the
// tables below use both.
EnvironmentLookup LookupIn(const Environment& environment) {
    return [environment](std::string_view name) -> std::optional<std::string> {
        const auto it = environment.find(std::string(name));
        if (it == environment.end()) return std::nullopt;
        return it->second;
    };
}

// The rows pin this order: VEMTO_LANG if it names a known language, then the entries of LANGUAGE,
// then the locale, taken from LC_ALL before LC_MESSAGES before LANG. A locale of C or POSIX, or
// none, means Japanese, and any other language than Japanese means English.
TEST(LanguageFromEnvironment, TheLocaleVariablesInTheirOrder) {
    struct Case {
        Environment environment;
        Language language;
    };
    const Language ja = Language::Japanese;
    const Language en = Language::English;
    // Two rows traced: LANG=ja_JP.UTF-8 with LANGUAGE=de_DE:fr:en_GB passes over German and
    // French, which have no catalog, and stops at English. LANG=en_US.UTF-8 with LC_ALL=C gives
    // Japanese, because LC_ALL hides LANG and C names no language.
    const Case cases[] = {
        {{}, ja},
        {{{"LANG", "C"}}, ja},
        {{{"LANG", "POSIX"}}, ja},
        {{{"LANG", "C.UTF-8"}}, ja},
        {{{"LANG", ""}}, ja},
        {{{"LANG", "ja_JP.UTF-8"}}, ja},
        {{{"LANG", "ja_JP.eucJP"}}, ja},
        {{{"LANG", "en_US.UTF-8"}}, en},
        {{{"LANG", "de_DE.UTF-8"}}, en},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}, en},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, ja},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, en},
        {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "C"}}, ja},
        {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "en_US:ja"}}, en},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja:en"}}, ja},
        {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", ""}}, ja},
        // LANGUAGE is read only where the messages locale has a language.
        {{{"LANGUAGE", "en_US:en"}, {"LC_ALL", "C"}}, ja},
        {{{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}}, ja},
        {{{"LANGUAGE", "en"}, {"LC_MESSAGES", "POSIX"}, {"LANG", "ja_JP.UTF-8"}}, ja},
        {{{"LANGUAGE", "en"}}, ja},  // no locale set: C
        {{{"LANGUAGE", "en"}, {"LC_ALL", ""}, {"LANG", "C"}}, ja},
        // Its entries in order; the first with a catalog wins.
        {{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "fr:ja"}}, ja},
        {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "de_DE:fr:en_GB"}}, en},
        {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "::en"}}, en},
        // No entry has a catalog: the locale's language decides.
        {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "fr:de"}}, ja},
        {{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "fr"}}, en},
        {{{"LC_ALL", "C"}, {"VEMTO_LANG", "en"}, {"LANGUAGE", "ja"}}, en},
        {{{"LANG", "ja_JP.UTF-8"}, {"VEMTO_LANG", "en"}}, en},
        {{{"LANG", "en_US.UTF-8"}, {"VEMTO_LANG", "ja"}}, ja},
        {{{"LANG", "C"}, {"VEMTO_LANG", "en"}}, en},
        {{{"LANG", "en_US.UTF-8"}, {"VEMTO_LANG", "xx"}}, en},  // names no language: the locale decides
    };
    for (const Case& c : cases) {
        std::string described;
        // Spells out the variables of the row, as the table has no names for its cases and a
        // failure would otherwise not say which one it was.
        for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
        EXPECT_EQ(LanguageFromEnvironment(LookupIn(c.environment)), c.language) << described;
    }
}

TEST(LanguageFromUiLanguage, JapaneseOrEnglishForEveryOther) {
    struct Case {
        uint16_t langId;
        Environment environment;
        Language language;
    };
    // The low ten bits of a Windows language id are the primary language and the rest the region:
    // 0x0409 and 0x0809 both leave 0x09, English, and 0x0411 leaves 0x11, Japanese. Languages with
    // no texts of their own get English, and VEMTO_LANG overrides the id in both directions.
    const Case cases[] = {
        {0x0411, {}, Language::Japanese},                      // ja-JP
        {0x0409, {}, Language::English},                       // en-US
        {0x0809, {}, Language::English},                       // en-GB
        {0x0407, {}, Language::English},                       // de-DE
        {0x0804, {}, Language::English},                       // zh-CN
        {0x0411, {{"VEMTO_LANG", "en"}}, Language::English},
        {0x0409, {{"VEMTO_LANG", "ja"}}, Language::Japanese},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageFromUiLanguage(c.langId, LookupIn(c.environment)), c.language) << c.langId;
}

TEST(Format, PutsEachValueWhereItsNumberStands) {
    // The numbers count from 1, so %2 takes the second value. A translation can therefore change
    // the order of the values without any change to the caller.
    EXPECT_EQ(ToUtf8(Format(u"%2 before %1", {u"a", u"b"})), "b before a");
    EXPECT_EQ(ToUtf8(Format(u"100% of %1", {u"%2"})), "100% of %2");  // values are not read again
    EXPECT_EQ(ToUtf8(Format(u"%3 %", {u"a"})), "%3 %");                // a number with no value stays
}

// Every message of the list has an English text in the catalog with the same
// values, the Japanese texts are the ids themselves, and the catalog holds no
// message that the list does not.
TEST(Catalog, EveryMessageOfTheListHasAnEnglishTextWithItsValues) {
    // The catalog is read from the bytes built into the program, so the test covers what users get
    // and not a file on disk.
    const auto catalog = ReadMoCatalog(EnglishCatalogBytes());
    // An unreadable catalog also comes back empty. Stopping here gives one clear failure instead
    // of one for each message.
    ASSERT_FALSE(catalog.empty());
    // A copy to cross off: a message that is found is erased, and what remains after the loop is
    // in the catalog but not in the list.
    std::map<std::u16string, std::u16string> english(catalog.begin(), catalog.end());
    for (size_t i = 0; i < kMessageIds.size(); ++i) {
        // A message's number is its index in both kMessageIds and kMessageNames, so the two lists
        // must stay in the same order.
        const Message message = Message(i);
        const std::u16string id(MessageId(message));
        const std::string name(kMessageNames[i]);
        // Relies on Japanese being shown at this point, where a text is its own id. The guard
        // further down switches to English, so it has to end with each pass of the loop, or the
        // next message would be checked in the wrong language.
        EXPECT_EQ(Tr(message), id) << name;
        const auto found = english.find(id);
        if (found == english.end() || found->second.empty()) {
            ADD_FAILURE() << name << " has no English text in po/en.po: " << ToUtf8(id);
            continue;
        }
        for (char16_t n = u'1'; n <= u'9'; ++n) {
            // The braces matter: they build the two characters '%' and n. With parentheses the
            // same arguments would mean a count and a character, 37 copies of the digit.
            const std::u16string placeholder{u'%', n};
            // Compares whether the placeholder occurs, not where or how often. "%1 of %2" may
            // become "%2: %1", but a text that drops %2 or adds a %3 fails.
            EXPECT_EQ(id.find(placeholder) != std::u16string::npos,
                      found->second.find(placeholder) != std::u16string::npos)
                << name << " " << ToUtf8(placeholder) << ": " << ToUtf8(found->second);
        }
        LanguageGuard englishShown(Language::English);
        EXPECT_EQ(Tr(message), found->second) << name;
        // Comes last because erasing ends the life of the iterator, and the check above still
        // reads through it.
        english.erase(found);
    }
    for (const auto& [id, text] : english) ADD_FAILURE() << "po/en.po holds a message the code has not: " << ToUtf8(id);
}

// A compiled catalog (.mo) built in the test: header, then the two string
// tables and the strings. Offsets and lengths can be set to anything.
struct MoFile {
    std::vector<uint8_t> bytes;

    // Writes the value with its lowest byte first, so 0x950412DE becomes DE 12 04 95. The bytes
    // grow as needed and new ones are zero, so fields can be set in any order and those left out,
    // such as the two at 20 and 24, read as 0.
    void Put32(size_t at, uint32_t value) {
        if (bytes.size() < at + 4) bytes.resize(at + 4);
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
    }

    // One message "a" -> "b" after the empty header entry.
    static MoFile Good() {
        // The layout adds up: a 28-byte header, two originals of 8 bytes from 28 to 44, two
        // translations from 44 to 60, then the strings. A table entry is a length followed by an
        // offset.
        MoFile mo;
        mo.Put32(0, 0x950412DE);
        mo.Put32(4, 0);
        mo.Put32(8, 2);    // count
        mo.Put32(12, 28);  // originals
        mo.Put32(16, 44);  // translations
        mo.Put32(28, 0), mo.Put32(32, 60);  // "" at 60
        mo.Put32(36, 1), mo.Put32(40, 61);  // "a" at 61
        mo.Put32(44, 0), mo.Put32(48, 60);
        mo.Put32(52, 1), mo.Put32(56, 62);  // "b" at 62
        // Makes room for the strings at 60 to 63. The 'a' at 61 runs straight into the 'b' at 62
        // with no zero between them, so it reads as "a" only if the reader goes by the length in
        // the table.
        mo.bytes.resize(64);
        mo.bytes[61] = 'a';
        mo.bytes[62] = 'b';
        return mo;
    }
};

TEST(ReadMoCatalog, TruncatedAndHostileCatalogsGiveNoMessages) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each one
        // does its damage to the file it is handed.
        void (*spoil)(MoFile&);
        bool read;
    };
    // Sums of 32 bits that would slip past a careless check: a count of 2^32 - 1 gives 28 + count
    // * 8 = 20, and a string at 61 with length 0xFFFFFFFF ends at 60. The plain cases miss by
    // little: three translations would end at 44 + 24 = 68, and a one-byte string at 64 at 65,
    // both past the 64 bytes there are.
    const Case cases[] = {
        {"whole", [](MoFile&) {}, true},
        {"empty", [](MoFile& mo) { mo.bytes.clear(); }, false},
        {"header cut short", [](MoFile& mo) { mo.bytes.resize(18); }, false},
        {"tables cut short", [](MoFile& mo) { mo.bytes.resize(50); }, false},
        {"last string cut short", [](MoFile& mo) { mo.bytes.resize(62); }, false},
        {"big-endian magic", [](MoFile& mo) { mo.Put32(0, 0xDE120495); }, false},
        {"count past the tables", [](MoFile& mo) { mo.Put32(8, 3); }, false},
        {"count of 2^32 - 1", [](MoFile& mo) { mo.Put32(8, 0xFFFFFFFF); }, false},
        // table + index * 8 wraps below the size in 32 bits: 0xFFFFFFF8 + 8 = 0.
        {"table offset that wraps", [](MoFile& mo) { mo.Put32(12, 0xFFFFFFF8); }, false},
        {"translations that wrap", [](MoFile& mo) { mo.Put32(16, 0xFFFFFFFC); }, false},
        {"string offset past the end", [](MoFile& mo) { mo.Put32(40, 64); }, false},
        {"string length that wraps", [](MoFile& mo) { mo.Put32(36, 0xFFFFFFFF); }, false},
        {"string offset + length that wraps", [](MoFile& mo) { mo.Put32(36, 2), mo.Put32(40, 0xFFFFFFFF); }, false},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so the damage of one never reaches the next.
        MoFile mo = MoFile::Good();
        c.spoil(mo);
        const auto catalog = ReadMoCatalog(mo.bytes);
        if (!c.read) {
            EXPECT_TRUE(catalog.empty()) << c.what;
            continue;
        }
        // Two entries go in and one message comes out: the empty original is the catalog's header,
        // not a text to show.
        ASSERT_EQ(catalog.size(), 1u) << c.what;
        EXPECT_EQ(catalog[0].first, u"a");
        EXPECT_EQ(catalog[0].second, u"b");
    }
}

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the command inside the test process with its two streams caught apart. That is why the
// language set by a guard in the test applies to the run.
Outcome Vemto(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunVemto(args, out, err);
    return {status, out.str(), err.str()};
}

// One case of each kind of line, in English; the same run in Japanese gives
// today's lines, which the other suites pin.
TEST(EnglishLines, EveryKindOfLine) {
    TempDir dir;
    WriteBytes(dir / "song.s98", testing::TwoPassSong());
    WriteBytes(dir / "flat.s98", S98Builder::Version1().Write(0, 0xA0, 1).Wait(100).End().Bytes());
    // The unknown byte 0x1A stands between two writes, so its line must appear and the job must
    // still go on to its own result.
    WriteBytes(dir / "odd.s98", S98Builder::Version1().Write(0, 0xA0, 1).Raw({0x1A}).Write(0, 0xA0, 2).Tick().Write(0, 0xA0, 3).End().Bytes());
    WriteBytes(dir / "lower.s98", {'s', '9', '8', '1'});
    WriteBytes(dir / "v2.s98", {'S', '9', '8', '2'});
    WriteBytes(dir / "opm.s98", S98Builder::Version3({5}).End().Bytes());
    // The first ten bytes are a complete gzip header and the three after them no complete
    // compressed data, so the file is taken for gzip and then fails while unpacking.
    WriteBytes(dir / "fake.vgz", {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 1, 2, 3});
    const auto path = [&](const char* name) { return (dir / name).string(); };
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    // The whole output is compared, so the order of the lines counts as well as their words.
    // Titles and messages give the file's name without its folder, which keeps the expected text
    // free of the temporary path.
    const Case cases[] = {
        {{"-s", "15", "-l", "2", "-v", path("song.s98")},
         "song.s98\n"
         "Loop candidate found; writing it as song.s98.0000.s98\n"
         "Loop start 0:03.009, body 0:12.037, match 11.315 s\n"
         "Longest match: song.s98.0000.s98\n"
         "-> Loop point candidates found: 1\n", ""},
        {{"-s", "1", path("odd.s98")}, "odd.s98\nUnknown command 1a\n-> The search times for the loop point are wrong\n", ""},
        {{"-s", "3", "-l", "9", path("song.s98")}, "song.s98\n-> No loop point candidate found\n", ""},
        {{"-s", "0", path("song.s98")}, "song.s98\n-> The search position must be given\n", ""},
        {{"-s", "1", "-c", "9", path("song.s98")}, "song.s98\n-> Wrong channel: 9\n", ""},
        {{"-l", "2", path("song.s98")}, "song.s98\n-> 0\n", ""},
        {{"-s", "1", path("missing.s98"), path("lower.s98"), path("v2.s98"), path("opm.s98")},
         "missing.s98\n-> Cannot open the file: missing.s98\n"
         "lower.s98\n-> Not an S98 file\n"
         "v2.s98\n-> Unsupported version\n"
         "opm.s98\n-> Give an S98 file of an OPNA, OPN or PSG\n", ""},
        {{"-a", path("song.s98"), path("flat.s98"), path("fake.vgz")},
         "song.s98\n"
         "Loop found: start 0:02.287, end 0:14.324, body 0:12.037; writing it as song.s98.loop.s98\n"
         "-> Looping file written\n"
         "flat.s98\n"
         "Nothing repeats for a body of 1 s or more\n"
         "-> No loop found\n"
         "fake.vgz\n"
         "-> The compressed data is broken\n", ""},
        {{"-a", "-v", path("song.s98"), path("flat.s98")},
         "song.s98\n"
         "Loop found: start 0:02.287, end 0:14.324, body 0:12.037; writing it as song.s98.loop.s98\n"
         "Choice: The writes repeat byte for byte: every write in place, a ripper's seam\n"
         "Accepted, compared by the writes' bytes: A whole body repeated\n"
         "-> Looping file written\n"
         "flat.s98\n"
         "Nothing repeats for a body of 1 s or more\n"
         "Choice: The bytes give no loop; the notes were searched\n"
         "Compared by what the chips play: Nothing repeats for a body of 1 s or more\n"
         "-> No loop found\n", ""},
        {{path("song.s98")}, "", "Select at least one option\n"},
    };
    // Covers the whole loop and is undone at the end of the test, so tests that run afterwards see
    // the language they expect.
    LanguageGuard english(Language::English);
    for (const Case& c : cases) {
        const Outcome run = Vemto(c.args);
        EXPECT_EQ(run.out, c.out) << c.args[0];
        EXPECT_EQ(run.err, c.err) << c.args[0];
    }
}

// The reasons of a loop moved and of a candidate refused, in both languages.
TEST(WhyLines, TheMovesAndTheRefusedInEitherLanguage) {
    // Filled in by hand, so the wording of a move and a refusal is checked without needing a song
    // that leads to both.
    LoopWhy why;
    why.foundBy = Hearing::Bytes;
    why.rule = LoopRule::WholeBody;
    // Times are in milliseconds: the start goes from 13300 to 1000 and the end from 43300 to
    // 31000. Both move by 12300, so the body stays 30000, and the line shows them as 0:13.300 to
    // 0:01.000 and 0:43.300 to 0:31.000.
    why.moves.push_back({LoopRule::NotesRepeatEarlier, 13300, 1000, 43300, 31000});
    // A start of 61000 ms passes the minute and is shown as 1:01.000; the second number is the
    // length of the body, not its end.
    why.refused.push_back({LoopRule::ByteLoopAfterTheMusic, Hearing::Bytes, 61000, 30000});
    struct Case {
        Language language;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {Language::English,
         {"Choice: The writes repeat byte for byte: every write in place, a ripper's seam",
          "Accepted, compared by the writes' bytes: A whole body repeated",
          "The notes repeat more than 1 s earlier: the start moved back (start 0:13.300 to 0:01.000, end 0:43.300 "
          "to 0:31.000)",
          "Refused: from 1:01.000, body 0:30.000, compared by the writes' bytes: The bytes' loop starts where the "
          "chips no longer sound"}},
        {Language::Japanese,
         {"選択:書き込みのバイト列が一致するところ(リッパーのつなぎ目)を採りました",
          "書き込みのバイト列で比べて採用:1周以上繰り返しています",
          "音は1秒以上早くから繰り返しているので、開始を前に移しました(開始0:13.300→0:01.000、終了0:43.300→0:31.000)",
          "退けた候補:1:01.000から、ループ長0:30.000、書き込みのバイト列で比較:バイト列のループは音が鳴り終わったあとに始まります"}},
    };
    for (const Case& c : cases) {
        LanguageGuard guard(c.language);
        std::vector<std::string> lines;
        for (const std::u16string& line : WhyLines(why)) lines.push_back(ToUtf8(line));
        EXPECT_EQ(lines, c.lines);
    }
}

// File names, exit codes and the bytes of every output are the same in either language.
TEST(EnglishLines, OutputsAreTheSameBytesInEitherLanguage) {
    // Results are kept outside the loop, one entry for each language, because the folder is gone
    // once its pass ends.
    std::vector<std::vector<std::string>> names;
    std::vector<std::vector<std::vector<uint8_t>>> contents;
    std::vector<int> statuses;
    for (const Language language : {Language::Japanese, Language::English}) {
        LanguageGuard guard(language);
        // A folder for each language, so the second run does not find the files of the first and
        // neither can hide a missing output of the other.
        TempDir dir;
        WriteBytes(dir / "song.s98", testing::TwoPassSong());
        WriteBytes(dir / "other.s98", testing::TwoPassSong());
        statuses.push_back(Vemto({"-s", "15", "-l", "2", "-o", (dir / "song.s98").string()}).status);
        // The missing file makes this run exit with 1 and shows that a failure, too, gives the
        // same code in both languages.
        statuses.push_back(Vemto({"-a", "-o", (dir / "other.s98").string(), (dir / "none.s98").string()}).status);
        names.push_back(dir.Names());
        contents.emplace_back();
        // Names() lists the inputs as well as the outputs, so the comparison below also shows that
        // both runs left the songs alike.
        for (const std::string& name : dir.Names()) contents.back().push_back(ReadBytes(dir / name));
    }
    EXPECT_EQ(names[0], names[1]);
    EXPECT_EQ(contents[0], contents[1]);
    // In the order the runs were made: search then automatic in Japanese, and the same pair in
    // English.
    EXPECT_EQ(statuses, (std::vector<int>{0, 1, 0, 1}));
}

}  // namespace
}  // namespace vemto
