#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"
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
    bool IsTicked(OptionBox box) const override { return ticked.count(box) != 0 && ticked.at(box); }
    std::u16string FieldText(OptionField field) const override {
        fieldsRead.push_back(field);
        return fields.count(field) != 0 ? fields.at(field) : u"";
    }
    void Append(std::u16string_view line) override {
        lines.push_back(ToUtf8(line));
        events.push_back("line");
    }
    void ShowRefusal(std::u16string_view text, std::u16string_view caption) override {
        std::string shown = ToUtf8(text);
        shown.append(" / ").append(ToUtf8(caption));
        refusals.push_back(shown);
        events.push_back("refusal");
    }
    void ProcessPendingMessages() override {
        events.push_back("process");
        if (onProcessMessages) onProcessMessages();
    }

    std::map<OptionBox, bool> ticked;
    std::map<OptionField, std::u16string> fields;
    std::vector<std::string> lines, refusals, events;
    mutable std::vector<OptionField> fieldsRead;
    std::function<void()> onProcessMessages;
};

class Paths final : public DroppedFiles {
public:
    explicit Paths(std::vector<std::u16string> paths) : paths_(std::move(paths)) {}
    int32_t Count() const override { return int32_t(paths_.size()); }
    std::u16string PathAt(int32_t index) const override { return paths_[size_t(index)]; }

private:
    std::vector<std::u16string> paths_;
};

TEST(ConvertFieldText, OptionalSignAndDigitsOrTheDefault) {
    struct Case {
        std::u16string text;
        int32_t value;
    };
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

std::string Describe(const SettingsOrRefusal& read) {
    if (!read.settings) return "refused: " + ToUtf8(read.refusal);
    const SearchSettings& s = *read.settings;
    return std::to_string(s.startMs) + " " + std::to_string(s.windowMs) + " ch" + std::to_string(s.channel) +
           (s.writeLog ? " log" : "");
}

TEST(ReadSearchSettings, BoxesFieldsDefaultsAndRefusals) {
    struct Case {
        const char* what;
        bool s, l, c, o;
        std::u16string es, el, ec;
        std::string expected;
    };
    const std::string startRefused = "refused: 検索位置は必ず指定してください";
    const std::string badTime = "refused: ループポイント検索時間設定が正しくありません";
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
        window.ticked = {{OptionBox::Start, c.s}, {OptionBox::Length, c.l}, {OptionBox::Channel, c.c}, {OptionBox::Log, c.o}};
        window.fields = {{OptionField::Start, c.es}, {OptionField::Length, c.el}, {OptionField::Channel, c.ec}};
        EXPECT_EQ(Describe(ReadSearchSettings(window)), c.expected) << c.what;
        for (const OptionField field : window.fieldsRead) {
            const bool ticked = field == OptionField::Start ? c.s : field == OptionField::Length ? c.l : c.c;
            EXPECT_TRUE(ticked) << c.what << ": read an unticked field";
        }
    }
}

TEST(OnDropFiles, NoTickedBoxRefusesTheWholeDropOnce) {
    TempDir dir;
    WriteBytes(dir / "a.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    FakeWindow window;
    window.fields = {{OptionField::Start, u"9"}};
    const DropReport report = OnDropFiles(window, Paths({U16(dir / "a.s98"), U16(dir / "b.s98")}));
    EXPECT_TRUE(report.refused);
    EXPECT_EQ(window.refusals, std::vector<std::string>{"オプションは最低一つ以上選択してください / エラー"});
    EXPECT_TRUE(window.lines.empty());
    EXPECT_EQ(window.events, std::vector<std::string>{"refusal"});
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.s98"});
}

TEST(OnDropFiles, EachFileGetsItsNameTheEngineLinesAndItsResult) {
    TempDir dir;
    WriteBytes(dir / "a.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    WriteBytes(dir / "c.s98", {'n', 'o', 'p', 'e'});
    FakeWindow window;
    window.ticked = {{OptionBox::Start, true}, {OptionBox::Length, true}};
    window.fields = {{OptionField::Start, u"9"}, {OptionField::Length, u"2"}};
    const DropReport report =
        OnDropFiles(window, Paths({U16(dir / "a.s98"), U16(dir / "missing.s98"), U16(dir / "c.s98")}));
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
    EXPECT_EQ(report.files, 3);
    EXPECT_EQ(report.searched, 1);
    // Pending messages run before each file, not during one.
    EXPECT_EQ(window.events[0], "process");
    EXPECT_EQ(window.events[6], "process");
    EXPECT_EQ(window.events[9], "process");
    EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "process"), 3);
}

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
        if (++processed == 2) window.fields[OptionField::Start] = std::u16string(1, u'9');
    };
    OnDropFiles(window, Paths({U16(dir / "a.s98"), U16(dir / "b.s98")}));
    EXPECT_EQ(window.lines[1], "-> 検索位置は必ず指定してください");
    EXPECT_EQ(window.lines.back(), "-> 3個所のループポイント候補が見つかりました");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.s98", "b.s98", "b.s98.0000.s98", "b.s98.0001.s98",
                                                     "b.s98.0002.s98"}));
}

TEST(OnDropFiles, ADropArrivingMeanwhileIsHandledWholeBeforeTheNextFile) {
    FakeWindow window;
    window.ticked = {{OptionBox::Log, true}};
    int processed = 0;
    window.onProcessMessages = [&] {
        if (++processed != 2) return;
        OnDropFiles(window, Paths({u"/x/second-1.s98", u"/x/second-2.s98"}));
    };
    OnDropFiles(window, Paths({u"/x/first-1.s98", u"/x/first-2.s98"}));
    EXPECT_EQ(window.lines, (std::vector<std::string>{"first-1.s98", "-> 0", "second-1.s98", "-> 0", "second-2.s98",
                                                      "-> 0", "first-2.s98", "-> 0"}));
}

TEST(OnDropFiles, ADropOfNoFilesAppendsNothing) {
    FakeWindow window;
    window.ticked = {{OptionBox::Start, true}};
    const DropReport report = OnDropFiles(window, Paths({}));
    EXPECT_FALSE(report.refused);
    EXPECT_EQ(report.files, 0);
    EXPECT_TRUE(window.lines.empty());
}

TEST(ProcessDroppedFile, ARefusedOptionNeverOpensTheFile) {
    TempDir dir;
    WriteBytes(dir / "a.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    FakeWindow window;
    window.ticked = {{OptionBox::Start, true}, {OptionBox::Channel, true}, {OptionBox::Log, true}};
    window.fields = {{OptionField::Start, u"9"}, {OptionField::Channel, u"9"}};
    const SearchResult result = ProcessDroppedFile(window, U16(dir / "a.s98"));
    EXPECT_FALSE(result.searchRan);
    EXPECT_EQ(window.lines, (std::vector<std::string>{"a.s98", "-> チャンネルの指定が間違っています: 9"}));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.s98"});
}

}  // namespace
}  // namespace vemto
