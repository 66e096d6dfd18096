// The picture's answer made from jobs' outcomes, the files a window's list
// shows, and which picture a window shows after a drop and a selection.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/support/text.h"
#include "tests/support/loop_log.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"
#include "window/main_window_logic.h"
#include "window/picture_answer.h"

namespace vemto {
namespace {

using testing::RepeatingSong;
using testing::S98Builder;
using testing::TempDir;
using testing::U16;
using testing::WriteBytes;

// An answer in a line: what it draws and its times.
std::string Describe(const PictureAnswer& a) {
    switch (a.kind) {
        case AnswerKind::Loop: return "loop " + std::to_string(a.startMs) + "-" + std::to_string(a.endMs);
        case AnswerKind::NoLoop:
            return "no loop " + std::to_string(int(a.reason)) + " from " + std::to_string(a.fromMs) + " at " +
                   std::to_string(a.atMs) + " body " + std::to_string(a.bodyMs);
        case AnswerKind::Candidates: {
            std::string text = "start " + std::to_string(a.searchStartMs);
            for (const PictureCandidate& c : a.candidates) {
                text += " [" + std::to_string(c.startMs) + "+" + std::to_string(c.bodyMs) + " " +
                        std::to_string(c.matchMs) + "]";
            }
            return text + (a.best ? " best " + std::to_string(*a.best) : "");
        }
        case AnswerKind::Refused: return "refused";
        case AnswerKind::Checked: return "checked";
        case AnswerKind::Songs: {
            std::string text = "songs";
            for (const PictureSong& song : a.split->songs) {
                text += " " + std::to_string(song.number) + ":" + std::to_string(song.startMs) + "-" +
                        std::to_string(song.endMs);
                if (song.loopStartMs && song.cutMs) {
                    text += " loop " + std::to_string(*song.loopStartMs) + "-" + std::to_string(*song.cutMs);
                }
            }
            return text;
        }
    }
    return "?";
}

AutoLoopOutcome Automatic(OutcomeKind kind, std::optional<LoopPoints> loop = {}, std::optional<NoLoopWhy> why = {}) {
    AutoLoopOutcome outcome;
    outcome.kind = kind;
    outcome.loop = loop;
    outcome.noLoop = why;
    return outcome;
}

SearchReport::Candidate Rated(std::u16string file, uint32_t cutMs, uint32_t loopMs, uint32_t matchMs) {
    return {std::move(file), cutMs, CandidateRating{loopMs, cutMs - loopMs, matchMs}};
}

TEST(PictureAnswerOf, EveryOutcomeOfEitherJob) {
    const LoopPoints loop{696, 3096, 6960, 30960, 0x100, 0x2000};
    const AutoLoopOutcome refused = [] {
        AutoLoopOutcome o;
        static_cast<JobOutcome&>(o) = RefusedOutcome(Refusal::NotVgm);
        return o;
    }();
    struct AutoCase {
        AutoLoopOutcome outcome;
        std::string expected;
    };
    const AutoCase automatic[] = {
        {Automatic(OutcomeKind::LoopWritten, loop), "loop 6960-30960"},
        // A loop found whose file failed its check or could not be written is still the loop found.
        {Automatic(OutcomeKind::CheckFailed, loop), "loop 6960-30960"},
        {Automatic(OutcomeKind::CannotWrite, loop), "loop 6960-30960"},
        {Automatic(OutcomeKind::NoLoop, {}, NoLoopWhy{NoLoopReason::NoRepetition, 0, 0}), "no loop 0 from 0 at 0 body 0"},
        {Automatic(OutcomeKind::NoLoop, {}, NoLoopWhy{NoLoopReason::EndsInSilence, 0, 42120}),
         "no loop 1 from 0 at 42120 body 0"},
        {Automatic(OutcomeKind::NoLoop, {}, NoLoopWhy{NoLoopReason::PassIncomplete, 5016, 0}),
         "no loop 2 from 5016 at 0 body 0"},
        {Automatic(OutcomeKind::NoLoop, {}, NoLoopWhy{NoLoopReason::Breaks, 5016, 23016, 9000}),
         "no loop 3 from 5016 at 23016 body 9000"},
        {refused, "refused"},
        {Automatic(OutcomeKind::OutOfMemory), "refused"},
        // Outcomes that lack the data their kind promises draw nothing they cannot know.
        {Automatic(OutcomeKind::LoopWritten), "refused"},
        {Automatic(OutcomeKind::NoLoop), "refused"},
    };
    for (const AutoCase& c : automatic) {
        EXPECT_EQ(Describe(PictureAnswerOf(c.outcome, &c.outcome, SearchReport{})), c.expected)
            << OutcomeCode(c.outcome.kind);
    }

    JobOutcome candidates = OutcomeOf(OutcomeKind::Candidates);
    struct SearchCase {
        JobOutcome outcome;
        SearchReport report;
        std::string expected;
    };
    const SearchCase search[] = {
        // -v: each rated candidate, the start point its cut names, the best by its file.
        {candidates,
         {9000, {Rated(u"a.0000.s98", 9010, 10, 6000), Rated(u"a.0001.s98", 9010, 3010, 6500)}, u"a.0001.s98"},
         "start 9010 [10+9000 6000] [3010+6000 6500] best 1"},
        // A candidate the rater could not rate is left out; the best keeps its file's place among the rest.
        {candidates,
         {9000,
          {{u"a.0000.s98", 9010, std::nullopt}, Rated(u"a.0001.s98", 9010, 3010, 6500),
           Rated(u"a.0002.s98", 9010, 6010, 10)},
          u"a.0002.s98"},
         "start 9010 [3010+6000 6500] [6010+3000 10] best 1"},
        // Without -v: no ratings to draw, only where the search started.
        {candidates, {9000, {{u"a.0000.s98", 9010, std::nullopt}}, u""}, "start 9010"},
        // No candidate: the start asked for.
        {candidates, {9000, {}, u""}, "start 9000"},
        {RefusedOutcome(Refusal::BadSearchTime), {9000, {}, u""}, "refused"},
        {RefusedOutcome(Refusal::CannotOpen, u"a.s98"), {}, "refused"},
        {OutOfMemoryOutcome(), {9000, {}, u""}, "refused"},
    };
    for (const SearchCase& c : search) {
        EXPECT_EQ(Describe(PictureAnswerOf(c.outcome, nullptr, c.report)), c.expected) << c.expected;
    }
}

// A split draws its songs' stretches and the loops of those that loop, in ms
// rounded from the log's seconds, whether every song, some or none could be
// written; a log the split could not read draws a refusal.
TEST(PictureAnswerOfSplit, EveryOutcomeOfTheSplit) {
    SplitOutcome split;
    split.songs.resize(2);
    split.songs[0].number = 1;
    split.songs[0].start.seconds = 0.0004;
    split.songs[0].end.seconds = 30.0006;
    split.songs[0].loopStartInLog = 3.0004;
    split.songs[0].loopEndInLog = 20.0006;
    split.songs[1].number = 2;
    split.songs[1].start.seconds = 31.5;
    split.songs[1].end.seconds = 62.25;
    struct Case {
        OutcomeKind kind;
        bool songs;
        std::string expected;
    };
    const Case cases[] = {
        {OutcomeKind::Split, true, "songs 1:0-30001 loop 3000-20001 2:31500-62250"},
        {OutcomeKind::SplitFailed, true, "songs 1:0-30001 loop 3000-20001 2:31500-62250"},
        {OutcomeKind::NoSongs, false, "songs"},
        {OutcomeKind::Refused, false, "refused"},
        {OutcomeKind::OutOfMemory, false, "refused"},
    };
    for (const Case& c : cases) {
        SplitOutcome outcome = split;
        outcome.kind = c.kind;
        if (!c.songs) outcome.songs.clear();
        const PictureAnswer answer = PictureAnswerOfSplit(outcome);
        EXPECT_EQ(Describe(answer), c.expected) << c.expected;
        if (answer.split) {
            EXPECT_EQ(answer.split->verdict.kind, c.kind) << c.expected;
        }
    }
}

// The check draws the file's own loop where it has one that points at its
// stream; a file with no loop point, or a broken one, still gets its picture
// with the verdict (no loop drawn); only a file the check could not read is a
// refusal.
TEST(PictureAnswerOfCheck, EveryVerdictOfTheCheck) {
    struct Case {
        OutcomeKind kind;
        bool loop;
        std::string expected;
    };
    const Case cases[] = {
        {OutcomeKind::LoopRight, true, "loop 1000-3000"},
        {OutcomeKind::LoopWrong, true, "loop 1000-3000"},
        {OutcomeKind::LoopWrong, false, "checked"},  // a loop offset outside the stream
        {OutcomeKind::NoLoopPoint, false, "checked"},
        {OutcomeKind::Refused, false, "refused"},
        {OutcomeKind::OutOfMemory, false, "refused"},
    };
    for (const Case& c : cases) {
        LoopCheckOutcome checked;
        checked.kind = c.kind;
        if (c.loop) {
            checked.loopStart = FilePoint{100, 1.0, 0x80};
            checked.loopEnd = FilePoint{300, 3.0, 0x400};
        }
        const PictureAnswer answer = PictureAnswerOfCheck(checked);
        EXPECT_EQ(Describe(answer), c.expected) << c.expected;
        EXPECT_EQ(answer.check.has_value(), answer.kind != AnswerKind::Refused) << c.expected;
        if (answer.check) {
            EXPECT_EQ(answer.check->verdict, c.kind) << c.expected;
        }
    }
}

TEST(ListedFiles, EachLineBelongsToTheFileWhoseNameLineLastPrecedesIt) {
    ListedFiles files;
    EXPECT_EQ(files.FileOfLine(0), std::nullopt);
    files.Add(1, u"a.s98", {});
    files.Add(4, u"b.s98", {});
    files.Add(9, u"c.s98", {});
    const std::pair<int32_t, std::optional<size_t>> cases[] = {
        {-1, std::nullopt}, {0, std::nullopt},  // the hint line above every file
        {1, 0}, {2, 0}, {3, 0},                 // a's name, engine and result lines
        {4, 1}, {8, 1},
        {9, 2}, {10, 2}, {1000, 2},             // the last file's lines run to the list's end
    };
    for (const auto& [line, file] : cases) EXPECT_EQ(files.FileOfLine(line), file) << "line " << line;
}

// A window with a list and the picture panel, of plain data.
class FakePictureWindow final : public PictureWindowControls {
public:
    FakePictureWindow() { lines.push_back("hint"); }
    bool IsTicked(OptionBox box) const override {
        // C_v rates the ordinary search's candidates; the automatic mode's reasons are not asked for.
        if (box == OptionBox::Rate) return !automatic;
        return box == OptionBox::Auto ? automatic : box == OptionBox::Start;
    }
    std::u16string FieldText(OptionField field) const override { return field == OptionField::Start ? u"9" : u""; }
    void Append(std::u16string_view line) override { lines.push_back(ToUtf8(line)); }
    void ShowRefusal(std::u16string_view, std::u16string_view) override {}
    void ProcessPendingMessages() override {}
    int32_t LineCount() const override { return int32_t(lines.size()); }
    void ShowPicture(const LogPicture& picture) override { shown.push_back(picture); }

    bool automatic = true;
    std::vector<std::string> lines;
    std::vector<LogPicture> shown;
};

TEST(PictureWindowControls, ADropShowsItsLastFileAndASelectedLineShowsItsFile) {
    TempDir dir;
    WriteBytes(dir / "song.s98", testing::TwoPassSong());
    WriteBytes(dir / "flat.s98", S98Builder::Version1().Write(0, 0xA0, 1).Wait(100).End().Bytes());
    FakePictureWindow window;
    OnDropFiles(window, DroppedPaths({U16(dir / "song.s98"), U16(dir / "missing.s98"), U16(dir / "flat.s98")}));
    // hint | song.s98, found, result | missing.s98, result | flat.s98, reason, result
    ASSERT_EQ(window.lines.size(), 9u);
    ASSERT_EQ(window.Files().Count(), 3u);
    const int32_t firstLines[] = {1, 4, 6};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(window.Files().At(i).firstLine, firstLines[i]);
        EXPECT_EQ(window.lines[size_t(firstLines[i])], ToUtf8(FileNamePart(window.Files().At(i).path)));
    }
    EXPECT_EQ(Describe(window.Files().At(0).answer), "loop 2287-14324");
    EXPECT_EQ(Describe(window.Files().At(1).answer), "refused");
    EXPECT_EQ(Describe(window.Files().At(2).answer), "no loop 0 from 0 at 0 body 0");
    // One picture for the whole drop: the last file's.
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown.back().answer, AnswerKind::NoLoop);
    EXPECT_EQ(window.ShownFile(), 2u);

    struct Case {
        int32_t line;
        size_t shownFile;
        size_t pictures;  // pictures made so far: none for a line of the file shown or of no file
    };
    const Case cases[] = {
        {2, 0, 2}, {1, 0, 2}, {3, 0, 2},  // song.s98's lines
        {0, 0, 2}, {-1, 0, 2},            // the hint line and no line leave the picture
        {5, 1, 3}, {4, 1, 3},             // missing.s98
        {8, 2, 4}, {2, 0, 5},
    };
    for (const Case& c : cases) {
        window.OnLineSelected(c.line);
        EXPECT_EQ(window.ShownFile(), c.shownFile) << "line " << c.line;
        EXPECT_EQ(window.shown.size(), c.pictures) << "line " << c.line;
    }
    EXPECT_EQ(window.shown[1].answer, AnswerKind::Loop);
    EXPECT_EQ(window.shown[2].answer, AnswerKind::Refused);

    // A second drop adds its files below and shows its last.
    window.automatic = false;
    WriteBytes(dir / "rated.s98", RepeatingSong(S98Builder::Version1(), 16).Bytes());
    OnDropFiles(window, DroppedPaths({U16(dir / "rated.s98")}));
    ASSERT_EQ(window.Files().Count(), 4u);
    EXPECT_EQ(window.Files().At(3).firstLine, 9);
    EXPECT_EQ(window.ShownFile(), 3u);
    EXPECT_EQ(window.shown.back().answer, AnswerKind::Candidates);
}

// The ordinary search's candidates reach the answer through the events that
// also make its lines: the same loop starts, bodies, matches and best.
TEST(PictureWindowControls, RatedCandidatesAreTheLinesTheSearchPrinted) {
    TempDir dir;
    WriteBytes(dir / "song.s98", RepeatingSong(S98Builder::Version1(), 16).Bytes());
    FakePictureWindow window;
    window.automatic = false;
    OnDropFiles(window, DroppedPaths({U16(dir / "song.s98")}));
    EXPECT_EQ(window.lines, (std::vector<std::string>{
                                "hint", "song.s98",
                                "ループ候補位置を発見しました。song.s98.0000.s98ファイルとして出力します",
                                "ループ開始0:00.000、ループ長0:09.000、一致6.000秒",
                                "ループ候補位置を発見しました。song.s98.0001.s98ファイルとして出力します",
                                "ループ開始0:03.000、ループ長0:06.000、一致6.000秒",
                                "ループ候補位置を発見しました。song.s98.0002.s98ファイルとして出力します",
                                "ループ開始0:06.000、ループ長0:03.000、一致6.000秒",
                                "最も長く一致する候補:song.s98.0000.s98",
                                "-> 3個所のループポイント候補が見つかりました",
                            }));
    ASSERT_EQ(window.Files().Count(), 1u);
    EXPECT_EQ(Describe(window.Files().At(0).answer),
              "start 9000 [0+9000 6000] [3000+6000 6000] [6000+3000 6000] best 0");
}

}  // namespace
}  // namespace vemto
