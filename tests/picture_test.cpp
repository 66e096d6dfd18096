// The loop picture: rows and marks from logs, the answer drawn on them, the
// seam's close-up, the layout the faces draw, and the SVG file.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/picture/log_picture.h"
#include "engine/support/text.h"
#include "tests/support/gzip.h"
#include "tests/support/language_guard.h"
#include "tests/support/picture_log.h"
#include "tests/support/test_support.h"
#include "tests/support/vgm_from_s98.h"
#include "window/picture_svg.h"
#include "window/picture_view.h"

namespace vemto {
namespace {

using testing::kBodyMs;
using testing::kLoopStartMs;
using testing::kSongLengthMs;
using testing::LoopingLog;
using testing::S98Builder;
using testing::TimedLog;

std::vector<uint32_t> Starts(const PictureRow& row) {
    std::vector<uint32_t> starts;
    for (const PictureMark& mark : row.marks) starts.push_back(mark.startMs);
    return starts;
}

PictureAnswer LoopAnswer(uint32_t start = kLoopStartMs, uint32_t end = kLoopStartMs + kBodyMs) {
    PictureAnswer answer;
    answer.kind = AnswerKind::Loop;
    answer.startMs = start;
    answer.endMs = end;
    return answer;
}

// ---- Notes: the channel tracker's changes made into marks -------------------

std::u16string NameChannel(RowKind kind, uint8_t, Chip, uint8_t channel, const void*) {
    return (kind == RowKind::Channel ? u"ch" : u"chip") + DecimalText(channel);
}

HeardChange Change(uint8_t channel, bool sounding, bool attack, int16_t pitch = 40) {
    HeardChange change;
    change.instance = 0;
    change.chip = Chip::Opna;
    change.channel = channel;
    change.sound.sounding = sounding;
    change.sound.pitch = pitch;
    change.attack = attack;
    return change;
}

// A note starts at an attack or where a silent channel starts to sound, ends
// where it falls silent or the next note starts; a pitch or level change of a
// sounding channel goes on with its note; a note still sounding ends with the
// log; a channel that never sounds gets no row; the chip's own writes come
// after its channels, merged where they follow within a run.
TEST(PictureRows, NotesRunFromAttackOrSoundToSilenceOrTheNextNote) {
    RowCollector rows(&NameChannel, nullptr);
    rows.Written(0, Chip::Opna, 50);
    rows.Written(0, Chip::Opna, 51);  // the same run
    rows.Heard(Change(2, true, true), 100);
    rows.Heard(Change(2, true, false, 41), 150);  // vibrato: the same note
    rows.Heard(Change(1, false, false), 200);     // silent from the start: no row
    rows.Heard(Change(2, false, false), 300);
    rows.Heard(Change(2, true, false), 400);      // sounds again without an attack
    rows.Heard(Change(2, true, true), 500);       // a new note over the last
    rows.Written(0, Chip::Opna, 600);
    const std::vector<PictureRow> result = rows.Finish(900);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].name, u"ch2");
    EXPECT_EQ(result[0].kind, RowKind::Channel);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{100, 300}, {400, 500}, {500, 900}};
    ASSERT_EQ(result[0].marks.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result[0].marks[i].startMs, expected[i].first) << i;
        EXPECT_EQ(result[0].marks[i].endMs, expected[i].second) << i;
        EXPECT_EQ(result[0].marks[i].kind, MarkKind::Note);
    }
    EXPECT_EQ(result[1].kind, RowKind::Chip);
    ASSERT_EQ(result[1].marks.size(), 2u);
    EXPECT_EQ(result[1].marks[0].startMs, 50u);
    EXPECT_EQ(result[1].marks[0].endMs, 51u);
    EXPECT_EQ(result[1].marks[1].startMs, 600u);
}

// ---- Rows from logs -----------------------------------------------------------

// A chip with no model gets one row with a mark per write (runs within 2 ms
// merged); its timer writes are left out; the same log as VGM and VGZ gives
// the same rows and length.
TEST(PictureRows, ChipRowsMarkEveryWriteInS98VgmAndVgz) {
    const std::vector<uint8_t> s98 = TimedLog(S98Builder::Version1(),
                                              {{0, 0, 0xA0, 1},
                                               {0, 0, 0xA4, 2},   // the same tick: one mark
                                               {500, 0, 0x24, 9}, // timer A: no mark
                                               {1230, 1, 0xA0, 3},
                                               {2000, 0, 0x28, 0xF0}},
                                              3000);
    const std::vector<uint8_t> vgm = testing::VgmFromS98(s98);
    const std::vector<uint8_t> vgz = testing::Gzip(vgm);
    for (const auto& [name, bytes] : {std::pair{"s98", &s98}, {"vgm", &vgm}, {"vgz", &vgz}}) {
        SCOPED_TRACE(name);
        const std::optional<LogRows> rows = ReadLogRows(*bytes);
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->lengthMs, 3000u);
        if (!ChannelTracker::Follows(Chip::Opna)) {
            ASSERT_EQ(rows->rows.size(), 1u);
            EXPECT_EQ(rows->rows[0].name, u"OPNA");
            EXPECT_EQ(Starts(rows->rows[0]), (std::vector<uint32_t>{0, 1230, 2000}));
        }
    }
}

// Several devices of an S98 log get a row each, in device order, the second
// of a kind numbered.
TEST(PictureRows, EachDeviceItsRowInDeviceOrder) {
    const std::vector<uint8_t> s98 = TimedLog(S98Builder::Version3({1, 4, 1, 99}),
                                              {{100, 6, 0x10, 1}, {200, 4, 0x08, 15}, {300, 0, 0x08, 15}, {400, 2, 0xA0, 1}},
                                              1000);
    const std::optional<LogRows> rows = ReadLogRows(s98);
    ASSERT_TRUE(rows);
    if (ChannelTracker::Follows(Chip::Psg) || ChannelTracker::Follows(Chip::Opna)) GTEST_SKIP() << "modelled chips";
    std::vector<std::u16string> names;
    for (const PictureRow& row : rows->rows) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"PSG", u"OPNA", u"PSG#2", u"?"}));
    EXPECT_EQ(Starts(rows->rows[2]), std::vector<uint32_t>{200});
}

TEST(PictureRows, BytesThatAreNoLogGiveTheAnswerOnNoRows) {
    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'l', 'o', 'g'};
    const std::vector<uint8_t> brokenGzip = {0x1F, 0x8B, 0x08, 0x00, 0x01};
    for (const auto* bytes : {&junk, &brokenGzip}) {
        const LogPicture picture = BuildLogPicture(*bytes, LoopAnswer());
        EXPECT_TRUE(picture.rows.empty());
        EXPECT_EQ(picture.notes, std::vector<NoteKind>{NoteKind::Unreadable});
        EXPECT_EQ(picture.moments.size(), 2u);
        EXPECT_EQ(picture.lengthMs, kLoopStartMs + kBodyMs);  // the axis reaches the answer's times
    }
    const LogPicture missing = PictureOfFile(u"/nonexistent/song.s98", LoopAnswer());
    EXPECT_EQ(missing.notes, std::vector<NoteKind>{NoteKind::Unreadable});
}

// ---- The answer on the rows ------------------------------------------------------

struct AnswerCase {
    const char* name;
    PictureAnswer answer;
    std::vector<PictureSpan> spans;
    std::vector<PictureMoment> moments;
    std::vector<NoteKind> notes;
    std::optional<uint32_t> seamAt;
};

PictureAnswer NoLoop(NoLoopKind reason, uint32_t from, uint32_t at, uint32_t body = 0) {
    PictureAnswer answer;
    answer.kind = AnswerKind::NoLoop;
    answer.reason = reason;
    answer.fromMs = from;
    answer.atMs = at;
    answer.bodyMs = body;
    return answer;
}

PictureAnswer Rated() {
    PictureAnswer answer;
    answer.kind = AnswerKind::Candidates;
    answer.candidates = {{0, 3000, 500}, {kLoopStartMs, kBodyMs, 2500}};
    answer.searchStartMs = 3000;
    answer.best = 1;
    return answer;
}

TEST(PictureAnswers, EachAnswerDrawsItsStretchesAndMoments) {
    const uint32_t end = kLoopStartMs + kBodyMs;
    PictureAnswer refused;
    const std::vector<AnswerCase> cases = {
        {"loop", LoopAnswer(),
         {{SpanKind::Body, kLoopStartMs, end, -1}, {SpanKind::Replay, end, std::min(end + kBodyMs, kSongLengthMs), -1}},
         {{MomentKind::LoopStart, kLoopStartMs}, {MomentKind::Cut, end}}, {}, end},
        {"breaks", NoLoop(NoLoopKind::Breaks, 1000, 4100, 2000),
         {{SpanKind::Repetition, 1000, 4100, -1}},
         {{MomentKind::RepeatsFrom, 1000}, {MomentKind::Breaks, 4100}}, {}, 4100},
        {"breaks, body unknown", NoLoop(NoLoopKind::Breaks, 1000, 4100),
         {{SpanKind::Repetition, 1000, 4100, -1}},
         {{MomentKind::RepeatsFrom, 1000}, {MomentKind::Breaks, 4100}}, {}, std::nullopt},
        {"ends in silence", NoLoop(NoLoopKind::EndsInSilence, 0, 4000),
         {{SpanKind::Silence, 4000, kSongLengthMs, -1}}, {{MomentKind::SongEnds, 4000}}, {}, std::nullopt},
        {"pass incomplete", NoLoop(NoLoopKind::PassIncomplete, 1000, 0),
         {{SpanKind::Repetition, 1000, kSongLengthMs, -1}},
         {{MomentKind::RepeatsFrom, 1000}, {MomentKind::LogEnds, kSongLengthMs}}, {}, std::nullopt},
        {"no repetition", NoLoop(NoLoopKind::NoRepetition, 0, 0), {}, {}, {NoteKind::NothingRepeats}, std::nullopt},
        {"candidates", Rated(),
         {{SpanKind::Candidate, 0, 3000, 0}, {SpanKind::Candidate, kLoopStartMs, end, 1}},
         {{MomentKind::SearchStart, 3000}}, {}, end},
        {"refused", refused, {}, {}, {NoteKind::Refused}, std::nullopt},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LogPicture picture = BuildLogPicture(LoopingLog(), c.answer);
        EXPECT_EQ(picture.lengthMs, kSongLengthMs);
        ASSERT_EQ(picture.spans.size(), c.spans.size());
        for (size_t i = 0; i < c.spans.size(); ++i) {
            EXPECT_EQ(picture.spans[i].kind, c.spans[i].kind) << i;
            EXPECT_EQ(picture.spans[i].fromMs, c.spans[i].fromMs) << i;
            EXPECT_EQ(picture.spans[i].toMs, c.spans[i].toMs) << i;
            EXPECT_EQ(picture.spans[i].candidate, c.spans[i].candidate) << i;
        }
        ASSERT_EQ(picture.moments.size(), c.moments.size());
        for (size_t i = 0; i < c.moments.size(); ++i) {
            EXPECT_EQ(picture.moments[i].kind, c.moments[i].kind) << i;
            EXPECT_EQ(picture.moments[i].ms, c.moments[i].ms) << i;
        }
        EXPECT_EQ(picture.notes, c.notes);
        EXPECT_EQ(picture.seam.has_value(), c.seamAt.has_value());
        if (picture.seam && c.seamAt) {
            EXPECT_EQ(picture.seam->atMs, *c.seamAt);
        }
    }
}

// ---- The seam ----------------------------------------------------------------------

// Every mark around the cut of a clean loop agrees with the mark one body
// before it; a write too many just after the cut is the one mark that differs,
// at its place.
TEST(PictureSeam, AnExtraNoteAtTheCutIsTheOneThatDiffers) {
    const uint32_t cut = kLoopStartMs + kBodyMs;
    const LogPicture clean = BuildLogPicture(LoopingLog(), LoopAnswer());
    ASSERT_TRUE(clean.seam);
    EXPECT_EQ(clean.seam->beforeMs, kLoopStartMs);  // the log's start bounds the earlier pass
    EXPECT_EQ(clean.seam->afterMs, 2000u);
    EXPECT_GT(clean.seam->agreeing, 0u);
    EXPECT_EQ(clean.seam->differing, 0u);

    const LogPicture extra = BuildLogPicture(LoopingLog(cut + 120), LoopAnswer());
    ASSERT_TRUE(extra.seam);
    EXPECT_EQ(extra.seam->differing, 1u);
    std::vector<int32_t> differing;
    for (const SeamRow& row : extra.seam->rows) {
        for (const SeamMark& mark : row.later) {
            if (!mark.agrees) differing.push_back(mark.startMs);
        }
        for (const SeamMark& mark : row.earlier) EXPECT_TRUE(mark.agrees) << mark.startMs;
    }
    EXPECT_EQ(differing, std::vector<int32_t>{120});
}

// ---- The layout -----------------------------------------------------------------------

const DrawnLine* MomentLine(const PictureDrawing& drawing, PictureColour colour) {
    for (const DrawnLine& line : drawing.lines) {
        if (line.role == PieceRole::Moment && line.colour == colour) return &line;
    }
    return nullptr;
}

// Marks and moments lie at their times on the axis; pointing at them shows
// their times; the words follow the language; nothing is drawn outside the
// box, however many rows a log has.
TEST(PictureLayout, MarksAndMomentsAtTheirTimesWithTipsInTheUsersLanguage) {
    const PictureBox box{469, 250, 0, 64};
    const LogPicture picture = BuildLogPicture(LoopingLog(), LoopAnswer());
    for (const Language language : {Language::Japanese, Language::English}) {
        testing::LanguageGuard guard(language);
        const PictureDrawing drawing = DrawPicture(picture, box);
        size_t marks = 0;
        for (const DrawnRect& rect : drawing.rects) {
            EXPECT_GE(rect.x, 0);
            EXPECT_GE(rect.y, 0);
            EXPECT_LE(rect.x + rect.width, box.width);
            EXPECT_LE(rect.y + rect.height, box.height);
            if (rect.role != PieceRole::Mark) continue;
            ++marks;
            EXPECT_EQ(rect.x, OverviewX(uint32_t(rect.ms), kSongLengthMs, box.width, box.nameWidth)) << rect.ms;
            const auto tip = HoverTip(drawing, rect.x, rect.y + rect.height / 2);
            ASSERT_TRUE(tip);
            EXPECT_NE(tip->find(ClockText(uint32_t(rect.ms))), std::u16string::npos) << ToUtf8(*tip);
        }
        EXPECT_GT(marks, 0u);
        const DrawnLine* start = MomentLine(drawing, PictureColour::LoopStart);
        const DrawnLine* cut = MomentLine(drawing, PictureColour::Cut);
        ASSERT_TRUE(start && cut);
        EXPECT_EQ(start->x1, OverviewX(kLoopStartMs, kSongLengthMs, box.width, box.nameWidth));
        EXPECT_EQ(cut->x1, OverviewX(kLoopStartMs + kBodyMs, kSongLengthMs, box.width, box.nameWidth));
        const auto cutTip = HoverTip(drawing, cut->x1, cut->y2 - 1);
        ASSERT_TRUE(cutTip);
        EXPECT_EQ(*cutTip, language == Language::English ? u"End 0:03.000 (the second pass begins)"
                                                         : u"ループ終了 0:03.000(2周目の始まり)");
        EXPECT_FALSE(HoverTip(drawing, box.width - 1, box.height - 1));
    }

    // Sixty chips: rows beyond the room are left out, none drawn outside.
    std::vector<uint32_t> devices(60, 1);
    std::vector<testing::TimedWrite> writes;
    for (uint8_t d = 0; d < 60; ++d) writes.push_back({uint32_t(d) * 10, uint8_t(2 * d), 0x08, 15});
    const LogPicture crowded = BuildLogPicture(TimedLog(S98Builder::Version3(devices), writes, 2000), LoopAnswer(0, 1000));
    const PictureDrawing drawing = DrawPicture(crowded, box);
    for (const DrawnRect& rect : drawing.rects) EXPECT_LE(rect.y + rect.height, box.height);
    for (const DrawnText& text : drawing.texts) EXPECT_LE(text.y + kPictureTextHeight, box.height) << ToUtf8(text.text);
}

// ---- The SVG file --------------------------------------------------------------------

TEST(PictureSvg, NamedBesideTheInputAndWrittenWhole) {
    EXPECT_EQ(PictureSvgPath(u"/music/song.s98", true), u"/music/song.s98.loop.svg");
    EXPECT_EQ(PictureSvgPath(u"/music/song.s98", false), u"/music/song.s98.svg");
    testing::TempDir dir;
    const std::u16string path = testing::U16(dir / "song.s98.loop.svg");
    ASSERT_TRUE(WritePictureSvg(path, BuildLogPicture(LoopingLog(), LoopAnswer())));
    std::ifstream in(dir / "song.s98.loop.svg", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("<?xml", 0), 0u);
    EXPECT_NE(text.str().find("</svg>"), std::string::npos);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"song.s98.loop.svg"});  // no temporary file left
    EXPECT_FALSE(WritePictureSvg(testing::U16(dir / "missing" / "x.svg"), BuildLogPicture(LoopingLog(), LoopAnswer())));
}

}  // namespace
}  // namespace vemto
