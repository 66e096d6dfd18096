/*
 * Tests the form's decisions without a real window: how options are read, which job a drop runs,
 * which files count as logs and how the controls' states are saved and restored. The drop tests
 * fill a FakeWindow with ticks and field texts, pass it with paths to OnDropFiles or
 * ProcessDroppedFile, then compare the lines and events it recorded and the files left in a
 * temporary directory. Order is part of what they check: messages are processed before a file is
 * handled, and options are read afresh for the next one. The remaining tests are mostly tables of
 * cases over functions that need no window.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/chip_log.h"
#include "tests/support/gzip.h"
#include "tests/support/loop_log.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"
#include "window/form_layout.h"
#include "window/main_window_logic.h"

namespace vemto {
namespace {

using testing::RepeatingSong;
using testing::S98Builder;
using testing::TempDir;
using testing::U16;
using testing::WriteBytes;

// A window of plain data that records what the logic does with it.
class FakeWindow final : public WindowControls {
public:
    // A box the test did not mention counts as unticked, so a test lists just the boxes it cares
    // about.
    bool IsTicked(OptionBox box) const override { return ticked.count(box) != 0 && ticked.at(box); }
    // Notes the read before answering, so a test can prove that a field was left alone. An unset
    // field reads as empty text.
    std::u16string FieldText(OptionField field) const override {
        fieldsRead.push_back(field);
        return fields.count(field) != 0 ? fields.at(field) : u"";
    }
    // The text goes to lines, while events gets a bare "line"; together they show what was written
    // and where it fell among the other calls.
    void Append(std::u16string_view line) override {
        lines.push_back(ToUtf8(line));
        events.push_back("line");
    }
    // Text and caption are joined as "text / caption", so one comparison covers both.
    void ShowRefusal(std::u16string_view text, std::u16string_view caption) override {
        std::string shown = ToUtf8(text);
        shown.append(" / ").append(ToUtf8(caption));
        refusals.push_back(shown);
        events.push_back("refusal");
    }
    // The event is recorded before the hook runs, so whatever the hook causes comes later in
    // events. The hook may start another drop on this same window.
    void ProcessPendingMessages() override {
        events.push_back("process");
        if (onProcessMessages) onProcessMessages();
    }
    // False unless a test sets it, so the directory listings of the other drop tests hold no
    // picture.
    bool WritesPictureFiles() const override { return pictures; }

    bool pictures = false;
    std::map<OptionBox, bool> ticked;
    std::map<OptionField, std::u16string> fields;
    std::vector<std::string> lines, refusals, events;
    // Mutable because FieldText is const in the interface yet has to record the call.
    mutable std::vector<OptionField> fieldsRead;
    std::function<void()> onProcessMessages;
};

// The default of 77 is no row's proper value, so a row expecting 77 proves the fallback. Blanks, a
// decimal point, a full-width digit or trailing letters reject the whole text; no leading part is
// kept, so "3a" gives 77 and not 3.
TEST(ConvertFieldText, OptionalSignAndDigitsOrTheDefault) {
    struct Case {
        std::u16string text;
        int32_t value;
    };
    // The limits are those of int32_t: 2147483647 converts and 2147483648 falls back to the
    // default, as -2147483648 converts and -2147483649 does not.
    const Case cases[] = {
        {u"30", 30},          {u"+5", 5},           {u"-2", -2},        {u"0", 0},
        {u"00012", 12},       {u"-0", 0},           {u"", 77},          {u"-", 77},
        {u"+", 77},           {u" 1", 77},          {u"1 ", 77},        {u"1.5", 77},
        {u"abc", 77},         {u"3a", 77},          {u"0x10", 77},      {u"１", 77},
        {u"--1", 77},         {u"2147483647", 2147483647},              {u"2147483648", 77},
        {u"-2147483648", INT32_MIN},                {u"-2147483649", 77},
        {u"99999999999999999999999", 77},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertFieldText(c.text, 77), c.value) << ToUtf8(c.text);
}

// Puts either outcome into one string, so a table row needs one expected value. A start of 30 s
// with the defaults reads "30000 1000 ch255", and " log" follows when the log is wanted.
std::string Describe(const SettingsOrRefusal& read) {
    if (!read.settings) return "refused: " + ToUtf8(ResultText(*read.refusal));
    const SearchSettings& s = *read.settings;
    return std::to_string(s.startMs) + " " + std::to_string(s.windowMs) + " ch" + std::to_string(s.channel) +
           (s.writeLog ? " log" : "");
}

// Seconds become milliseconds, and an unticked box gives its default: start 0, length 1000,
// channel 255. That 255 stands for an unticked channel box and is refused when typed. A start of 0
// is refused when its box is ticked but accepted when it is not.
TEST(ReadSearchSettings, BoxesFieldsDefaultsAndRefusals) {
    struct Case {
        // The flags s, l, c and o are the Start, Length, Channel and Log boxes; es, el and ec are
        // the texts of the matching fields.
        const char* what;
        bool s, l, c, o;
        std::u16string es, el, ec;
        std::string expected;
    };
    // Also the answer to an empty or unreadable start, since such a text turns into 0, which a
    // ticked start may not be. An unreadable length becomes 1 second and an unreadable channel 0,
    // and both of those are accepted.
    const std::string startRefused = "refused: 検索位置は必ず指定してください";
    const std::string badTime = "refused: ループポイント検索時間設定が正しくありません";
    // The rows also fix which refusal wins: a start of 0 comes before a wrong channel, and a wrong
    // channel before a time that overflows. On overflow, 2147483 s gives 2147483000 ms, which fits
    // 32 bits, while 2147484 s gives 2147484000 ms, which does not.
    const Case cases[] = {
        {"as the window starts", true, false, false, false, u"0", u"1", u"0", startRefused},
        {"only the log box", false, false, false, true, u"0", u"1", u"0", "0 1000 ch255 log"},
        {"start 30", true, false, false, false, u"30", u"x", u"x", "30000 1000 ch255"},
        {"start letters", true, false, false, false, u"abc", u"1", u"0", startRefused},
        {"start empty", true, false, false, false, u"", u"1", u"0", startRefused},
        {"start -2", true, false, false, false, u"-2", u"1", u"0", "-2000 1000 ch255"},
        {"length letters", true, true, false, false, u"5", u"abc", u"0", "5000 1000 ch255"},
        {"length 0", true, true, false, false, u"5", u"0", u"0", "5000 0 ch255"},
        {"length -3", true, true, false, false, u"5", u"-3", u"0", "5000 -3000 ch255"},
        {"channel 8", true, false, true, false, u"5", u"1", u"8", "5000 1000 ch8"},
        {"channel 0", true, false, true, false, u"5", u"1", u"0", "5000 1000 ch0"},
        {"channel letters", true, false, true, false, u"5", u"1", u"ch", "5000 1000 ch0"},
        {"channel 9", true, false, true, false, u"5", u"1", u"9", "refused: チャンネルの指定が間違っています: 9"},
        {"channel 255", true, false, true, false, u"5", u"1", u"255", "refused: チャンネルの指定が間違っています: 255"},
        {"channel -1", true, false, true, false, u"5", u"1", u"-1", "refused: チャンネルの指定が間違っています: -1"},
        {"channel +09 as typed", true, false, true, false, u"5", u"1", u"+09", "refused: チャンネルの指定が間違っています: +09"},
        {"start and channel refused", true, false, true, false, u"0", u"1", u"9", startRefused},
        {"unticked fields are not read", false, false, false, true, u"zz", u"zz", u"99", "0 1000 ch255 log"},
        {"all boxes", true, true, true, true, u"12", u"3", u"4", "12000 3000 ch4 log"},
        // Seconds whose milliseconds overflow 32 bits.
        {"largest start", true, false, false, false, u"2147483", u"1", u"0", "2147483000 1000 ch255"},
        {"start overflows", true, false, false, false, u"2147484", u"1", u"0", badTime},
        {"negative start overflows", true, false, false, false, u"-2147484", u"1", u"0", badTime},
        {"length overflows, start unticked", false, true, false, false, u"0", u"3000000", u"0", badTime},
        {"channel refusal comes first", true, false, true, false, u"9999999", u"1", u"9",
         "refused: チャンネルの指定が間違っています: 9"},
    };
    for (const Case& c : cases) {
        FakeWindow window;
        // All four boxes and all three fields are set in each row, so a field under an unticked
        // box still holds a text that would show if it were read.
        window.ticked = {{OptionBox::Start, c.s}, {OptionBox::Length, c.l}, {OptionBox::Channel, c.c}, {OptionBox::Log, c.o}};
        window.fields = {{OptionField::Start, c.es}, {OptionField::Length, c.el}, {OptionField::Channel, c.ec}};
        EXPECT_EQ(Describe(ReadSearchSettings(window)), c.expected) << c.what;
        // Whatever the result, a field may be read only when its own box is ticked. Rows with odd
        // text under an unticked box rely on this.
        for (const OptionField field : window.fieldsRead) {
            const bool ticked = field == OptionField::Start ? c.s : field == OptionField::Length ? c.l : c.c;
            EXPECT_TRUE(ticked) << c.what << ": read an unticked field";
        }
    }
}

// With no box ticked the drop ends before the first file: one refusal, no name line and not even a
// round of pending messages. The start field does hold a 9, which shows that the ticks decide and
// not the texts.
TEST(OnDropFiles, NoTickedBoxRefusesTheWholeDropOnce) {
    TempDir dir;
    WriteBytes(dir / "a.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    FakeWindow window;
    window.fields = {{OptionField::Start, u"9"}};
    const DropReport report = OnDropFiles(window, DroppedPaths({U16(dir / "a.s98"), U16(dir / "b.s98")}));
    EXPECT_TRUE(report.refused);
    EXPECT_EQ(window.refusals, std::vector<std::string>{"オプションは最低一つ以上選択してください / エラー"});
    EXPECT_TRUE(window.lines.empty());
    // Comparing the whole list also proves that no "process" event took place.
    EXPECT_EQ(window.events, std::vector<std::string>{"refusal"});
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.s98"});
}

// Three paths with three fates: a.s98 is searched, missing.s98 was not written, and c.s98 holds
// bytes that are no log. A failure is reported in that file's own result line and the drop carries
// on with the next one.
TEST(OnDropFiles, EachFileGetsItsNameTheEngineLinesAndItsResult) {
    TempDir dir;
    WriteBytes(dir / "a.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    WriteBytes(dir / "c.s98", {'n', 'o', 'p', 'e'});
    FakeWindow window;
    window.ticked = {{OptionBox::Start, true}, {OptionBox::Length, true}};
    window.fields = {{OptionField::Start, u"9"}, {OptionField::Length, u"2"}};
    const DropReport report =
        OnDropFiles(window, DroppedPaths({U16(dir / "a.s98"), U16(dir / "missing.s98"), U16(dir / "c.s98")}));
    EXPECT_EQ(window.lines, (std::vector<std::string>{
                                "a.s98",
                                "ループ候補位置を発見しました。a.s98.0000.s98ファイルとして出力します",
                                "ループ候補位置を発見しました。a.s98.0001.s98ファイルとして出力します",
                                "ループ候補位置を発見しました。a.s98.0002.s98ファイルとして出力します",
                                "-> 3個所のループポイント候補が見つかりました",
                                "missing.s98",
                                "-> ファイルが開けませんでした:missing.s98",
                                "c.s98",
                                "-> s98ファイルではありません",
                            }));
    EXPECT_FALSE(report.refused);
    // Files counts the paths handled, searched those on which the search ran; the missing file and
    // the wrong format add to the first only.
    EXPECT_EQ(report.files, 3);
    EXPECT_EQ(report.searched, 1);
    // Pending messages run before each file, not during one.
    EXPECT_EQ(window.events[0], "process");
    EXPECT_EQ(window.events[6], "process");
    EXPECT_EQ(window.events[9], "process");
    EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "process"), 3);
}

// The first file meets a start of 0 and is refused, the second a start of 9 and is searched. A
// refused option therefore costs just the file at hand, not the rest of the drop, and nothing may
// be cached from one file to the next.
TEST(OnDropFiles, OptionsAreReadAnewForEachFile) {
    TempDir dir;
    WriteBytes(dir / "a.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    WriteBytes(dir / "b.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    FakeWindow window;
    window.ticked = {{OptionBox::Start, true}, {OptionBox::Length, true}};
    window.fields = {{OptionField::Start, u"0"}, {OptionField::Length, u"2"}};
    int processed = 0;
    // The user types a start while the first file is handled.
    window.onProcessMessages = [&] {
        // The second call comes after the first file is finished and before the second file's
        // options are read, so the new start counts for b.s98 alone.
        if (++processed == 2) window.fields[OptionField::Start] = std::u16string(1, u'9');
    };
    OnDropFiles(window, DroppedPaths({U16(dir / "a.s98"), U16(dir / "b.s98")}));
    EXPECT_EQ(window.lines[1], "-> 検索位置は必ず指定してください");
    EXPECT_EQ(window.lines.back(), "-> 3個所のループポイント候補が見つかりました");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.s98", "b.s98", "b.s98.0000.s98", "b.s98.0001.s98",
                                                     "b.s98.0002.s98"}));
}

// A drop can arrive from inside ProcessPendingMessages, which makes OnDropFiles run within itself.
// The inner drop must finish both of its files before the outer one goes on to first-2.s98.
TEST(OnDropFiles, ADropArrivingMeanwhileIsHandledWholeBeforeTheNextFile) {
    FakeWindow window;
    window.ticked = {{OptionBox::Log, true}};
    int processed = 0;
    window.onProcessMessages = [&] {
        // The count rises before the test. Call 1 precedes first-1 and call 2, before first-2,
        // starts the inner drop; that drop's own calls are 3 and 4 and return at once, so the
        // nesting stops at one level.
        if (++processed != 2) return;
        OnDropFiles(window, DroppedPaths({u"/x/second-1.s98", u"/x/second-2.s98"}));
    };
    OnDropFiles(window, DroppedPaths({u"/x/first-1.s98", u"/x/first-2.s98"}));
    // The test writes none of these paths, yet the expected result is "-> 0" and not a line about
    // a file that could not be opened: with no start ticked there is nothing to search for.
    EXPECT_EQ(window.lines, (std::vector<std::string>{"first-1.s98", "-> 0", "second-1.s98", "-> 0", "second-2.s98",
                                                      "-> 0", "first-2.s98", "-> 0"}));
}

// A box is ticked, so the drop passes the check for options and simply has nothing to do; an empty
// drop is not a refusal.
TEST(OnDropFiles, ADropOfNoFilesAppendsNothing) {
    FakeWindow window;
    window.ticked = {{OptionBox::Start, true}};
    const DropReport report = OnDropFiles(window, DroppedPaths({}));
    EXPECT_FALSE(report.refused);
    EXPECT_EQ(report.files, 0);
    EXPECT_TRUE(window.lines.empty());
}

// The start is valid and the channel is not. The name line still comes first, then the refusal as
// the result. The ticked log box would have left a log file had the job gone on, so the unchanged
// directory shows that it stopped at the options.
TEST(ProcessDroppedFile, ARefusedOptionNeverOpensTheFile) {
    TempDir dir;
    WriteBytes(dir / "a.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    FakeWindow window;
    window.ticked = {{OptionBox::Start, true}, {OptionBox::Channel, true}, {OptionBox::Log, true}};
    window.fields = {{OptionField::Start, u"9"}, {OptionField::Channel, u"9"}};
    const auto result = ProcessDroppedFile(window, U16(dir / "a.s98"));
    EXPECT_FALSE(result.SearchRan());
    EXPECT_EQ(window.lines, (std::vector<std::string>{"a.s98", "-> チャンネルの指定が間違っています: 9"}));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.s98"});
}

// Which job a drop runs for each state of the boxes, and which fields it reads:
// C_a takes over whatever the ordinary search's boxes and fields hold.
TEST(OnDropFiles, TheTickedBoxesChooseTheJobAndTheFieldsRead) {
    // A row gives the ticked boxes, the lines expected after the name line, the files expected
    // beside the input, and the fields that may be read. Names in written follow the order
    // dir.Names() returns, since the lists are compared position by position.
    struct Case {
        const char* what;
        std::set<OptionBox> ticked;
        std::vector<std::string> lines;  // after the name line
        std::vector<std::string> written;
        std::set<OptionField> read;
    };
    // The three times agree with each other: 14.324 s less 2.287 s is 12.037 s.
    const std::string loopLine =
        "ループを発見しました。開始0:02.287、終了0:14.324、ループ長0:12.037。song.s98.loop.s98ファイルとして出力します";
    const std::string loopWritten = "-> ループ付きのファイルを出力しました";
    // Builds the candidate line for one digit only, as "000" plus n; the table uses 0 to 2.
    const auto found = [](int n) {
        return "ループ候補位置を発見しました。song.s98.000" + std::to_string(n) + ".s98ファイルとして出力します";
    };
    const std::vector<std::string> candidates = {"song.s98.0000.s98", "song.s98.0001.s98", "song.s98.0002.s98"};
    const std::string threeFound = "-> 3個所のループポイント候補が見つかりました";
    const std::set<OptionField> startAndLength = {OptionField::Start, OptionField::Length};
    // The three rated candidates end at the typed start of 9 s: 0 + 9, 3 + 6 and 6 + 3. Their
    // matches are equally long at 6.000 s, and the closing line names the first of them, so a tie
    // goes to the earliest candidate.
    const Case cases[] = {
        {"C_a alone", {OptionBox::Auto}, {loopLine, loopWritten}, {"song.s98.loop.s98"}, {}},
        {"C_a with C_o writes the log", {OptionBox::Auto, OptionBox::Log}, {loopLine, loopWritten},
         {"song.s98.log", "song.s98.loop.s98"}, {}},
        {"C_a ignores the ordinary search's boxes and fields",
         {OptionBox::Auto, OptionBox::Start, OptionBox::Length, OptionBox::Channel}, {loopLine, loopWritten},
         {"song.s98.loop.s98"}, {}},
        {"C_a with C_v says why, before the result line",
         {OptionBox::Auto, OptionBox::Rate},
         {loopLine, "選択:書き込みのバイト列が一致するところ(リッパーのつなぎ目)を採りました",
          "書き込みのバイト列で比べて採用:1周以上繰り返しています", loopWritten},
         {"song.s98.loop.s98"}, {}},
        {"C_v alone is a ticked box: no start", {OptionBox::Rate}, {"-> 0"}, {}, {}},
        {"C_v rates the candidates", {OptionBox::Start, OptionBox::Length, OptionBox::Rate},
         {found(0), "ループ開始0:00.000、ループ長0:09.000、一致6.000秒", found(1),
          "ループ開始0:03.000、ループ長0:06.000、一致6.000秒", found(2),
          "ループ開始0:06.000、ループ長0:03.000、一致6.000秒", "最も長く一致する候補:song.s98.0000.s98", threeFound},
         candidates, startAndLength},
        {"without C_v the same candidates, unrated", {OptionBox::Start, OptionBox::Length},
         {found(0), found(1), found(2), threeFound}, candidates, startAndLength},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The automatic mode gets a song that plays its body twice, the other rows a repeating one
        // that yields three candidates for the ordinary search.
        const bool automatic = c.ticked.count(OptionBox::Auto) != 0;
        WriteBytes(dir / "song.s98",
                   automatic ? testing::TwoPassSong() : RepeatingSong(S98Builder::Version1(), 16).Bytes());
        const std::vector<uint8_t> input = testing::ReadBytes(dir / "song.s98");
        FakeWindow window;
        for (const OptionBox box : c.ticked) window.ticked[box] = true;
        // A start of 0 would be refused, were it read.
        window.fields = {{OptionField::Start, automatic ? u"0" : u"9"}, {OptionField::Length, u"2"},
                         {OptionField::Channel, u"99"}};
        const DropReport report = OnDropFiles(window, DroppedPaths({U16(dir / "song.s98")}));
        EXPECT_FALSE(report.refused) << c.what;
        std::vector<std::string> expected = {"song.s98"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(window.lines, expected) << c.what;
        std::vector<std::string> names = {"song.s98"};
        names.insert(names.end(), c.written.begin(), c.written.end());
        EXPECT_EQ(dir.Names(), names) << c.what;
        // Turned into a set, since which fields were read matters here and not how often.
        EXPECT_EQ(std::set<OptionField>(window.fieldsRead.begin(), window.fieldsRead.end()), c.read) << c.what;
        // Whatever the job, the dropped file must keep its bytes.
        EXPECT_EQ(testing::ReadBytes(dir / "song.s98"), input) << c.what;
    }
}

// The rating lines change nothing that is written.
TEST(OnDropFiles, RatedCandidatesAreTheSameFiles) {
    // Runs the same search in a directory of its own and returns the contents of the files left
    // there, the input included. Fresh directories keep the names equal between runs, so the two
    // results can be compared item by item.
    const auto candidatesOf = [](bool rate) {
        TempDir dir;
        WriteBytes(dir / "song.s98", RepeatingSong(S98Builder::Version1(), 16).Bytes());
        FakeWindow window;
        window.ticked = {{OptionBox::Start, true}, {OptionBox::Length, true}, {OptionBox::Rate, rate}};
        window.fields = {{OptionField::Start, u"9"}, {OptionField::Length, u"2"}};
        OnDropFiles(window, DroppedPaths({U16(dir / "song.s98")}));
        std::vector<std::vector<uint8_t>> files;
        for (const std::string& name : dir.Names()) files.push_back(testing::ReadBytes(dir / name));
        return files;
    };
    const auto plain = candidatesOf(false);
    // The song itself and its three candidates. Without this check, two runs that both wrote
    // nothing would compare equal.
    EXPECT_EQ(plain.size(), 4u);
    EXPECT_EQ(candidatesOf(true), plain);
}

// C_a alone satisfies the rule that at least one box is ticked. The path names no file, so the job
// answers with a result line and not with the refusal box.
TEST(OnDropFiles, OnlyTheAutomaticModesBoxCountsAsTickedWhenAloneInItsMode) {
    FakeWindow window;
    window.ticked = {{OptionBox::Auto, true}};
    const DropReport report = OnDropFiles(window, DroppedPaths({u"/no/such/a.s98"}));
    EXPECT_FALSE(report.refused);
    EXPECT_TRUE(window.refusals.empty());
    EXPECT_EQ(window.lines, (std::vector<std::string>{"a.s98", "-> ファイルが開けませんでした:a.s98"}));
}

// With C_p ticked a drop splits the log into its songs, whatever else is
// ticked, and writes its picture beside it; the log itself is left as it was.
TEST(OnDropFiles, WithTheSplitTickedADropSplitsTheLogIntoItsSongs) {
    // Start is ticked as well, with no text in its field. The split has to win over it without
    // reading the field, which the empty fieldsRead below confirms.
    TempDir dir;
    const std::vector<uint8_t> input = testing::TwoSongLog();
    WriteBytes(dir / "two.s98", input);
    FakeWindow window;
    // Turns on the picture for this drop, which accounts for the .svg in the expected listing.
    window.pictures = true;
    window.ticked = {{OptionBox::Split, true}, {OptionBox::Start, true}};
    const DropReport report = OnDropFiles(window, DroppedPaths({U16(dir / "two.s98")}));
    EXPECT_EQ(report.files, 1);
    EXPECT_EQ(report.searched, 1);
    ASSERT_GE(window.lines.size(), 4u);
    EXPECT_EQ(window.lines[0], "two.s98");
    EXPECT_EQ(window.lines[1], "-> 2曲に分けました");
    // rfind with position 0 can match at the very start only, so this tests the beginning of the
    // line and leaves the times after it open.
    EXPECT_EQ(window.lines[2].rfind("曲1:開始", 0), 0u) << window.lines[2];
    EXPECT_EQ(window.lines[3].rfind("曲2:開始", 0), 0u) << window.lines[3];
    EXPECT_TRUE(window.fieldsRead.empty());
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"two.s98", "two.s98.01.s98", "two.s98.02.s98", "two.s98.svg"}));
    EXPECT_EQ(testing::ReadBytes(dir / "two.s98"), input);
    // The picture marks each song's stretch.
    const std::string svg = testing::ReadText(dir / "two.s98.svg");
    size_t spans = 0;
    // The search text has no closing quote, so a class list that begins with "span" and goes on
    // counts too. Restarting at at + 1 moves past the hit just counted.
    for (size_t at = svg.find("class=\"span"); at != std::string::npos; at = svg.find("class=\"span", at + 1)) ++spans;
    EXPECT_EQ(spans, 2u);
}

// Any mode greys the ordinary search's controls; the mode boxes stay, so
// that one mode can be left for another; only the automatic mode keeps C_o.
TEST(IsControlEnabled, AnyModeGreysTheOrdinarySearchsControls) {
    // Greying does not cancel a tick. C_v is greyed in the automatic mode, yet the job test above
    // ticks it together with C_a and gets the reasons for the choice.
    struct Case {
        const char* mode;
        ModeTicks ticks;
        std::string enabled;  // C_s C_l E_s E_l C_c C_o E_c C_a C_v C_k C_p
    };
    // The three ticks stand for the automatic mode, the check and the split, in that order.
    const Case cases[] = {
        {"the ordinary search", {false, false, false}, "1 1 1 1 1 1 1 1 1 1 1"},
        {"the automatic mode", {true, false, false}, "0 0 0 0 0 1 0 1 0 1 1"},
        {"the check", {false, true, false}, "0 0 0 0 0 0 0 1 0 1 1"},
        {"the split", {false, false, true}, "0 0 0 0 0 0 0 1 0 1 1"},
    };
    for (const Case& c : cases) {
        std::string enabled;
        // Walks the form's own control table, so the digits follow its order; a control added,
        // removed or moved there changes this string.
        for (const form::PanelControl& control : form::kPanelControls) {
            if (!enabled.empty()) enabled.push_back(' ');
            enabled.push_back(IsControlEnabled(control.name, c.ticks) ? '1' : '0');
        }
        EXPECT_EQ(enabled, c.enabled) << c.mode;
    }
}

TEST(BoxesUntickedBy, TheAutomaticModeTheCheckAndTheSplitExcludeOneAnother) {
    using Names = std::vector<std::string_view>;
    // The relation is mutual: a mode box unticks the other two and not itself.
    EXPECT_EQ(BoxesUntickedBy("C_a"), (Names{"C_k", "C_p"}));
    EXPECT_EQ(BoxesUntickedBy("C_k"), (Names{"C_a", "C_p"}));
    EXPECT_EQ(BoxesUntickedBy("C_p"), (Names{"C_a", "C_k"}));
    // Ordinary controls and the unknown name C_x untick nothing, so a caller can pass in whatever
    // control was clicked.
    for (const char* name : {"C_s", "C_l", "E_s", "C_o", "C_v", "C_x"}) EXPECT_TRUE(BoxesUntickedBy(name).empty()) << name;
}

// Decides by name alone, in either letter case. A name is turned down when its ending marks it as
// an output: four or more digits, "loop", or a split song's number.
TEST(IsLogFileName, LogsButNotVemtosOwnOutputs) {
    struct Case {
        std::u16string name;
        bool log;
    };
    // Four digits are enough on their own, as x.0000.s98 shows, but a shorter number counts only
    // after a full log name: track.01.vgm stays a log. The format must fit too. A split of a VGZ
    // gives .vgm, so song.VGZ.12.vgm is an output, while song.vgm.01.s98 is not, since a VGM's
    // songs are .vgm files.
    const Case cases[] = {
        {u"song.s98", true},          {u"SONG.S98", true},           {u"a.b.s98", true},
        {u"song.s98.123.s98", false}, {u"2024.s98", true},           {u".s98", true},
        {u"song.s98.0000.s98", false}, {u"song.s98.12345.s98", false}, {u"song.s98.loop.s98", false},
        {u"song.vgm.loop.vgm", false}, {u"song.s98.LOOP.S98", false}, {u"song.s98.log", false},
        {u"song.txt", false},         {u"s98", false},               {u"song.s98.tmp", false},
        {u"x.0000.s98", false},       {u"song.vgm", true},           {u"song.VGZ", true},
        {u"song.vgz.loop.vgm", false}, {u"song.vgm.0000.s98", false},  {u"song.vgm.log", false},
        // The split's songs: the input's whole name, the song's number (two digits
        // or more: song.s98.123.s98 above is the 123rd), the format.
        {u"song.s98.01.s98", false},  {u"song.vgm.02.vgm", false},   {u"song.VGZ.12.vgm", false},
        {u"track.01.vgm", true},      {u"song.s98.1.s98", true},     {u"song.vgm.01.s98", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLogFileName(c.name), c.log) << ToUtf8(c.name);
}

// A tree of logs, other files, vemto's own outputs, a link back into the tree
// and a link out of it: the logs, in name order, each once.
TEST(LogsInFolder, TheLogsBelowAFolderInNameOrder) {
    // Stands apart from the tree, so that a link into it would bring up a log that does not belong
    // to the dropped folder.
    TempDir outside;
    WriteBytes(outside / "elsewhere.s98", {1});
    TempDir dir;
    const auto root = dir / "music";
    std::filesystem::create_directories(root / "b-disc" / "deeper");
    std::filesystem::create_directories(root / "a-disc");
    // One zero byte is no valid log; the files are picked by name, without a look at their
    // contents.
    for (const char* name : {"z.s98", "m.S98", "readme.txt", "m.S98.0000.s98", "m.S98.loop.s98", "a-disc/2.s98",
                             "a-disc/1.s98", "b-disc/deeper/x.s98", "b-disc/cover.png", "c.s98"}) {
        WriteBytes(root / name, {0});
    }
#ifndef _WIN32
    // This link closes a circle. Following it would list the tree's logs again under longer paths,
    // or not end at all.
    std::filesystem::create_directory_symlink(root, root / "b-disc" / "loop");
    std::filesystem::create_directory_symlink(outside.Path(), root / "out");
    std::filesystem::create_symlink(outside / "elsewhere.s98", root / "link.s98");
    // Links to single files are passed over as well: z.s98 is expected under its own name and not
    // again as again.s98.
    std::filesystem::create_symlink(root / "z.s98", root / "again.s98");
#endif
    std::vector<std::string> found;
    for (const std::u16string& log : LogsInFolder(U16(root))) {
        // A path relative to the root with forward slashes reads the same on each platform and
        // does not depend on where the temporary directory lies.
        found.push_back(std::filesystem::relative(std::filesystem::path(ToUtf8(log)), root).generic_string());
    }
    EXPECT_EQ(found, (std::vector<std::string>{"a-disc/1.s98", "a-disc/2.s98", "b-disc/deeper/x.s98", "c.s98",
                                               "m.S98", "z.s98"}));
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(LogsInFolder(U16(dir / "missing")).empty());
}

// The folder is replaced by its two logs, while single.s98, dropped directly, is taken as it is.
// That makes three files, of which two are searched.
TEST(FindLoopsInFiles, AFolderStandsForItsLogsAndASecondRunSkipsTheLoopFiles) {
    TempDir dir;
    std::filesystem::create_directories(dir / "album" / "disc2");
    WriteBytes(dir / "album" / "b.s98", testing::TwoPassSong());
    WriteBytes(dir / "album" / "disc2" / "a.s98", testing::TwoPassSong());
    WriteBytes(dir / "album" / "notes.txt", {'x'});
    // The three letters S98 with nothing after them are not enough to pass as a log.
    WriteBytes(dir / "single.s98", {'S', '9', '8'});
    // Does one complete drop with a new window and returns its lines. The counts are checked
    // inside, so they hold for both runs.
    const auto run = [&] {
        FakeWindow window;
        window.ticked = {{OptionBox::Auto, true}};
        const DropReport report = OnDropFiles(window, DroppedPaths({U16(dir / "album"), U16(dir / "single.s98")}));
        EXPECT_EQ(report.files, 3);
        EXPECT_EQ(report.searched, 2);
        // One round of pending messages for a file found in the folder, just as for one dropped
        // directly; the folder itself gets none.
        EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "process"), 3);
        return window.lines;
    };
    // Order follows the path below the folder, not the bare name: b.s98 comes before disc2/a.s98.
    const std::vector<std::string> expected = {
        "b.s98",
        "ループを発見しました。開始0:02.287、終了0:14.324、ループ長0:12.037。b.s98.loop.s98ファイルとして出力します",
        "-> ループ付きのファイルを出力しました",
        "a.s98",
        "ループを発見しました。開始0:02.287、終了0:14.324、ループ長0:12.037。a.s98.loop.s98ファイルとして出力します",
        "-> ループ付きのファイルを出力しました",
        "single.s98",
        "-> s98ファイルではありません",
    };
    EXPECT_EQ(run(), expected);
    EXPECT_EQ(run(), expected);  // the loop files written by the first run are passed over
    EXPECT_TRUE(std::filesystem::exists(dir / "album" / "disc2" / "a.s98.loop.s98"));
    // A second run that took the loop files for logs would have written this doubled name.
    EXPECT_FALSE(std::filesystem::exists(dir / "album" / "b.s98.loop.s98.loop.s98"));
}

// VGM and VGZ logs in a dropped folder are looped as S98 ones are, into
// uncompressed NAME.loop.vgm files that a second run passes over.
TEST(FindLoopsInFiles, VgmAndVgzInAFolder) {
    using namespace testing;
    // Builds a log with an introduction and then the same body twice, which gives the automatic
    // mode a repetition to find.
    const std::vector<LogChip> chips = {LogChip::Opn2, LogChip::Dcsg};
    VgmChipSink sink(chips);
    ChipLogPlayer<VgmChipSink> player(sink, chips, 44.1, 16.7);
    const Music body = ChipMusic(chips, 2, 40);
    for (const Music& music : {ChipMusic(chips, 1, 5, true), body, body}) player.Play(music);
    player.Finish();
    // The player is finished first, so that the sink has received everything before it hands out
    // the bytes.
    const std::vector<uint8_t> vgm = sink.Finish();
    TempDir dir;
    std::filesystem::create_directories(dir / "logs");
    WriteBytes(dir / "logs" / "a.vgm", vgm);
    // The same log compressed and with its extension in capitals, so any difference in the results
    // would come from the container or the name.
    WriteBytes(dir / "logs" / "b.VGZ", Gzip(vgm));
    for (int run = 0; run < 2; ++run) {
        FakeWindow window;
        window.ticked = {{OptionBox::Auto, true}};
        const DropReport report = OnDropFiles(window, DroppedPaths({U16(dir / "logs")}));
        // Still two on the second pass, although two .loop.vgm files lie in the folder by then.
        EXPECT_EQ(report.files, 2);
        EXPECT_EQ(report.searched, 2);
        // Three lines for a file: its name, the loop found and the result. The second file's name
        // is therefore at index 3 and its result at 5.
        ASSERT_EQ(window.lines.size(), 6u);
        EXPECT_EQ(window.lines[0], "a.vgm");
        EXPECT_NE(window.lines[1].find("a.vgm.loop.vgmファイルとして出力します"), std::string::npos);
        EXPECT_EQ(window.lines[3], "b.VGZ");
        EXPECT_EQ(window.lines[5], "-> ループ付きのファイルを出力しました");
    }
    // Unpacking must not affect the result: both inputs lead to the same loop file, byte for byte.
    EXPECT_EQ(testing::ReadBytes(dir / "logs" / "a.vgm.loop.vgm"), testing::ReadBytes(dir / "logs" / "b.VGZ.loop.vgm"));
}

// Only the automatic mode's side of this is covered above; here, with C_a unticked, the folder's
// path reaches the job unexpanded. It cannot be opened as a file, and the log inside it gets no
// line.
TEST(OnDropFiles, TheOrdinarySearchHandsAFolderToTheJobAsAFile) {
    TempDir dir;
    std::filesystem::create_directories(dir / "album");
    WriteBytes(dir / "album" / "a.s98", testing::TwoPassSong());
    FakeWindow window;
    window.ticked = {{OptionBox::Start, true}};
    window.fields = {{OptionField::Start, u"14"}};
    OnDropFiles(window, DroppedPaths({U16(dir / "album")}));
    EXPECT_EQ(window.lines, (std::vector<std::string>{"album", "-> ファイルが開けませんでした:album"}));
}

// Saved values are checked one by one: whatever is missing, malformed or out
// of range gives that control's state as the form starts.
TEST(RestoreFormState, GoodMissingMalformedAndOutOfRangeValues) {
    // The expected string holds one entry for a control, in form order: 1 or 0 for a box,
    // bracketed text for a field. The first row gives the starting state, with C_s ticked, a start
    // of 0, a length of 1 and a channel of 0.
    struct Case {
        const char* what;
        std::map<std::string, std::u16string> saved;
        std::string expected;  // C_s C_l E_s E_l C_c C_o E_c C_a C_v C_k C_p
    };
    // Exactly the permitted length. One character more makes the whole text fall back to the
    // default; it is not cut short.
    const std::u16string longest(kMaxSavedFieldLength, u'7');
    // Boxes accept exactly "1" or "0". Fields accept other text as well, so "abc" survives, since
    // numbers are judged when the options are read and not here; control characters are refused.
    // Where several modes are saved as ticked, one stays: C_a before C_k, and C_k before C_p.
    const Case cases[] = {
        {"nothing saved", {}, "1 0 [0] [1] 0 0 [0] 0 0 0 0"},
        {"every control saved",
         {{"C_s", u"0"}, {"C_l", u"1"}, {"E_s", u"95"}, {"E_l", u"-3"}, {"C_c", u"1"}, {"C_o", u"1"},
          {"E_c", u"abc"}, {"C_a", u"1"}, {"C_v", u"1"}, {"C_k", u"0"}, {"C_p", u"0"}},
         "0 1 [95] [-3] 1 1 [abc] 1 1 0 0"},
        {"the check saved ticked", {{"C_k", u"1"}}, "1 0 [0] [1] 0 0 [0] 0 0 1 0"},
        {"the split saved ticked", {{"C_p", u"1"}}, "1 0 [0] [1] 0 0 [0] 0 0 0 1"},
        {"both modes saved ticked: the automatic mode stays", {{"C_a", u"1"}, {"C_k", u"1"}},
         "1 0 [0] [1] 0 0 [0] 1 0 0 0"},
        {"the check and the split saved ticked: the check stays", {{"C_k", u"1"}, {"C_p", u"1"}},
         "1 0 [0] [1] 0 0 [0] 0 0 1 0"},
        {"every mode saved ticked: the automatic mode stays", {{"C_a", u"1"}, {"C_k", u"1"}, {"C_p", u"1"}},
         "1 0 [0] [1] 0 0 [0] 1 0 0 0"},
        {"an empty field is a field's text", {{"E_s", u""}}, "1 0 [] [1] 0 0 [0] 0 0 0 0"},
        {"Japanese text survives", {{"E_c", u"１チャンネル"}}, "1 0 [0] [1] 0 0 [１チャンネル] 0 0 0 0"},
        {"a box neither 1 nor 0", {{"C_s", u"true"}, {"C_a", u"2"}, {"C_v", u""}, {"C_o", u" 1"}, {"C_k", u"yes"},
                                    {"C_p", u"on"}},
         "1 0 [0] [1] 0 0 [0] 0 0 0 0"},
        {"the longest field text", {{"E_l", longest}}, "1 0 [0] [" + ToUtf8(longest) + "] 0 0 [0] 0 0 0 0"},
        {"a field text too long", {{"E_l", longest + u"7"}}, "1 0 [0] [1] 0 0 [0] 0 0 0 0"},
        {"control characters", {{"E_s", u"1\n2"}, {"E_c", std::u16string(1, u'\0')}, {"E_l", u"\x7f"}},
         "1 0 [0] [1] 0 0 [0] 0 0 0 0"},
        {"unknown keys are ignored", {{"C_x", u"1"}, {"form/C_s", u"0"}}, "1 0 [0] [1] 0 0 [0] 0 0 0 0"},
    };
    for (const Case& c : cases) {
        // Stands in for the settings store. A missing key gives nullopt, which differs from a key
        // saved with empty text: the first restores the default, the second an empty field.
        const auto lookup = [&](std::string_view key) -> std::optional<std::u16string> {
            const auto found = c.saved.find(std::string(key));
            if (found == c.saved.end()) return std::nullopt;
            return found->second;
        };
        std::string described;
        for (const ControlState& state : RestoreFormState(lookup)) {
            if (!described.empty()) described.push_back(' ');
            // The first letter of the name tells a box from a field, and the brackets keep an
            // empty text visible in the result.
            if (state.name[0] == 'C') {
                described.push_back(state.checked ? '1' : '0');
            } else {
                described.append(1, '[').append(ToUtf8(state.text)).append(1, ']');
            }
        }
        EXPECT_EQ(described, c.expected) << c.what;
    }
}

TEST(SavedFormValues, WhatIsSavedIsRestored) {
    // Every box turned over but the mode boxes, of which one at a time is
    // ticked (each unticks the others), in turn.
    const std::string_view modes[] = {"C_a", "C_k", "C_p"};
    for (const std::string_view mode : modes) {
        SCOPED_TRACE(std::string(mode));
        // A lookup that finds nothing gives the form's starting state, from which the values to
        // save are then changed.
        std::vector<ControlState> state = RestoreFormState([](std::string_view) { return std::nullopt; });
        for (ControlState& control : state) {
            const bool isMode = std::find(std::begin(modes), std::end(modes), control.name) != std::end(modes);
            // Fields have their checked flag turned over here too, although it means nothing for
            // them; the comparison below expects it to come back false.
            control.checked = isMode ? control.name == mode : !control.checked;
            if (control.name[0] == 'E') control.text = u"-12";
        }
        const auto values = SavedFormValues(state);
        // Guards the fixed indexes that follow. The values come in form order, so C_s is at 0, E_s
        // at 2, C_k at 9 and C_p at 10.
        ASSERT_EQ(values.size(), 11u);
        EXPECT_EQ(values[9], (std::pair<std::string, std::u16string>{"C_k", mode == "C_k" ? u"1" : u"0"}));
        EXPECT_EQ(values[10], (std::pair<std::string, std::u16string>{"C_p", mode == "C_p" ? u"1" : u"0"}));
        // C_s starts ticked, so turning it over saves a 0.
        EXPECT_EQ(values[0], (std::pair<std::string, std::u16string>{"C_s", u"0"}));
        EXPECT_EQ(values[2], (std::pair<std::string, std::u16string>{"E_s", u"-12"}));
        // Reads back from the very pairs that were saved, so the test covers the key names as well
        // as the values.
        const auto restored = RestoreFormState([&](std::string_view key) -> std::optional<std::u16string> {
            for (const auto& [name, value] : values) {
                if (name == key) return value;
            }
            return std::nullopt;
        });
        // A differing size ends the test here, before the loop indexes both lists together.
        ASSERT_EQ(restored.size(), state.size());
        for (size_t i = 0; i < state.size(); ++i) {
            EXPECT_EQ(restored[i].name, state[i].name);
            // A flag is compared for boxes and a text for fields; the half that does not apply to
            // a control must come back false or empty.
            EXPECT_EQ(restored[i].checked, state[i].name[0] == 'C' && state[i].checked) << state[i].name;
            EXPECT_EQ(restored[i].text, state[i].name[0] == 'E' ? u"-12" : u"") << state[i].name;
        }
    }
}

}  // namespace
}  // namespace vemto
