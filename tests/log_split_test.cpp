// The split of a log of many songs, on generated OPNA logs: songs that loop
// and songs that do not, joined by silence with no writes, by a driver's idle
// frames, directly, or with a short jingle between them, and songs that rely
// on the set-up an earlier song wrote; each as an S98 of 1 ms ticks, one of
// 10 ms ticks and a VGM. The tests decode the log and every song's file with
// a register shadow of their own.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/automatic/auto_loop_job.h"
#include "engine/check/loop_check.h"
#include "engine/formats/command_stream.h"
#include "engine/split/log_split.h"
#include "tests/support/gzip.h"
#include "tests/support/json_run.h"
#include "tests/support/log_forms.h"
#include "tests/support/loop_log.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"
#include "tests/support/vgm_from_s98.h"

namespace vemto {
namespace {

using nlohmann::json;
using testing::GetU32;
using testing::MusicSection;
using testing::S98Builder;
using testing::Section;
using testing::TempDir;

using testing::ExtensionOf;
using testing::Form;
using testing::FormName;
using testing::kForms;
using testing::TickMsOf;


constexpr double kStepMs = 120.37;  // MusicSection's step
constexpr double kFrameMs = 1000.0 / 60;
constexpr int kIntroSteps = 10;
constexpr int kBodySteps = 30;  // 3.6 s, played kPasses times
constexpr int kPasses = 3;
constexpr int kThroughSteps = 50;  // a song that does not loop: 6 s of music that never repeats
constexpr int kJingleSteps = 24;   // 2.9 s
constexpr double kLeadInMs = 1500;
constexpr double kPauseMs = 2500;  // with the jingle before it, longer than the shortest song (5 s)

// An OPNA log as a driver plays it: music steps on a clock of 1 or 10 ms
// ticks; with frames, the timer reloaded on every 60 Hz frame throughout and,
// while no song plays, every channel keyed off and the SSG levels zeroed on
// every frame, a song starting on a frame.
class DriverLog {
public:
    DriverLog(uint32_t tickMs, bool frames) : song_(S98Builder::Version1()), tickMs_(tickMs), frames_(frames) {
        song_.Timer(tickMs, 1000);
    }

    // Plays the steps; returns the index (among all writes of the log) of the first step's first write.
    size_t Play(const Section& section) {
        size_t first = SIZE_MAX;
        for (const testing::Step& step : section) {
            Frames(now_, false);
            WaitUntil(TickAt(now_));
            first = std::min(first, writes_);
            for (const auto& w : step.writes) Write(w[0], w[1], w[2]);
            now_ += step.ms;
        }
        return first;
    }

    // The song's last notes end.
    void KeysOff() {
        Frames(now_, false);
        WaitUntil(TickAt(now_));
        for (uint8_t ch = 0; ch < 6; ++ch) Write(0, 0x28, uint8_t(ch % 3 | (ch / 3) << 2));
    }

    // Nothing sounds for `ms` (with frames, up to the next frame, with idle writes on every frame before it).
    void Pause(double ms) {
        now_ += ms;
        if (!frames_) return;
        const auto frame = uint64_t(std::ceil(now_ / kFrameMs));
        now_ = double(frame) * kFrameMs;
        while (nextFrame_ < frame) Frame(true);
    }

    std::vector<uint8_t> Finish() {
        Frames(now_, false);
        WaitUntil(TickAt(now_));
        song_.End();
        return song_.Bytes();
    }

private:
    uint32_t TickAt(double ms) const { return uint32_t(std::floor((ms + 0.37) / tickMs_)); }

    void WaitUntil(uint32_t tick) {
        if (tick <= ticks_) return;
        if (tick - ticks_ == 1) song_.Tick();
        else song_.Wait(tick - ticks_);
        ticks_ = tick;
    }

    void Write(uint8_t port, uint8_t reg, uint8_t data) {
        song_.Write(port, reg, data);
        ++writes_;
    }

    void Frames(double untilMs, bool idle) {
        while (frames_ && double(nextFrame_) * kFrameMs <= untilMs) Frame(idle);
    }

    void Frame(bool idle) {
        WaitUntil(TickAt(double(nextFrame_++) * kFrameMs));
        Write(0, 0x27, 0x2A);  // timer B reloaded, its flag reset
        Write(0, 0x26, 0xC8);
        if (!idle) return;
        for (uint8_t ch = 0; ch < 6; ++ch) Write(0, 0x28, uint8_t(ch % 3 | (ch / 3) << 2));
        for (uint8_t reg = 0x08; reg <= 0x0A; ++reg) Write(0, reg, 0);
    }

    S98Builder song_;
    double tickMs_;
    bool frames_;
    double now_ = 0;
    uint32_t ticks_ = 0;
    uint64_t nextFrame_ = 0;
    size_t writes_ = 0;
};

// A song: an intro and a body played kPasses times, or music that never repeats.
// With its set-up it first writes the chips' modes and its instruments.
struct SongPlan {
    bool loops = true;
    bool setUp = true;
};

// Six-channel FM mode, every channel's algorithm, feedback, multiples and
// panning (other for every seed), the SSG mixer.
std::vector<std::array<uint8_t, 3>> SetUpWrites(uint32_t seed) {
    std::vector<std::array<uint8_t, 3>> writes{{0, 0x29, 0x80}, {0, 0x07, 0x38}};
    for (uint8_t port = 0; port < 2; ++port) {
        for (uint8_t slot = 0; slot < 3; ++slot) {
            writes.push_back({port, uint8_t(0xB0 + slot), uint8_t(0x08 * (seed % 8) | (seed + slot) % 8)});
            writes.push_back({port, uint8_t(0xB4 + slot), uint8_t(0x40 << (seed % 2))});
            for (uint8_t op = 0; op < 4; ++op) writes.push_back({port, uint8_t(0x30 + 4 * op + slot), uint8_t(seed + op)});
        }
    }
    return writes;
}

// Plays a song; returns the index of its first write.
size_t PlaySong(DriverLog& log, const SongPlan& plan, uint32_t seed) {
    Section opening = MusicSection(seed, plan.loops ? kIntroSteps : kThroughSteps);
    if (plan.setUp) {
        const auto setUp = SetUpWrites(seed);
        opening[0].writes.insert(opening[0].writes.begin(), setUp.begin(), setUp.end());
    }
    const size_t first = log.Play(opening);
    const Section body = MusicSection(seed + 1, kBodySteps);
    for (int pass = 0; plan.loops && pass < kPasses; ++pass) log.Play(body);
    return first;
}

enum class Join { Silence, DriverFrames, Direct, Jingle };

struct JoinCase {
    const char* name;
    Join join;
    std::vector<SongPlan> songs;
};

// The log of a case: a lead-in silence, the songs joined as the case says, silence at the end.
struct BuiltLog {
    std::vector<uint8_t> bytes;
    std::vector<size_t> firstWrites;  // each song's
    std::vector<size_t> jingles;      // each jingle's first write
};

std::vector<uint8_t> InForm(const std::vector<uint8_t>& s98, Form form) {
    return form == Form::Vgm ? testing::VgmFromS98(s98) : s98;
}

BuiltLog BuildLog(const JoinCase& c, Form form, uint32_t seed) {
    DriverLog log(TickMsOf(form), c.join == Join::DriverFrames);
    BuiltLog built;
    log.Pause(kLeadInMs);
    for (size_t i = 0; i < c.songs.size(); ++i) {
        if (i > 0 && c.join == Join::Jingle) {
            built.jingles.push_back(log.Play(MusicSection(seed + 500 + uint32_t(i), kJingleSteps)));
            log.KeysOff();
            log.Pause(kPauseMs);
        }
        built.firstWrites.push_back(PlaySong(log, c.songs[i], seed + 10 * uint32_t(i)));
        if (c.join == Join::Direct) continue;
        log.KeysOff();
        log.Pause(kPauseMs);
    }
    if (c.join == Join::Direct) log.KeysOff();
    log.Pause(500);
    built.bytes = InForm(log.Finish(), form);
    return built;
}

// ------------------------------------------------------------ the test's own decoding

using testing::DecodedLog;
using testing::LogWrite;

DecodedLog Decode(const std::vector<uint8_t>& bytes, Form form) { return testing::DecodeLog(bytes, form); }

// A write that keys an FM note on.
bool KeysOn(const LogWrite& w) { return w.port == 0 && w.reg == 0x28 && (w.data & 0xF0) != 0; }

size_t FirstKeyOnFrom(const DecodedLog& log, size_t from) {
    while (from < log.writes.size() && !KeysOn(log.writes[from])) ++from;
    return from;
}

// The registers the writes [0, end) leave set; the key register and the
// timers, which a song's state prefix leaves out, are not kept.
std::map<std::pair<uint8_t, uint8_t>, uint8_t> Shadow(const DecodedLog& log, size_t end) {
    std::map<std::pair<uint8_t, uint8_t>, uint8_t> registers;
    for (size_t i = 0; i < end && i < log.writes.size(); ++i) {
        const LogWrite& w = log.writes[i];
        if (w.port == 0 && (w.reg == 0x28 || (w.reg >= 0x24 && w.reg <= 0x27))) continue;
        registers[{w.port, w.reg}] = w.data;
    }
    return registers;
}

SplitOutcome Split(const std::filesystem::path& path, std::vector<double> splitAt = {}) {
    testing::CollectedLines events;
    return RunLogSplit(testing::U16(path), testing::U16(path), splitAt, events);
}

std::string SongName(const std::filesystem::path& path, uint32_t number, Form form) {
    return path.string() + (number < 10 ? ".0" : ".") + std::to_string(number) + ExtensionOf(form);
}

double SecondsOf(uint64_t time, Form form) {
    return form == Form::Vgm ? double(time) / 44100 : double(time) * TickMsOf(form) / 1000;
}

// The loop the automatic mode finds in a song played alone (after the set-up
// it relies on), its start counted from the song's first sound.
struct AloneLoop {
    double start = 0;
    double body = 0;
};

std::optional<AloneLoop> LoopAlone(const SongPlan& plan, uint32_t seed, uint32_t setUpSeed, Form form, bool frames) {
    DriverLog log(TickMsOf(form), frames);
    log.Pause(kLeadInMs);
    if (!plan.setUp) log.Play(Section{testing::Step{SetUpWrites(setUpSeed), 0}});
    const size_t first = PlaySong(log, plan, seed);
    log.KeysOff();
    log.Pause(500);
    const std::vector<uint8_t> bytes = InForm(log.Finish(), form);
    TempDir dir;
    const std::filesystem::path path = dir / (std::string("alone") + ExtensionOf(form));
    testing::WriteBytes(path, bytes);
    testing::CollectedLines events;
    const AutoLoopOutcome automatic = RunAutoLoopSearch(testing::U16(path), testing::U16(path), false, events);
    if (!automatic.loop) return std::nullopt;
    const DecodedLog decoded = Decode(bytes, form);
    const double sound = SecondsOf(decoded.writes.at(FirstKeyOnFrom(decoded, first)).time, form);
    return AloneLoop{SecondsOf(automatic.loop->startTicks, form) - sound,
                     SecondsOf(automatic.loop->cutTicks - automatic.loop->startTicks, form)};
}

// Every song's file against the log: it starts with the state the log had
// set when the song first sounds, its silence before that sound taken out,
// and loops where the song does.
void ExpectSongFile(const SplitSong& song, const DecodedLog& log, size_t firstWrite, const SongPlan& plan, Form form,
                    const std::optional<AloneLoop>& alone) {
    const std::vector<uint8_t> bytes = testing::ReadBytes(ToUtf8(song.file));
    ASSERT_FALSE(bytes.empty());
    const DecodedLog file = Decode(bytes, form);
    const size_t inLog = FirstKeyOnFrom(log, firstWrite);
    const size_t inFile = FirstKeyOnFrom(file, 0);
    ASSERT_LT(inLog, log.writes.size());
    ASSERT_LT(inFile, file.writes.size());
    EXPECT_EQ(Shadow(file, inFile), Shadow(log, inLog)) << "the state the song's first note sounds in";
    EXPECT_EQ(file.writes[inFile].time, 0u) << "the silence before the song's first sound";
    if (!plan.loops) {
        EXPECT_FALSE(song.loopStart.has_value());
        EXPECT_FALSE(song.loopStartInLog.has_value());
        EXPECT_EQ(file.loopOffset, 0u);
        EXPECT_LT(SecondsOf(file.endTime - file.writes.back().time, form), 0.1) << "the silence after the song";
        return;
    }
    ASSERT_TRUE(song.loopStart && song.loopEnd);
    const double tick = TickMsOf(form) / 1000.0;
    EXPECT_NEAR(song.loopEnd->seconds - song.loopStart->seconds, kBodySteps * kStepMs / 1000, 2 * tick) << "the body";
    EXPECT_LE(song.loopStart->seconds, kIntroSteps * kStepMs / 1000 + tick) << "the loop starts by the body's";
    EXPECT_EQ(file.loopOffset, song.loopStart->offset);
    // The same loop where the log plays it: the file's time counts from the song's first sound.
    ASSERT_TRUE(song.loopStartInLog && song.loopEndInLog);
    const double soundInLog = SecondsOf(log.writes[inLog].time, form);
    EXPECT_NEAR(*song.loopStartInLog, soundInLog + song.loopStart->seconds, 1e-9);
    EXPECT_NEAR(*song.loopEndInLog, soundInLog + song.loopEnd->seconds, 1e-9);
    // Where the automatic mode starts the song's loop when the song plays alone
    // (a tick either way: the song stands otherwise against the clock there).
    ASSERT_TRUE(alone.has_value());
    EXPECT_NEAR(song.loopStart->seconds, alone->start, 2 * tick) << "the loop's start, as -a finds it alone";
    EXPECT_NEAR(song.loopEnd->seconds - song.loopStart->seconds, alone->body, 2 * tick);
}

// ------------------------------------------------------------ the tests

const JoinCase kJoins[] = {
    {"silence with no writes", Join::Silence, {{true, true}, {false, true}, {true, true}}},
    {"a driver's idle frames", Join::DriverFrames, {{true, true}, {true, true}, {false, true}}},
    {"a direct switch", Join::Direct, {{true, true}, {true, true}, {true, true}}},
    {"a jingle between songs", Join::Jingle, {{true, true}, {false, true}}},
    {"later songs on the first one's set-up", Join::Silence,
     {{true, true}, {true, false}, {false, false}, {true, false}, {true, false}}},
};

TEST(LogSplit, PartsEveryJoinInEveryForm) {
    uint32_t seed = 11;
    for (const JoinCase& c : kJoins) {
        seed += 100;
        for (const Form form : kForms) {
            SCOPED_TRACE(std::string(c.name) + ", " + FormName(form));
            TempDir dir;
            const std::filesystem::path path = dir / (std::string("songs") + ExtensionOf(form));
            const BuiltLog built = BuildLog(c, form, seed);
            testing::WriteBytes(path, built.bytes);
            const DecodedLog log = Decode(built.bytes, form);

            const SplitOutcome split = Split(path);
            EXPECT_EQ(split.kind, OutcomeKind::Split);
            EXPECT_EQ(testing::ReadBytes(path), built.bytes) << "the input is never written";
            ASSERT_EQ(split.songs.size(), c.songs.size());
            const auto songSeed = [&](size_t i) { return seed + 10 * uint32_t(i); };
            uint32_t setUpSeed = 0;
            std::vector<std::string> names{path.filename().string()};
            for (size_t i = 0; i < split.songs.size(); ++i) {
                SCOPED_TRACE("song " + std::to_string(i + 1));
                const SplitSong& song = split.songs[i];
                EXPECT_EQ(song.number, i + 1);
                EXPECT_EQ(ToUtf8(song.file), SongName(path, uint32_t(i + 1), form));
                EXPECT_EQ(song.written, Written::Yes);
                EXPECT_EQ(song.start.offset, log.writes[built.firstWrites[i]].offset) << "the song's first write";
                if (i + 1 < split.songs.size()) {
                    EXPECT_LE(song.end.offset, split.songs[i + 1].start.offset);
                    // A song ends where its sound does, not with the pause after it.
                    if (c.join != Join::Direct) {
                        EXPECT_GE(split.songs[i + 1].start.seconds - song.end.seconds, kPauseMs / 1000 - 0.05);
                    }
                }
                const SongPlan& plan = c.songs[i];
                if (plan.setUp) setUpSeed = songSeed(i);
                const std::optional<AloneLoop> alone =
                    plan.loops ? LoopAlone(plan, songSeed(i), setUpSeed, form, c.join == Join::DriverFrames) : std::nullopt;
                ExpectSongFile(song, log, built.firstWrites[i], plan, form, alone);
                names.push_back(std::filesystem::path(ToUtf8(song.file)).filename().string());
            }
            std::sort(names.begin(), names.end());
            EXPECT_EQ(dir.Names(), names);
            ASSERT_EQ(split.leftOut.size(), built.jingles.size());
            for (size_t j = 0; j < built.jingles.size(); ++j) {
                EXPECT_EQ(split.leftOut[j].start.offset, log.writes[built.jingles[j]].offset);
                EXPECT_NEAR(split.leftOut[j].end.seconds - split.leftOut[j].start.seconds, kJingleSteps * kStepMs / 1000, 0.05);
            }
        }
    }
}

// A looping song that gives way, with no pause, to a song that does not loop.
TEST(LogSplit, DirectSwitchToASongThatDoesNotLoop) {
    const JoinCase joined{"", Join::Direct, {{true, true}, {false, true}}};
    const BuiltLog built = BuildLog(joined, Form::S98Ms, 30);
    TempDir dir;
    const std::filesystem::path path = dir / "switch.s98";
    testing::WriteBytes(path, built.bytes);
    const DecodedLog log = Decode(built.bytes, Form::S98Ms);
    const SplitOutcome split = Split(path);
    ASSERT_EQ(split.songs.size(), 2u);
    EXPECT_EQ(split.songs[1].start.offset, log.writes[built.firstWrites[1]].offset);
}

// Two songs with no pause, the first of which does not repeat: music alone
// cannot part them; --split-at does, at the first write from the time given.
TEST(LogSplit, PartsWhereTheUserSays) {
    for (const Form form : kForms) {
        SCOPED_TRACE(FormName(form));
        const JoinCase joined{"", Join::Direct, {{false, true}, {true, true}}};
        const BuiltLog built = BuildLog(joined, form, 40);
        TempDir dir;
        const std::filesystem::path path = dir / (std::string("two") + ExtensionOf(form));
        testing::WriteBytes(path, built.bytes);
        const DecodedLog log = Decode(built.bytes, form);

        const SplitOutcome whole = Split(path);
        ASSERT_EQ(whole.songs.size(), 1u);
        EXPECT_EQ(whole.songs[0].start.offset, log.writes[built.firstWrites[0]].offset);

        const double second = SecondsOf(log.writes[built.firstWrites[1]].time, form);
        const SplitOutcome parted = Split(path, {second});
        ASSERT_EQ(parted.songs.size(), 2u);
        EXPECT_EQ(parted.songs[0].start.offset, log.writes[built.firstWrites[0]].offset);
        EXPECT_EQ(parted.songs[1].start.offset, log.writes[built.firstWrites[1]].offset);
        EXPECT_FALSE(parted.songs[0].loopStart.has_value());
        ExpectSongFile(parted.songs[1], log, built.firstWrites[1], joined.songs[1], form,
                       LoopAlone(joined.songs[1], 50, 50, form, false));

        // A time outside the log's music parts nothing.
        EXPECT_EQ(Split(path, {0.5, 10000.0}).songs.size(), 1u);
    }
}

// A log with no sound, a file that cannot be read, a song file that cannot be written.
TEST(LogSplit, FailsAsData) {
    TempDir dir;
    DriverLog idle(1, true);
    idle.Pause(8000);
    const std::filesystem::path silent = dir / "silent.s98";
    testing::WriteBytes(silent, idle.Finish());
    const SplitOutcome none = Split(silent);
    EXPECT_EQ(none.kind, OutcomeKind::NoSongs);
    EXPECT_TRUE(none.songs.empty());
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"silent.s98"});

    const SplitOutcome missing = Split(dir / "missing.s98");
    EXPECT_EQ(missing.kind, OutcomeKind::Refused);
    EXPECT_EQ(missing.refusal, Refusal::CannotOpen);

    const JoinCase two{"", Join::Silence, {{true, true}, {false, true}}};
    const std::filesystem::path path = dir / "two.s98";
    testing::WriteBytes(path, BuildLog(two, Form::S98Ms, 60).bytes);
    std::filesystem::create_directory(SongName(path, 1, Form::S98Ms));
    const SplitOutcome blocked = Split(path);
    EXPECT_EQ(blocked.kind, OutcomeKind::SplitFailed);
    ASSERT_EQ(blocked.songs.size(), 2u);
    EXPECT_EQ(blocked.songs[0].written, Written::No);
    EXPECT_EQ(blocked.songs[1].written, Written::Yes);
    EXPECT_TRUE(std::filesystem::is_directory(SongName(path, 1, Form::S98Ms)));
    EXPECT_TRUE(std::filesystem::is_regular_file(SongName(path, 2, Form::S98Ms)));
}

// A VGM of two SN76489s from its command bytes (a second chip: clock bit 30).
std::vector<uint8_t> TwoDcsgVgm(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> vgm(0x40, 0);
    std::copy_n("Vgm ", 4, vgm.begin());
    testing::PutU32(vgm, 0x08, 0x150);
    testing::PutU32(vgm, 0x0C, 3579545u | (1u << 30));
    testing::PutU32(vgm, 0x34, 0x40 - 0x34);
    vgm.insert(vgm.end(), stream.begin(), stream.end());
    vgm.push_back(0x66);
    testing::PutU32(vgm, 0x04, uint32_t(vgm.size() - 4));
    return vgm;
}

// `seconds` of waits (0x61 nn nn, at most 65535 samples each).
void Wait(std::vector<uint8_t>& stream, double seconds) {
    for (uint32_t samples = uint32_t(seconds * 44100); samples > 0;) {
        const uint32_t n = std::min<uint32_t>(samples, 0xFFFF);
        stream.insert(stream.end(), {0x61, uint8_t(n), uint8_t(n >> 8)});
        samples -= n;
    }
}

// Each SN76489 latches a register of its own: a data byte of the second chip
// after the first chip latched another register still sets the second chip's.
TEST(LogSplit, EachSn76489KeepsItsOwnLatch) {
    std::vector<uint8_t> stream;
    const auto song = [&] {  // chip 1's channel 0 sounding for 6 s, then silent
        stream.insert(stream.end(), {0x50, 0x80, 0x50, 0x10, 0x50, 0x90});
        Wait(stream, 6);
        stream.insert(stream.end(), {0x50, 0x9F});
    };
    song();
    // Chip 2: channel 1 silent, channel 0's tone latched; chip 1 latches its
    // channel 1 volume; then chip 2's data byte: the high bits of its tone.
    stream.insert(stream.end(), {0x30, 0xBF, 0x30, 0x85, 0x30, 0x10, 0x50, 0xBF, 0x30, 0x00});
    Wait(stream, 3);
    song();
    Wait(stream, 2);
    TempDir dir;
    const std::filesystem::path path = dir / "two.vgm";
    testing::WriteBytes(path, TwoDcsgVgm(stream));
    const SplitOutcome split = Split(path);
    ASSERT_EQ(split.kind, OutcomeKind::Split);
    ASSERT_EQ(split.songs.size(), 2u);
    const std::vector<uint8_t> second = testing::ReadBytes(SongName(path, 2, Form::Vgm));
    const auto holds = [&](std::vector<uint8_t> run) {
        return std::search(second.begin() + 0x40, second.end(), run.begin(), run.end()) != second.end();
    };
    EXPECT_TRUE(holds({0x30, 0x85, 0x30, 0x00})) << "chip 2's tone: its latch, then its last data byte";
    EXPECT_FALSE(holds({0x30, 0xBF, 0x30, 0x00})) << "chip 2's data byte went to the register chip 1 latched";
}

// A log whose waits add up past 2^32 ticks cannot give its positions: both the
// split and the check refuse it rather than answer with times that wrapped.
TEST(LogSplit, ALogLongerThanItsCountsIsRefused) {
    S98Builder builder = S98Builder::Version1();
    builder.Write(0, 0x28, 0xF0).Wait(0xFFFFFF00u).Write(0, 0x28, 0x00).Wait(0xFFFFFF00u).Write(0, 0x28, 0xF0).End();
    TempDir dir;
    const std::filesystem::path path = dir / "long.s98";
    testing::WriteBytes(path, builder.Bytes());
    const SplitOutcome split = Split(path);
    EXPECT_EQ(split.kind, OutcomeKind::Refused);
    EXPECT_EQ(split.refusal, Refusal::TooLong);
    testing::CollectedLines events;
    std::vector<uint8_t> looping = testing::ReadBytes(path);
    testing::PutU32(looping, 0x18, GetU32(looping, 0x14));
    testing::WriteBytes(path, looping);
    const LoopCheckOutcome checked = RunLoopCheck(testing::U16(path), testing::U16(path), false, events);
    EXPECT_EQ(checked.kind, OutcomeKind::Refused);
    EXPECT_EQ(checked.refusal, Refusal::TooLong);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"long.s98"});
}

// The command: its answers in JSON (kept for the schema check), its names and exit status.
TEST(SplitJson, AnswersNamesAndExitStatusOfEachOutcome) {
    TempDir dir;
    const auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = (dir / name).string();
        testing::WriteBytes(path, bytes);
        return path;
    };
    const JoinCase songs{"", Join::Jingle, {{true, true}, {false, true}}};
    const std::string s98 = put("songs.s98", BuildLog(songs, Form::S98Ms, 70).bytes);
    const std::string vgz = put("songs.vgz", testing::Gzip(BuildLog(songs, Form::Vgm, 70).bytes));
    DriverLog idle(10, true);
    idle.Pause(6000);
    const std::string silent = put("silent.s98", idle.Finish());
    const std::string blocked = put("blocked.s98", BuildLog(songs, Form::S98TenMs, 70).bytes);
    std::filesystem::create_directory(blocked + ".02.s98");

    struct Case {
        std::string file;
        const char* outcome;
        const char* units;
        std::vector<std::string> outputs;
        int status;
    };
    const Case cases[] = {
        {s98, "split", "ticks", {s98 + ".01.s98", s98 + ".02.s98"}, 0},
        {vgz, "split", "samples", {vgz + ".01.vgm", vgz + ".02.vgm"}, 0},
        {silent, "no_songs", "ticks", {}, 1},
        {blocked, "split_failed", "ticks", {blocked + ".01.s98"}, 1},
        {(dir / "none.s98").string(), "refused", nullptr, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const testing::JsonRun run = testing::VemtoJson({"--split", c.file});
        EXPECT_EQ(run.status, c.status);
        ASSERT_EQ(run.answers.size(), 1u);
        const json& answer = run.answers[0];
        EXPECT_EQ(answer["mode"], "split");
        EXPECT_EQ(answer["outcome"], c.outcome);
        if (c.units != nullptr) {
            EXPECT_EQ(answer["units"], c.units);
        }
        EXPECT_EQ(answer["outputs"], json(c.outputs));
        for (const std::string& output : c.outputs) EXPECT_TRUE(std::filesystem::is_regular_file(output)) << output;
    }

    // The songs: numbered, their points in the log's units, the first one's loop, the jingle left out.
    const json answer = testing::VemtoJson({"--split", vgz}).answers.at(0);
    ASSERT_EQ(answer["songs"].size(), 2u);
    const json& first = answer["songs"][0];
    EXPECT_EQ(first["number"], 1);
    EXPECT_EQ(first["file"], vgz + ".01.vgm");
    EXPECT_EQ(first["written"], true);
    EXPECT_TRUE(first["start"]["samples"].is_number_unsigned());
    EXPECT_TRUE(first["loop"]["end"]["offset"].is_number_unsigned());
    EXPECT_FALSE(answer["songs"][1].contains("loop"));
    EXPECT_EQ(answer["left_out"].size(), 1u);
    const json failed = testing::VemtoJson({"--split", blocked}).answers.at(0);
    EXPECT_EQ(failed["songs"][1]["written"], false);

    // --split-at parts a log that music alone cannot where told; without --split it is a usage error.
    const JoinCase joined{"", Join::Direct, {{false, true}, {true, true}}};
    const BuiltLog built = BuildLog(joined, Form::S98Ms, 40);
    const std::string two = put("two.s98", built.bytes);
    const double second = SecondsOf(Decode(built.bytes, Form::S98Ms).writes[built.firstWrites[1]].time, Form::S98Ms);
    EXPECT_EQ(testing::VemtoJson({"--split", two}).answers.at(0)["songs"].size(), 1u);
    const testing::JsonRun parted = testing::VemtoJson({"--split", "--split-at", std::to_string(second), two});
    EXPECT_EQ(parted.status, 0);
    EXPECT_EQ(parted.answers.at(0)["songs"].size(), 2u);
    EXPECT_EQ(testing::VemtoJson({"--split-at", "3", two}).status, 2);
}

}  // namespace
}  // namespace vemto
