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
#include "window/check_words.h"
#include "window/picture_answer.h"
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
// log; a one-shot (an attack on a channel that is not held) is a note of no
// length; a channel that never sounds gets no row; the chip's own writes come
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
    rows.Heard(Change(3, false, true), 700);      // a rhythm hit
    rows.Heard(Change(3, false, true), 800);
    const std::vector<PictureRow> result = rows.Finish(900);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].name, u"ch2");
    EXPECT_EQ(result[0].kind, RowKind::Channel);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{100, 300}, {400, 500}, {500, 900}};
    ASSERT_EQ(result[0].marks.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result[0].marks[i].startMs, expected[i].first) << i;
        EXPECT_EQ(result[0].marks[i].endMs, expected[i].second) << i;
        EXPECT_EQ(result[0].marks[i].kind, MarkKind::Note);
    }
    EXPECT_EQ(result[1].name, u"ch3");
    ASSERT_EQ(result[1].marks.size(), 2u);
    for (const PictureMark& hit : result[1].marks) {
        EXPECT_EQ(hit.endMs, hit.startMs);
        EXPECT_EQ(hit.kind, MarkKind::Note);
    }
    EXPECT_EQ(Starts(result[1]), (std::vector<uint32_t>{700, 800}));
    EXPECT_EQ(result[2].kind, RowKind::Chip);
    ASSERT_EQ(result[2].marks.size(), 2u);
    EXPECT_EQ(result[2].marks[0].startMs, 50u);
    EXPECT_EQ(result[2].marks[0].endMs, 51u);
    EXPECT_EQ(result[2].marks[1].startMs, 600u);
}

const DrawnLine* MomentLine(const PictureDrawing& drawing, PictureColour colour) {
    for (const DrawnLine& line : drawing.lines) {
        if (line.role == PieceRole::Moment && line.colour == colour) return &line;
    }
    return nullptr;
}

// ---- Rows from logs -----------------------------------------------------------

// (start, end) of each mark of a row.
std::vector<std::pair<uint32_t, uint32_t>> Spans(const PictureRow& row) {
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (const PictureMark& mark : row.marks) spans.emplace_back(mark.startMs, mark.endMs);
    return spans;
}

// The writes of a modelled chip that its model does not follow (here OPNA
// ADPCM memory data) get the chip's own row after its channels, a mark per
// run of writes; its timer writes make no mark; the same log as VGM and VGZ
// gives the same rows and length.
TEST(PictureRows, ChipRowsMarkEveryWriteInS98VgmAndVgz) {
    const std::vector<uint8_t> s98 = TimedLog(S98Builder::Version1(),
                                              {{0, 0, 0x28, 0xF0},  // FM1 keyed on
                                               {0, 1, 0x08, 1},
                                               {0, 1, 0x08, 2},     // the same tick: one mark
                                               {500, 0, 0x24, 9},   // timer A: no mark
                                               {1230, 1, 0x08, 3},
                                               {2000, 0, 0x28, 0x00},
                                               {2000, 1, 0x08, 4}},
                                              3000);
    const std::vector<uint8_t> vgm = testing::VgmFromS98(s98);
    const std::vector<uint8_t> vgz = testing::Gzip(vgm);
    for (const auto& [name, bytes] : {std::pair{"s98", &s98}, {"vgm", &vgm}, {"vgz", &vgz}}) {
        SCOPED_TRACE(name);
        const std::optional<LogRows> rows = ReadLogRows(*bytes);
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->lengthMs, 3000u);
        ASSERT_EQ(rows->rows.size(), 2u);
        EXPECT_EQ(rows->rows[0].name, u"OPNA FM1");
        EXPECT_EQ(Spans(rows->rows[0]), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2000}}));
        EXPECT_EQ(rows->rows[1].name, u"OPNA");
        EXPECT_EQ(rows->rows[1].kind, RowKind::Chip);
        EXPECT_EQ(Starts(rows->rows[1]), (std::vector<uint32_t>{0, 1230, 2000}));
    }
}

// Several devices of an S98 log get their rows in device order, the second
// of a kind numbered, a device vemto has no model of one row for its writes.
TEST(PictureRows, EachDeviceItsRowInDeviceOrder) {
    const std::vector<uint8_t> s98 = TimedLog(S98Builder::Version3({1, 4, 1, 99}),
                                              {{100, 6, 0x10, 1},     // the unknown device
                                               {200, 4, 0x08, 15},    // PSG#2 A up
                                               {300, 0, 0x08, 15},    // PSG A up
                                               {400, 2, 0x28, 0xF0}}, // OPNA FM1 keyed on
                                              1000);
    const std::optional<LogRows> rows = ReadLogRows(s98);
    ASSERT_TRUE(rows);
    std::vector<std::u16string> names;
    for (const PictureRow& row : rows->rows) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"PSG A", u"OPNA FM1", u"PSG#2 A", u"?"}));
    ASSERT_EQ(rows->rows.size(), 4u);
    const std::vector<std::pair<uint32_t, uint32_t>> expected[] = {{{300, 1000}}, {{400, 1000}}, {{200, 1000}}, {{100, 100}}};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Spans(rows->rows[i]), expected[i]) << i;
}

// ---- Note rows of real logs ------------------------------------------------------

struct NoteRowsCase {
    const char* name;
    uint32_t deviceType;  // S98 device type
    std::vector<testing::TimedWrite> writes;
    std::vector<std::pair<std::u16string, std::vector<std::pair<uint32_t, uint32_t>>>> rows;  // name, (start, end) marks
};

// Each channel that sounds gets a row, a note from where it starts (a key-on,
// a level brought up, an envelope restarted) to where the channel falls
// silent or the next note starts; a note still sounding ends with the log. A
// rhythm hit, and a key-on under a silent level (struck, as the search hears
// it), are notes of no length; a channel that is only prepared gets no row.
TEST(PictureRows, NoteRowsOfRealLogs) {
    const std::vector<NoteRowsCase> cases = {
        {"PSG", 1,
         {{0, 0, 0x00, 0xFC}, {0, 0, 0x08, 15},                      // A: a tone, level up
          {200, 0, 0x02, 0x40}, {200, 0, 0x03, 0x01}, {200, 0, 0x09, 15},  // B
          {300, 0, 0x08, 0},                                          // A falls silent
          {400, 0, 0x07, 0x3A},                                       // the mixer cuts B's tone and noise
          {500, 0, 0x08, 12},                                         // A sounds again
          {600, 0, 0x00, 0xE0},                                       // a pitch change: the same note
          {700, 0, 0x08, 0x10}, {700, 0, 0x0D, 0x0E},                 // the envelope takes A: a new note
          {850, 0, 0x0D, 0x0E},                                       // restarted: a new note
          {900, 0, 0x04, 0x80}, {900, 0, 0x05, 0x01}},                // C prepared, its level 0: no row
         {{u"PSG A", {{0, 300}, {500, 700}, {700, 850}, {850, 1000}}}, {u"PSG B", {{200, 400}}}}},
        {"OPNA", 4,
         {{0, 0, 0xA4, 0x22}, {0, 0, 0xA0, 0x6A}, {0, 0, 0x28, 0xF0},  // FM1 keyed on
          {100, 1, 0xA4, 0x22}, {100, 1, 0xA0, 0x9A}, {100, 0, 0x28, 0xF4},  // FM4 (second port)
          {150, 0, 0x4D, 0x7F}, {150, 0, 0x28, 0xF1},                 // FM2 struck at full attenuation
          {150, 0, 0xA6, 0x22}, {150, 0, 0xA2, 0x6A}, {150, 0, 0x4E, 0x00},  // FM3 prepared, never keyed on
          {200, 0, 0x08, 15},                                         // SSG A up
          {300, 0, 0x28, 0x04}, {300, 0, 0x28, 0xF4},                 // FM4 struck again
          {400, 0, 0x28, 0x00},                                       // FM1 keyed off
          {500, 0, 0x11, 0x3F}, {500, 0, 0x18, 0xDF}, {500, 0, 0x10, 0x01},  // rhythm BD hit
          {600, 0, 0x28, 0x04},
          {700, 0, 0x10, 0x01},
          {800, 0, 0x08, 0}},
         {{u"OPNA FM1", {{0, 400}}},
          {u"OPNA FM2", {{150, 150}}},
          {u"OPNA FM4", {{100, 300}, {300, 600}}},
          {u"OPNA SSG A", {{200, 800}}},
          {u"OPNA Rhythm BD", {{500, 500}, {700, 700}}}}},
        {"OPLL", 6,
         {{0, 0, 0x10, 0xAC}, {0, 0, 0x30, 0x30}, {0, 0, 0x20, 0x18},  // FM1: instrument 3 at volume 0, keyed on
          {100, 0, 0x11, 0xB0}, {100, 0, 0x31, 0x1F}, {100, 0, 0x21, 0x18},  // FM2 at volume 15, still heard
          {200, 0, 0x11, 0xC0},                                       // a pitch change: the same note
          {300, 0, 0x20, 0x08},                                       // FM1 keyed off
          {500, 0, 0x21, 0x08},
          {600, 0, 0x36, 0x00}, {600, 0, 0x0E, 0x30},                 // rhythm mode, BD hit
          {650, 0, 0x0E, 0x20},
          {700, 0, 0x0E, 0x30},
          {800, 0, 0x12, 0x80}},                                      // FM3 prepared, never keyed: no row
         {{u"OPLL FM1", {{0, 300}}}, {u"OPLL FM2", {{100, 500}}}, {u"OPLL BD", {{600, 600}, {700, 700}}}}},
    };
    for (const NoteRowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LogRows> rows = ReadLogRows(TimedLog(S98Builder::Version3({c.deviceType}), c.writes, 1000));
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->lengthMs, 1000u);
        ASSERT_EQ(rows->rows.size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(rows->rows[i].kind, RowKind::Channel) << i;
            EXPECT_EQ(rows->rows[i].name, c.rows[i].first) << i;
            EXPECT_EQ(Spans(rows->rows[i]), c.rows[i].second) << ToUtf8(c.rows[i].first);
        }
    }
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
        // With no rows under it, the cut's line still tells its time all along.
        const PictureDrawing drawing = DrawPicture(picture, PictureBox{469, 250, 0, 64});
        const DrawnLine* cut = MomentLine(drawing, PictureColour::Cut);
        ASSERT_TRUE(cut);
        EXPECT_TRUE(HoverTip(drawing, cut->x1, cut->y2 - 1));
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

// Every note around the cut of a clean loop agrees with the note one body
// before it; a note too many just after the cut is the one mark that differs,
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

// ---- The check of a file's own loop --------------------------------------------------

// A checked file whose loop is LoopingLog's own (1 s to the cut at 3 s): the
// check found FM2 and FM4 sounding otherwise after the jump, and FM6, which
// the log never plays. The log's FM4 note at 5.4 s lies outside the close-up.
LoopCheckOutcome CheckedLoopingLog(LogFormat format) {
    LoopCheckOutcome checked;
    checked.kind = OutcomeKind::LoopWrong;
    checked.format = format;
    checked.loopStart = FilePoint{100, 1.0, 0};
    checked.loopEnd = FilePoint{300, 3.0, 0};
    CheckFinding seam;
    seam.kind = FindingKind::SeamSoundsOtherwise;
    const std::pair<uint8_t, uint8_t> differing[] = {{1, kSeamPitch}, {3, kSeamKeyed}, {5, kSeamLoudness}};
    for (const auto& [channel, aspects] : differing) {
        SeamChannel differs;
        differs.chip = Chip::Opna;
        differs.channel = channel;
        differs.aspects = aspects;
        differs.fromSeconds = 0.25;
        differs.untilSeconds = 0.45;
        seam.channels.push_back(differs);
    }
    checked.findings.push_back(seam);
    return checked;
}

// The rows of the channels the check names are marked in the seam's close-up,
// in S98 and VGM alike (whose chips the rows number otherwise), a row with no
// mark near the seam included; a channel with no row is passed over.
TEST(PictureCheck, TheChannelsThatSoundOtherwiseAreMarkedInTheSeamsCloseUp) {
    const std::vector<uint8_t> s98 = LoopingLog(5400);
    const std::pair<LogFormat, std::vector<uint8_t>> logs[] = {{LogFormat::S98, s98},
                                                               {LogFormat::Vgm, testing::VgmFromS98(s98)}};
    for (const auto& [format, bytes] : logs) {
        SCOPED_TRACE(format == LogFormat::Vgm ? "VGM" : "S98");
        const LogPicture picture = BuildLogPicture(bytes, PictureAnswerOfCheck(CheckedLoopingLog(format)));
        ASSERT_TRUE(picture.seam);
        std::vector<std::u16string> checked, unchecked;
        for (const SeamRow& row : picture.seam->rows) {
            (row.checked ? checked : unchecked).push_back(picture.rows[row.row].name);
        }
        EXPECT_EQ(checked, (std::vector<std::u16string>{u"OPNA FM2", u"OPNA FM4"}));
        EXPECT_FALSE(unchecked.empty());
    }
}

// A file with no loop point has no loop to draw: the picture holds its rows
// and the check's verdict above them, not a refusal.
TEST(PictureCheck, AFileWithNoLoopPointIsDrawnWithItsVerdict) {
    testing::LanguageGuard guard(Language::Japanese);
    LoopCheckOutcome checked;
    checked.kind = OutcomeKind::NoLoopPoint;
    const LogPicture picture = BuildLogPicture(LoopingLog(5400), PictureAnswerOfCheck(checked));
    EXPECT_EQ(picture.answer, AnswerKind::Checked);
    EXPECT_TRUE(picture.notes.empty());
    EXPECT_FALSE(picture.rows.empty());
    EXPECT_TRUE(picture.spans.empty());
    EXPECT_TRUE(picture.moments.empty());
    const PictureDrawing drawing = DrawPicture(picture, PictureBox{469, 0, 16, 64});
    ASSERT_FALSE(drawing.texts.empty());
    EXPECT_EQ(drawing.texts[0].text, ResultText(checked));
}

// The marks drawn: a bar and the channel's label in the differing colour,
// its finding's line as the tip. Above the picture the verdict, and the seam's
// channels in one line whose tip is every channel's finding.
TEST(PictureCheck, TheVerdictAndFindingsStandAboveThePicture) {
    testing::LanguageGuard guard(Language::Japanese);
    const LogPicture picture = BuildLogPicture(LoopingLog(5400), PictureAnswerOfCheck(CheckedLoopingLog(LogFormat::S98)));
    const PictureDrawing drawing = DrawPicture(picture, PictureBox{469, 0, 16, 64});
    std::vector<std::u16string> tips;
    for (const DrawnRect& rect : drawing.rects) {
        if (rect.role != PieceRole::SeamChannel) continue;
        EXPECT_EQ(rect.colour, PictureColour::Differ);
        const auto tip = HoverTip(drawing, rect.x + 1, rect.y + rect.height / 2);
        ASSERT_TRUE(tip);
        tips.push_back(*tip);
        const bool labelled = std::any_of(drawing.texts.begin(), drawing.texts.end(), [&](const DrawnText& text) {
            return text.colour == PictureColour::Differ && text.y >= rect.y && text.y < rect.y + rect.height &&
                   tip->find(text.text) != std::u16string::npos;
        });
        EXPECT_TRUE(labelled) << ToUtf8(*tip);
    }
    EXPECT_EQ(tips, (std::vector<std::u16string>{
                        u"つなぎ目のあとOPNA FM2の音程が1周目と違います(ループ開始から0.250〜0.450)",
                        u"つなぎ目のあとOPNA FM4のキーオンが1周目と違います(ループ開始から0.250〜0.450)"}));
    ASSERT_GE(drawing.texts.size(), 3u);
    EXPECT_EQ(drawing.texts[0].text, u"ループが正しくありません");
    const DrawnText& channels = drawing.texts[1];
    EXPECT_EQ(channels.text, u"つなぎ目のあと1周目と違うチャンネル:OPNA FM2, OPNA FM4, OPNA FM6");
    EXPECT_EQ(channels.y, drawing.texts[0].y + kPictureTextHeight);
    EXPECT_EQ(HoverTip(drawing, channels.x + 1, channels.y + 1),
              tips[0] + u"\n" + tips[1] + u"\n" + u"つなぎ目のあとOPNA FM6の音量が1周目と違います(ループ開始から0.250〜0.450)");
    EXPECT_EQ(drawing.texts[2].text.find(u"つなぎ目"), std::u16string::npos);  // no line a channel
    // A loop the check did not answer has no such marks.
    const PictureDrawing plain = DrawPicture(BuildLogPicture(LoopingLog(5400), LoopAnswer()), PictureBox{469, 0, 16, 64});
    EXPECT_TRUE(std::none_of(plain.rects.begin(), plain.rects.end(),
                             [](const DrawnRect& rect) { return rect.role == PieceRole::SeamChannel; }));
}

// A split log: each song's stretch shaded from its start to its end, in turn
// in two colours, with its number at its start and its stretch as its tip; a
// song that loops has its body as a bar from its loop start to its cut, with
// a line at the cut; the split's result and a line a song stand above the
// picture. A refused log draws no songs.
TEST(PictureSplit, EachSongsStretchIsMarkedWithItsNumber) {
    testing::LanguageGuard guard(Language::Japanese);
    SplitOutcome split;
    split.kind = OutcomeKind::Split;
    split.candidates = 3;
    split.songs.resize(3);
    const double bounds[][2] = {{0.5, 2.0}, {2.0, 3.25}, {4.0, 5.4}};
    for (size_t i = 0; i < split.songs.size(); ++i) {
        split.songs[i].number = uint32_t(i + 1);
        split.songs[i].start.seconds = bounds[i][0];
        split.songs[i].end.seconds = bounds[i][1];
    }
    split.songs[0].loopStartInLog = 1.0;
    split.songs[0].loopEndInLog = 1.75;
    const LogPicture picture = BuildLogPicture(LoopingLog(5400), PictureAnswerOfSplit(split));
    ASSERT_EQ(picture.spans.size(), 3u);
    const PictureBox box{469, 0, 16, 64};
    const PictureDrawing drawing = DrawPicture(picture, box);
    std::vector<const DrawnRect*> spans;
    for (const DrawnRect& rect : drawing.rects) {
        if (rect.role == PieceRole::Span) spans.push_back(&rect);
    }
    ASSERT_EQ(spans.size(), 3u);
    const PictureColour colours[] = {PictureColour::Body, PictureColour::Replay, PictureColour::Body};
    const std::u16string_view numbers[] = {u"曲1", u"曲2", u"曲3"};
    const std::u16string tips[] = {u"曲1 0:00.500〜0:02.000", u"曲2 0:02.000〜0:03.250", u"曲3 0:04.000〜0:05.400"};
    for (size_t i = 0; i < spans.size(); ++i) {
        const uint32_t from = uint32_t(bounds[i][0] * 1000), to = uint32_t(bounds[i][1] * 1000);
        const int x = OverviewX(from, picture.lengthMs, box.width, box.nameWidth);
        EXPECT_EQ(spans[i]->ms, int64_t(from)) << i;
        EXPECT_EQ(spans[i]->x, x) << i;
        EXPECT_EQ(spans[i]->x + spans[i]->width, OverviewX(to, picture.lengthMs, box.width, box.nameWidth)) << i;
        EXPECT_EQ(spans[i]->colour, colours[i]) << i;
        // Inside the span, clear of the next song's start line.
        EXPECT_EQ(HoverTip(drawing, x + 2, spans[i]->y + spans[i]->height - 1), tips[i]) << i;
        const std::u16string_view number = numbers[i];
        const bool labelled = std::any_of(drawing.texts.begin(), drawing.texts.end(),
                                          [&](const DrawnText& text) { return text.text == number && text.x == x + 3; });
        EXPECT_TRUE(labelled) << i;
        const bool lined = std::any_of(drawing.lines.begin(), drawing.lines.end(), [&](const DrawnLine& line) {
            return line.role == PieceRole::Moment && line.x1 == x && line.ms == int64_t(from);
        });
        EXPECT_TRUE(lined) << i;
    }
    // Only the first song loops.
    std::vector<const DrawnRect*> loops;
    for (const DrawnRect& rect : drawing.rects) {
        if (rect.role == PieceRole::SongLoop) loops.push_back(&rect);
    }
    ASSERT_EQ(loops.size(), 1u);
    const int loopX = OverviewX(1000, picture.lengthMs, box.width, box.nameWidth);
    const int cutX = OverviewX(1750, picture.lengthMs, box.width, box.nameWidth);
    EXPECT_EQ(loops[0]->x, loopX);
    EXPECT_EQ(loops[0]->x + loops[0]->width, cutX);
    EXPECT_EQ(HoverTip(drawing, loopX + 1, loops[0]->y + 1), u"1周目 0:01.000〜0:01.750(ループ長0:00.750)");
    const bool cutLined = std::any_of(drawing.lines.begin(), drawing.lines.end(), [&](const DrawnLine& line) {
        return line.role == PieceRole::Moment && line.x1 == cutX && line.ms == 1750 && line.colour == PictureColour::Cut;
    });
    EXPECT_TRUE(cutLined);
    ASSERT_GE(drawing.texts.size(), 4u);
    EXPECT_EQ(drawing.texts[0].text, u"3曲に分けました");
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(drawing.texts[1 + i].text, tips[i]) << i;
    // Songs and labels stay below the lines above the picture.
    EXPECT_GE(spans[0]->y, drawing.texts[3].y + kPictureTextHeight);

    SplitOutcome refused;
    refused.kind = OutcomeKind::Refused;
    const LogPicture none = BuildLogPicture(LoopingLog(5400), PictureAnswerOfSplit(refused));
    EXPECT_EQ(none.answer, AnswerKind::Refused);
    EXPECT_TRUE(none.spans.empty());
}

// ---- The layout -----------------------------------------------------------------------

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
        // Each note reaches from its start to its end (a note of no length, and
        // one shorter than a pixel, is a pixel wide); none is left out.
        size_t notes = 0;
        for (const PictureRow& row : picture.rows) {
            for (const PictureMark& mark : row.marks) {
                ++notes;
                const int x0 = OverviewX(mark.startMs, kSongLengthMs, box.width, box.nameWidth);
                const int x1 = std::max(OverviewX(mark.endMs, kSongLengthMs, box.width, box.nameWidth), x0 + 1);
                const bool drawn = std::any_of(drawing.rects.begin(), drawing.rects.end(), [&](const DrawnRect& rect) {
                    return rect.role == PieceRole::Mark && rect.ms == mark.startMs && rect.x == x0 && rect.x + rect.width == x1;
                });
                EXPECT_TRUE(drawn) << ToUtf8(row.name) << " " << mark.startMs << "-" << mark.endMs;
            }
        }
        EXPECT_GT(notes, 0u);
        EXPECT_EQ(marks, notes);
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

// A note that the next follows at once ends a pixel early, so that each
// start shows, on the overview and in the seam's close-up; notes whose starts
// lie within a pixel, and writes that meet, are one mark, its tip telling the
// whole stretch.
TEST(PictureLayout, NotesThatFollowAtOnceShowWhereEachStarts) {
    using enum MarkKind;
    LogPicture picture;
    picture.lengthMs = 4000;  // 10 ms a pixel in the box below, the plot from x 64
    picture.rows = {
        {RowKind::Channel, 0, Chip::Opna, 0, u"FM1",
         {{0, 1000, Note}, {1000, 2000, Note}, {2000, 2005, Note}, {2005, 2010, Note}, {2500, 4000, Note}}},
        {RowKind::Chip, 0, Chip::Opna, 0, u"OPNA", {{0, 0, Write}, {5, 5, Write}, {10, 10, Write}, {100, 100, Write}}}};
    // The close-up: 2 s either side of 2 s, also 10 ms a pixel.
    picture.seam = PictureSeam{2000, 2000, 2000, 2000, {{0, {}, {{-500, 0, Note, true}, {0, 500, Note, false}}, std::nullopt}}, 1, 1};
    const PictureDrawing drawing = DrawPicture(picture, PictureBox{468, 100, 0, 60});
    struct Drawn {
        int64_t ms;
        int x, width;
        bool operator==(const Drawn&) const = default;
    };
    std::vector<Drawn> drawn;
    const DrawnRect* joined = nullptr;
    for (const DrawnRect& rect : drawing.rects) {
        if (rect.role != PieceRole::Mark && rect.role != PieceRole::SeamLater) continue;
        drawn.push_back({rect.ms, rect.x, rect.width});
        if (rect.role == PieceRole::Mark && rect.ms == 2000) joined = &rect;
    }
    const std::vector<Drawn> expected = {{0, 64, 99}, {1000, 164, 99}, {2000, 264, 1}, {2500, 314, 150},
                                         {0, 64, 2}, {100, 74, 1}, {-500, 214, 49}, {0, 264, 50}};
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(drawn[i] == expected[i]) << i << ": " << drawn[i].ms << " at " << drawn[i].x << ", " << drawn[i].width << " wide";
    }
    ASSERT_TRUE(joined);
    const auto tip = HoverTip(drawing, joined->x, joined->y + joined->height / 2);
    ASSERT_TRUE(tip);
    EXPECT_EQ(*tip, u"FM1 0:02.000\u20130:02.010");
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
