// The automatic mode on logs of several chips, as multi-device S98 and as VGM
// or VGZ: the known loop found, the chips' timer writes ignored, a silent
// ending not looped, a long rest that the music itself has looped; the VGM
// loop file checked field by field and by playing it round the loop.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/automatic/auto_loop_job.h"
#include "engine/automatic/loop_finder.h"
#include "engine/writes/sound_writes.h"
#include "engine/formats/vgm.h"
#include "engine/logs/search_log.h"
#include "engine/search/search_job.h"
#include "engine/support/inflate.h"
#include "tests/support/automatic_answer.h"
#include "tests/support/chip_log.h"
#include "tests/support/gzip.h"
#include "tests/support/test_support.h"

namespace vemto {
namespace {

using testing::ChipLogPlayer;
using testing::ChipMusic;
using testing::CollectedLines;
using testing::GetU32;
using testing::Gzip;
using testing::LogChip;
using testing::Music;
using testing::ReadBytes;
using testing::S98ChipSink;
using testing::TempDir;
using testing::U16;
using testing::VgmChipSink;
using testing::WriteBytes;

enum class Format { S98, Vgm };

// A generated log and the offsets where its loop must be found.
struct KnownLog {
    std::vector<uint8_t> bytes;
    std::optional<uint32_t> first;   // first write of the first pass
    std::optional<uint32_t> second;  // first write of the second pass
};

struct Shape {
    int passes = 3;               // the body's passes (the last one cut to a quarter when `partial`)
    bool partial = true;
    double restAfterBodyMs = 0;   // a rest that ends the body
    double silenceMs = 0;         // silence after the last pass
    uint32_t numerator = 1, denominator = 1000;  // S98 ticks
    double interruptMs = 16.7;    // timer writes
};

template <class Sink>
KnownLog Play(Sink& sink, const std::vector<LogChip>& chips, const Shape& shape, double ticksPerMs) {
    ChipLogPlayer<Sink> player(sink, chips, ticksPerMs, shape.interruptMs);
    Music body = ChipMusic(chips, 2, 110);
    body.back().ms += shape.restAfterBodyMs;
    player.Play(ChipMusic(chips, 1, 12, true));
    KnownLog log;
    for (int pass = 0; pass < shape.passes; ++pass) {
        const bool last = pass == shape.passes - 1;
        const Music played = last && shape.partial ? Music(body.begin(), body.begin() + 30) : body;
        const std::vector<uint32_t> offsets = player.Play(played);
        if (pass == 0) log.first = offsets[0];
        if (pass == 1) log.second = offsets[0];
    }
    player.Silence(shape.silenceMs);
    player.Finish();
    return log;
}

KnownLog MakeLog(Format format, const std::vector<LogChip>& chips, const Shape& shape) {
    if (format == Format::S98) {
        S98ChipSink sink(chips, shape.numerator, shape.denominator);
        KnownLog log = Play(sink, chips, shape, double(shape.denominator) / (1000.0 * shape.numerator));
        log.bytes = sink.Finish();
        return log;
    }
    VgmChipSink sink(chips);
    KnownLog log = Play(sink, chips, shape, 44.1);
    log.bytes = sink.Finish();
    return log;
}

struct Decoded {
    SoundWriteTable table;
    TickClock clock{1, 1000};
};

// The log as the automatic mode hears it, or every write by its bytes.
Decoded Decode(std::span<const uint8_t> bytes, Hearing hearing = Hearing::Notes) {
    if (HasVgmMagic(bytes)) {
        const auto layout = ReadVgmLayout(bytes);
        EXPECT_TRUE(layout.has_value());
        return {std::move(*DecodeVgmSoundWrites(bytes, *layout, nullptr, hearing)), TickClock(1, kVgmSampleRate)};
    }
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    const S98Image image{copy, int32_t(copy.size())};
    const std::vector<Chip> chips = ReadS98Chips(image);
    const uint32_t numerator = GetU32(copy, 0x04), denominator = GetU32(copy, 0x08);
    return {std::move(*DecodeSoundWrites(bytes, GetU32(copy, 0x14), chips, TickClock(numerator, denominator), nullptr,
                                         hearing)),
            TickClock(numerator, denominator)};
}

// Where the automatic mode finds the loop: the offsets of the first writes of the two passes.
std::optional<std::pair<uint32_t, uint32_t>> FoundLoop(const std::vector<uint8_t>& bytes) {
    const testing::AutomaticAnswer found = testing::FindAutomaticLoop(bytes);
    if (!found.Found()) return std::nullopt;
    return std::pair{found.startOffset, found.cutOffset};
}

std::string Describe(const std::vector<LogChip>& chips, Format format) {
    const char* names[] = {"OPM", "OPN2", "DCSG", "OPLL", "PSG", "OPL3"};
    std::string text = format == Format::S98 ? "S98" : "VGM";
    for (const LogChip chip : chips) text += std::string(" ") + names[int(chip)];
    return text;
}

const std::vector<std::vector<LogChip>> kChipSets = {
    {LogChip::Opm}, {LogChip::Opn2, LogChip::Dcsg}, {LogChip::Opll, LogChip::Psg}, {LogChip::Opl3}};

TEST(AutomaticMode, FindsTheKnownLoopOfEveryChipSetInEitherFormat) {
    for (const auto& chips : kChipSets) {
        for (const Format format : {Format::S98, Format::Vgm}) {
            const KnownLog log = MakeLog(format, chips, Shape{});
            EXPECT_EQ(FoundLoop(log.bytes), (std::pair{*log.first, *log.second})) << Describe(chips, format);
        }
    }
}

// The timer writes come on an interrupt clock of their own, so they differ
// between the passes: compared, they would hide the loop.
TEST(AutomaticMode, TimerWritesAreLeftOutButAChipOfUnknownKindComparesThemAll) {
    Shape shape;
    shape.interruptMs = 13.1;
    KnownLog log = MakeLog(Format::S98, {LogChip::Opm, LogChip::Opn2}, shape);
    EXPECT_EQ(FoundLoop(log.bytes), (std::pair{*log.first, *log.second}));
    // The same log with its OPM declared as a four-letter kind vemto does not know.
    const uint8_t unknown[] = {'O', 'P', 'Z', ' '};
    std::copy(std::begin(unknown), std::end(unknown), log.bytes.begin() + 0x20);
    EXPECT_EQ(FoundLoop(log.bytes), std::nullopt);
}

TEST(AutomaticMode, TheTimingRulesHoldForAnyTickLength) {
    for (const auto& [numerator, denominator] : {std::pair{1u, 1000u}, {1u, 22050u}, {10u, 1000u}, {1u, 44100u}}) {
        Shape shape;
        shape.numerator = numerator;
        shape.denominator = denominator;
        const KnownLog log = MakeLog(Format::S98, {LogChip::Opn2, LogChip::Dcsg}, shape);
        EXPECT_EQ(FoundLoop(log.bytes), (std::pair{*log.first, *log.second})) << numerator << "/" << denominator;
    }
}

// A log that falls silent has ended; a log whose music rests, and that was
// stopped within the rest, loops.
TEST(AutomaticMode, SilenceAtTheEndAndLongRests) {
    struct Case {
        const char* what;
        Shape shape;
        bool loops;
    };
    const auto shape = [](double rest, double silence, int passes, bool partial) {
        Shape s;
        s.restAfterBodyMs = rest;
        s.silenceMs = silence;
        s.passes = passes;
        s.partial = partial;
        return s;
    };
    const Case cases[] = {
        {"two passes, then 6 s of silence", shape(0, 6000, 2, false), false},
        {"a 25 s rest ends the body; stopped within the second rest", shape(25000, 0, 2, false), true},
        {"the same stopped 10 s after the rest should have ended", shape(25000, 10000, 2, false), false},
        {"a 25 s rest, a third pass begun", shape(25000, 0, 3, true), true},
    };
    for (const Case& c : cases) {
        for (const auto& chips : {kChipSets[0], kChipSets[1]}) {
            for (const Format format : {Format::S98, Format::Vgm}) {
                const KnownLog log = MakeLog(format, chips, c.shape);
                const auto found = FoundLoop(log.bytes);
                EXPECT_EQ(found.has_value(), c.loops) << c.what << ", " << Describe(chips, format);
                if (found && c.loops) {
                    EXPECT_EQ(*found, (std::pair{*log.first, *log.second})) << c.what << ", " << Describe(chips, format);
                }
            }
        }
    }
}

struct JobRun {
    std::string text;
    std::vector<std::string> lines;
};

JobRun RunJob(const std::filesystem::path& input, bool writeLog = false) {
    CollectedLines lines;
    const std::u16string path = U16(input);
    return {ToUtf8(ResultText(RunAutoLoopSearch(path, path, writeLog, lines))), lines.lines};
}

// The loop file's header, its stream to the cut, the end command and the tag;
// and played round its loop, the writes after the loop offset are those of the
// input after the cut.
void CheckVgmLoopFile(const std::vector<uint8_t>& input, const std::vector<uint8_t>& output, const KnownLog& log) {
    // By bytes: the passes of these logs are the same writes, so that played
    // round its loop the file must hold the very writes of the input.
    const auto in = Decode(input, Hearing::Bytes);
    const auto inWrites = in.table.Writes();
    size_t firstIndex = 0, secondIndex = 0;
    for (size_t i = 0; i < inWrites.size(); ++i) {
        if (inWrites[i].offset == *log.first) firstIndex = i;
        if (inWrites[i].offset == *log.second) secondIndex = i;
    }
    const uint32_t cut = *log.second;
    const auto layout = ReadVgmLayout(input);
    ASSERT_TRUE(layout && layout->gd3);
    ASSERT_EQ(output.size(), cut + 1 + layout->gd3->size());
    EXPECT_EQ(GetU32(output, 0x04), output.size() - 4);
    EXPECT_EQ(GetU32(output, 0x14), cut + 1 - 0x14);
    EXPECT_EQ(GetU32(output, 0x18), inWrites[secondIndex].ticks);
    EXPECT_EQ(GetU32(output, 0x1C) + 0x1C, *log.first);
    EXPECT_EQ(GetU32(output, 0x20), inWrites[secondIndex].ticks - inWrites[firstIndex].ticks);
    for (size_t at = 0; at < cut; ++at) {
        const bool rewritten = (at >= 0x04 && at < 0x08) || (at >= 0x14 && at < 0x24);
        if (!rewritten && output[at] != input[at]) {
            ADD_FAILURE() << "byte " << at << " differs";
            break;
        }
    }
    EXPECT_EQ(output[cut], 0x66);
    EXPECT_TRUE(std::equal(layout->gd3->begin(), layout->gd3->end(), output.begin() + cut + 1));
    // Round the loop: from the loop offset to the end, the writes of the input from the cut on.
    const auto out = Decode(output, Hearing::Bytes);
    std::vector<uint64_t> looped, following;
    for (const SoundWrite& w : out.table.Writes()) {
        if (w.offset >= *log.first) looped.push_back(w.symbol);
    }
    for (size_t i = secondIndex; i < inWrites.size() && following.size() < looped.size(); ++i) {
        following.push_back(inWrites[i].symbol);
    }
    EXPECT_EQ(looped, following);
}

TEST(AutomaticMode, VgmAndVgzLoopFiles) {
    for (const auto& chips : kChipSets) {
        TempDir dir;
        const KnownLog log = MakeLog(Format::Vgm, chips, Shape{});
        WriteBytes(dir / "song.vgm", log.bytes);
        WriteBytes(dir / "song.vgz", Gzip(log.bytes));
        const JobRun vgm = RunJob(dir / "song.vgm");
        EXPECT_EQ(vgm.text, "ループ付きのファイルを出力しました") << Describe(chips, Format::Vgm);
        ASSERT_EQ(vgm.lines.size(), 1u);
        EXPECT_NE(vgm.lines[0].find("song.vgm.loop.vgmファイルとして出力します"), std::string::npos);
        const auto output = ReadBytes(dir / "song.vgm.loop.vgm");
        CheckVgmLoopFile(log.bytes, output, log);
        // A VGZ gives the same, uncompressed, file.
        const JobRun vgz = RunJob(dir / "song.vgz");
        EXPECT_EQ(vgz.text, vgm.text);
        EXPECT_EQ(ReadBytes(dir / "song.vgz.loop.vgm"), output);
        EXPECT_EQ(ReadBytes(dir / "song.vgm"), log.bytes);  // the input is never written
        // A VGM with a loop of its own is searched all the same.
        std::vector<uint8_t> looped = log.bytes;
        testing::PutU32(looped, 0x1C, 0x100 - 0x1C);
        testing::PutU32(looped, 0x20, 12345);
        WriteBytes(dir / "looped.vgm", looped);
        EXPECT_EQ(RunJob(dir / "looped.vgm").text, vgm.text);
        auto relooped = ReadBytes(dir / "looped.vgm.loop.vgm");
        EXPECT_EQ(relooped, output);
    }
}

TEST(AutomaticMode, MultiDeviceS98LoopFilesAndTheirLines) {
    TempDir dir;
    const KnownLog log = MakeLog(Format::S98, {LogChip::Opm, LogChip::Opn2}, Shape{});
    std::vector<uint8_t> bytes = log.bytes;
    // A write to a third device the header does not list is an unknown command.
    bytes.insert(bytes.begin() + std::ptrdiff_t(*log.first), {0x04, 0x10, 0x20});
    WriteBytes(dir / "song.s98", bytes);
    const JobRun run = RunJob(dir / "song.s98");
    // Unknown command bytes are passed over one at a time.
    ASSERT_EQ(run.lines.size(), 4u);
    EXPECT_EQ(run.lines[0], "謎のコマンド04");
    EXPECT_EQ(run.lines[1], "謎のコマンド10");
    EXPECT_EQ(run.lines[2], "謎のコマンド20");
    EXPECT_EQ(run.lines[3].substr(0, run.lines[3].find("開始")), "ループを発見しました。");
    EXPECT_EQ(run.text, "ループ付きのファイルを出力しました");
    const auto output = ReadBytes(dir / "song.s98.loop.s98");
    EXPECT_EQ(GetU32(output, 0x18), *log.first + 3);  // the loop offset, past the inserted bytes
    EXPECT_EQ(output.size(), *log.second + 3 + 1);
}

// The outcome says what happened as data: the loop's two passes in offsets,
// samples and milliseconds, the file written, or why there is no loop.
TEST(AutomaticMode, TheOutcomeCarriesTheLoopOrWhyThereIsNone) {
    TempDir dir;
    const KnownLog log = MakeLog(Format::Vgm, {LogChip::Opm}, Shape{});
    WriteBytes(dir / "song.vgm", log.bytes);
    CollectedLines lines;
    const std::u16string path = U16(dir / "song.vgm");
    const AutoLoopOutcome found = RunAutoLoopSearch(path, path, false, lines);
    EXPECT_EQ(found.kind, OutcomeKind::LoopWritten);
    EXPECT_EQ(found.format, LogFormat::Vgm);
    EXPECT_EQ(found.file, path + u".loop.vgm");
    ASSERT_TRUE(found.loop.has_value());
    EXPECT_FALSE(found.noLoop.has_value());
    EXPECT_EQ(found.loop->startOffset, *log.first);
    EXPECT_EQ(found.loop->cutOffset, *log.second);
    const auto output = ReadBytes(dir / "song.vgm.loop.vgm");
    EXPECT_EQ(found.loop->cutTicks, GetU32(output, 0x18));
    EXPECT_EQ(found.loop->cutTicks - found.loop->startTicks, GetU32(output, 0x20));
    EXPECT_EQ(found.loop->cutMs, TickClock(1, kVgmSampleRate).Ms(found.loop->cutTicks));

    Shape silent;  // two passes, their last notes keyed off, then silence
    silent.passes = 2;
    silent.partial = false;
    silent.silenceMs = 6000;
    WriteBytes(dir / "silent.vgm", MakeLog(Format::Vgm, {LogChip::Opm}, silent).bytes);
    const std::u16string silentPath = U16(dir / "silent.vgm");
    const AutoLoopOutcome none = RunAutoLoopSearch(silentPath, silentPath, false, lines);
    EXPECT_EQ(none.kind, OutcomeKind::NoLoop);
    EXPECT_TRUE(none.SearchRan());
    EXPECT_FALSE(none.loop.has_value());
    ASSERT_TRUE(none.noLoop.has_value());
    EXPECT_EQ(none.noLoop->reason, NoLoopReason::EndsInSilence);
    EXPECT_EQ(lines.lines.back(), ToUtf8(NoLoopText(*none.noLoop)));
}

// The -o log of the automatic mode comes from its own walk over the input:
// for a VGM every compared write (no timer write) with its time, offset and
// first three bytes; for an S98 every pitch write, as the ordinary search logs it.
TEST(AutomaticMode, TheLogListsTheWritesOfItsFormat) {
    TempDir dir;
    const KnownLog vgm = MakeLog(Format::Vgm, {LogChip::Opm, LogChip::Opn2}, Shape{});
    WriteBytes(dir / "song.vgm", vgm.bytes);
    EXPECT_EQ(RunJob(dir / "song.vgm", true).text, "ループ付きのファイルを出力しました");
    const Decoded decoded = Decode(vgm.bytes, Hearing::Bytes);
    std::string expected = "Source file : song.vgm\r\ntime(ms): offset :data\r\n";
    const auto byteAt = [&](size_t at) { return int8_t(at < vgm.bytes.size() ? vgm.bytes[at] : 0); };
    for (const SoundWrite& w : decoded.table.Writes()) {
        AppendLogLine(expected, PitchEvent{w.offset, decoded.clock.Ms(w.ticks), byteAt(w.offset),
                                           byteAt(size_t(w.offset) + 1), byteAt(size_t(w.offset) + 2)});
    }
    const auto log = ReadBytes(dir / "song.vgm.log");
    EXPECT_EQ(std::string(log.begin(), log.end()), expected);

    // An S98 of one OPN-family chip: the same log as the ordinary search's with
    // no channel (which takes the file once its one device says OPNA).
    const KnownLog s98 = MakeLog(Format::S98, {LogChip::Opn2}, Shape{});
    WriteBytes(dir / "auto.s98", s98.bytes);
    std::vector<uint8_t> opna = s98.bytes;
    testing::PutU32(opna, 0x1C, 1);  // the trailing NONE entry left out
    testing::PutU32(opna, 0x20, 4);
    WriteBytes(dir / "ordinary.s98", opna);
    RunJob(dir / "auto.s98", true);
    CollectedLines lines;
    const std::u16string ordinary = U16(dir / "ordinary.s98");
    EXPECT_TRUE(RunLoopSearch(ordinary, ordinary, SearchSettings{1000, 1000, NoChannelFilter, true}, lines).SearchRan());
    const auto entries = [](const std::filesystem::path& path) {  // the lines after the file's name
        const auto bytes = ReadBytes(path);
        const std::string text(bytes.begin(), bytes.end());
        return text.substr(std::min(text.size(), text.find("\r\n") + 2));
    };
    const std::string autoLog = entries(dir / "auto.s98.log");
    EXPECT_GT(autoLog.size(), 1000u);
    EXPECT_EQ(autoLog, entries(dir / "ordinary.s98.log"));
}

// Hostile compressed input: a bomb that would inflate past the bound, a cut
// or damaged stream, gzip that holds no VGM: one clear line each, no file.
TEST(AutomaticMode, BrokenAndHostileVgzAreRefused) {
    TempDir dir;
    const KnownLog log = MakeLog(Format::Vgm, {LogChip::Opm}, Shape{});
    const std::vector<uint8_t> vgz = Gzip(log.bytes);
    std::vector<uint8_t> damaged = vgz;
    for (size_t i = 20; i < 60; ++i) damaged[i] ^= 0x5A;
    const std::vector<uint8_t> s98 = MakeLog(Format::S98, {LogChip::Opm}, Shape{}).bytes;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {"cut.vgz", std::vector<uint8_t>(vgz.begin(), vgz.begin() + std::ptrdiff_t(vgz.size() / 2)), "圧縮データが壊れています"},
        {"damaged.vgz", damaged, "圧縮データが壊れています"},
        {"header.vgz", std::vector<uint8_t>(vgz.begin(), vgz.begin() + 12), "圧縮データが壊れています"},
        {"s98.vgz", Gzip(s98), "vgmファイルではありません"},
        {"empty.vgz", Gzip({}), "vgmファイルではありません"},
        {"short.vgm", std::vector<uint8_t>(log.bytes.begin(), log.bytes.begin() + 0x30), "vgmファイルではありません"},
    };
    for (const Case& c : cases) {
        WriteBytes(dir / c.name, c.bytes);
        EXPECT_EQ(RunJob(dir / c.name, true).text, c.text) << c.name;
    }
    // A VGM whose data offset points past its end.
    std::vector<uint8_t> offset = log.bytes;
    testing::PutU32(offset, 0x34, 0x7FFFFFF0);
    WriteBytes(dir / "offset.vgm", offset);
    EXPECT_EQ(RunJob(dir / "offset.vgm").text, "vgmファイルではありません");
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.name);
    names.push_back("offset.vgm");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.Names(), names);
}

// Raw deflate blocks that each inflate to 1 MiB of zeros, independent of one
// another (each ends on a full flush), repeated: a 2 MB file that inflates
// past 2 GiB.
std::vector<uint8_t> GzipBomb(size_t mebibytes) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    const std::vector<uint8_t> zeros(1 << 20, 0);
    std::vector<uint8_t> block(64 * 1024);
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = uInt(zeros.size());
    stream.next_out = block.data();
    stream.avail_out = uInt(block.size());
    deflate(&stream, Z_FULL_FLUSH);
    block.resize(block.size() - stream.avail_out);
    deflateEnd(&stream);
    std::vector<uint8_t> bomb = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};  // gzip header
    for (size_t i = 0; i < mebibytes; ++i) bomb.insert(bomb.end(), block.begin(), block.end());
    bomb.insert(bomb.end(), {0x03, 0x00});  // an empty final block
    bomb.insert(bomb.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});  // a trailer no one reaches
    return bomb;
}

TEST(AutomaticMode, AGzipBombIsRefusedOnceItPassesTheBound) {
    TempDir dir;
    const std::vector<uint8_t> bomb = GzipBomb(2049);  // 2 GiB + 1 MiB
    EXPECT_LT(bomb.size(), 4u << 20);
    WriteBytes(dir / "bomb.vgz", bomb);
    EXPECT_EQ(RunJob(dir / "bomb.vgz").text, "展開後のデータが大きすぎます");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"bomb.vgz"});
}

TEST(InflateGzip, SizesItsBufferExactlyAndChecksTheStream) {
    std::vector<uint8_t> data(300000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 / 5);
    std::vector<uint8_t> gz = Gzip(data);
    const auto check = [&](const std::vector<uint8_t>& input, size_t limit, InflateStatus status) {
        InflatedBytes inflated = InflateGzip(input, limit);
        EXPECT_EQ(inflated.status, status);
        if (status == InflateStatus::Ok) {
            const auto span = inflated.bytes.Span();
            EXPECT_EQ(std::vector<uint8_t>(span.begin(), span.end()), data);
        } else {
            EXPECT_EQ(inflated.bytes.Count(), 0u);
        }
    };
    check(gz, kMaxInflatedBytes, InflateStatus::Ok);
    check(gz, data.size(), InflateStatus::Ok);
    check(gz, data.size() - 1, InflateStatus::TooLarge);
    // The file's last four bytes are a second member's size: the first
    // member is counted, then inflated into a buffer of its own size.
    std::vector<uint8_t> twoMembers = gz;
    const std::vector<uint8_t> second = Gzip(std::vector<uint8_t>(1234, 9));
    twoMembers.insert(twoMembers.end(), second.begin(), second.end());
    check(twoMembers, kMaxInflatedBytes, InflateStatus::Ok);
    // A trailer whose size or checksum is wrong is a damaged file.
    for (const size_t at : {gz.size() - 4, gz.size() - 8}) {
        std::vector<uint8_t> lying = gz;
        lying[at] ^= 1;
        check(lying, kMaxInflatedBytes, InflateStatus::Broken);
    }
    EXPECT_FALSE(HasGzipMagic(std::vector<uint8_t>{0x1F}));
    EXPECT_TRUE(HasGzipMagic(gz));
}

}  // namespace
}  // namespace vemto
