// Benchmarks of the search on generated inputs, each beside the direct scan.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/automatic/auto_loop_job.h"
#include "engine/search/candidate_search.h"
#include "engine/search/event_table.h"
#include "engine/automatic/loop_finder.h"
#include "engine/search/search_job.h"
#include "engine/writes/sound_writes.h"
#include "engine/support/text.h"
#include "window/job_words.h"
#include "tests/support/direct_scan.h"
#include "tests/support/gzip.h"
#include "tests/support/song_generator.h"
#include "tests/support/vgm_from_s98.h"

namespace {

using namespace vemto;

// Drops the text, so that printing takes no part in the times measured.
class NoLines final : public JobLines {
public:
    void Append(std::u16string_view) override {}
};

// Counts the matches and writes no files, which leaves the search alone in the timed loop.
class CountMatches final : public MatchSink {
public:
    void OnMatch(int32_t) override { ++count; }
    int64_t count = 0;
};

struct Decoded {
    std::vector<uint8_t> file;
    std::vector<PitchEvent> table;
};

// Makes a song and its event table. A first walk counts the kept writes and the second fills the
// table, so the resize has to come between them: FillEventTable gets a span of exactly that many
// entries.
Decoded DecodeSong(double minutes) {
    testing::SongShape shape;
    shape.totalSteps = int(minutes * 60 / testing::kStepSeconds);
    Decoded d{testing::MakeSong(shape), {}};
    NoLines lines;
    const uint32_t dump = testing::GetU32(d.file, 0x14);
    d.table.resize(size_t(CountPitchEvents(std::span(d.file).subspan(dump), NoChannelFilter, lines)));
    FillEventTable(S98Image{d.file, int32_t(d.file.size())}, dump, d.table, 10, 1000, NoChannelFilter);
    return d;
}

// Both songs are generated on the first call, whichever is asked for, and then shared by the later
// benchmarks. Callers fetch the song before their timed loop, so this cost stays out of the
// result. A length other than 10 gives the sixty-minute song.
const Decoded& Song(int minutes) {
    static const Decoded ten = DecodeSong(10);
    static const Decoded sixty = DecodeSong(60);
    return minutes == 10 ? ten : sixty;
}

// One entry, repeated: every position matches and each run compares in full.
std::vector<PitchEvent> RepeatedWrite(size_t count) { return std::vector<PitchEvent>(count, PitchEvent{0x20, 0, 0, 0x00, 0x10}); }

// A three-write ostinato, 24 writes a second for an hour.
std::vector<PitchEvent> Ostinato() {
    std::vector<PitchEvent> table;
    // The casts are required: 0xA4 does not fit a signed byte, and braces reject a narrowing
    // constant.
    const int8_t regs[] = {int8_t(0xA4), int8_t(0xA0), int8_t(0xA1)};
    // Each write lies three bytes after the one before, and its time is rounded down to a
    // millisecond: write 24 falls at 1000 ms, write 25 at 1041 ms.
    for (uint32_t i = 0; i < 24 * 3600; ++i) table.push_back({0x20 + 3 * i, i * 1000 / 24, 0, regs[i % 3], 0x33});
    return table;
}

// Indices into an event table, not times.
struct Window {
    int32_t start, end;
};

// Turns a stretch of time into table indices, looking up both its ends over the whole table.
Window WindowAt(const std::vector<PitchEvent>& table, int32_t startMs, int32_t lengthMs) {
    const int32_t count = int32_t(table.size());
    return {FindEventAtTime(table, startMs, count), FindEventAtTime(table, startMs + lengthMs, count)};
}

// Times either search over the same table and window, so that their results can be set side by
// side. The matches counter should agree between the two, which makes it a quick check that they
// find the same candidates.
void Search(benchmark::State& state, const std::vector<PitchEvent>& table, Window w, bool direct) {
    int64_t matches = 0;
    for (auto _ : state) {
        CountMatches sink;
        if (direct) {
            testing::DirectScan(std::span<const PitchEvent>(table), w.start, w.end, [&](int32_t) { ++sink.count; });
        } else {
            FindLoopCandidates(table, w.start, w.end, sink);
        }
        matches = sink.count;
        // Without a visible use of the count, the compiler could drop the search being timed.
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
    // The rate counts the entries before the window, not the whole table. The library multiplies
    // the figure by the iterations and divides by the time: a window starting at entry 1,000,000
    // that takes 2 ms a pass shows 500 million events a second.
    state.counters["events/s"] = benchmark::Counter(double(w.start), benchmark::Counter::kIsIterationInvariantRate);
}

// Times counting and filling together, the two walks that DecodeSong makes. The table is allocated
// before the loop, so its allocation is not measured.
void BM_DecodeSong(benchmark::State& state) {
    const Decoded& song = Song(int(state.range(0)));
    const uint32_t dump = testing::GetU32(song.file, 0x14);
    std::vector<PitchEvent> table(song.table.size());
    NoLines lines;
    for (auto _ : state) {
        const int32_t count = CountPitchEvents(std::span(song.file).subspan(dump), NoChannelFilter, lines);
        // S98Image takes mutable bytes while the song is const and shared with other benchmarks,
        // hence the cast. The bytes must stay unchanged.
        FillEventTable(S98Image{std::span(const_cast<uint8_t*>(song.file.data()), song.file.size()), int32_t(song.file.size())},
                       dump, std::span(table).first(size_t(count)), 10, 1000, NoChannelFilter);
        // Makes the compiler treat the filled table as read, so the stores into it cannot be
        // removed.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(song.file.size()));
    state.counters["events/s"] = benchmark::Counter(double(song.table.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeSong)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

// The one walk the job makes (table reused, so no page faults) on a dense 60-minute log.
void BM_DecodeDenseLogInOneWalk(benchmark::State& state) {
    testing::SongShape shape;
    shape.totalSteps = int(60 * 60 / testing::kStepSeconds);
    shape.ssgTicks = 1;
    shape.fmPercent = 60;
    std::vector<uint8_t> file = testing::MakeSong(shape);
    const uint32_t dump = testing::GetU32(file, 0x14);
    // Three bytes a write make this an upper bound, so one walk can decode without a count
    // beforehand.
    std::vector<PitchEvent> table(file.size() / 3);
    NoLines lines;
    int32_t count = 0;
    for (auto _ : state) {
        count = DecodePitchEvents(S98Image{file, int32_t(file.size())}, dump, table, 10, 1000, NoChannelFilter,
                                  2500000, std::nullopt, lines)
                    .count;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["kept writes"] = double(count);
}
BENCHMARK(BM_DecodeDenseLogInOneWalk)->Unit(benchmark::kMillisecond);

void BM_SearchSong(benchmark::State& state) {
    const Decoded& song = Song(int(state.range(0)));
    // For 10 minutes the window runs from 570,000 to 573,000 ms, which leaves nearly the whole
    // song before it to be searched.
    const int32_t startMs = int32_t(state.range(0)) * 60000 - 30000;  // half a minute before the end
    Search(state, song.table, WindowAt(song.table, startMs, 3000), state.range(1) != 0);
}
BENCHMARK(BM_SearchSong)->ArgsProduct({{10, 60}, {0, 1}})->ArgNames({"minutes", "direct"})->Unit(benchmark::kMillisecond);

void BM_SearchRepeatedWrite(benchmark::State& state) {
    // The extra entry keeps index 1,010,000, the end of the window, inside the table.
    static const std::vector<PitchEvent> table = RepeatedWrite(1'000'000 + 10'000 + 1);
    Search(state, table, {1'000'000, 1'010'000}, state.range(0) != 0);
}
BENCHMARK(BM_SearchRepeatedWrite)->Arg(0)->ArgName("direct")->Unit(benchmark::kMillisecond);
// One pass is enough here: comparing a 10,000-entry window in full at each of a million positions
// comes to some ten billion comparisons.
BENCHMARK(BM_SearchRepeatedWrite)->Arg(1)->ArgName("direct")->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SearchOstinato(benchmark::State& state) {
    static const std::vector<PitchEvent> table = Ostinato();
    // At 24 writes a second this window covers entries 86,160 to 86,184, which is eight turns of
    // the three-write figure.
    Search(state, table, WindowAt(table, 3590 * 1000, 1000), state.range(0) != 0);
}
BENCHMARK(BM_SearchOstinato)->Arg(0)->Arg(1)->ArgName("direct")->Unit(benchmark::kMillisecond);

// The whole job on a file whose candidates write about 1 GiB.
void BM_WholeJobGigabyte(benchmark::State& state) {
    // The static keeps the 100-minute song across calls, since the library may run a benchmark
    // function more than once.
    static const std::vector<uint8_t> file = [] {
        testing::SongShape shape;
        shape.totalSteps = int(100 * 60 / testing::kStepSeconds);
        return testing::MakeSong(shape);
    }();
    const auto dir = std::filesystem::temp_directory_path() / "vemto-bench-job";
    std::filesystem::create_directories(dir);
    const auto input = dir / "song.s98";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the job reads it.
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const std::u16string path = FromUtf8(input.string());
    // The window opens at 90 minutes, inside the 100-minute song.
    const SearchSettings settings{5400 * 1000, 3000, NoChannelFilter, false};
    uintmax_t written = 0;
    for (auto _ : state) {
        NoLines lines;
        RunLoopSearch(path, path, settings, lines);
        // Adding up the file sizes is not part of the job, so the clock stops for it. The sum
        // restarts at zero each time because a pass writes the same names again; it ends as the
        // output of one pass.
        state.PauseTiming();
        written = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            // The input lies in the same folder and must not count as output.
            if (entry.path() != input) written += entry.file_size();
        }
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
    // Per-pass bytes go in, and the library scales them by the iterations, as for the input rate
    // below.
    state.counters["output MB/s"] =
        benchmark::Counter(double(written) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["input MB/s"] =
        benchmark::Counter(double(file.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["output MB"] = double(written) / 1e6;
}
BENCHMARK(BM_WholeJobGigabyte)->Iterations(3)->Unit(benchmark::kMillisecond);

// The automatic mode's own work on a generated song: decoding the sound-shaping
// writes, then finding the loop.
void BM_FindLoop(benchmark::State& state) {
    testing::SongShape shape;
    shape.totalSteps = int(double(state.range(0)) * 60 / testing::kStepSeconds);
    const std::vector<uint8_t> file = testing::MakeSong(shape);
    const uint32_t dump = testing::GetU32(file, 0x14);
    size_t writes = 0;
    for (auto _ : state) {
        const Chip opna[] = {Chip::Opna};
        auto table = DecodeSoundWrites(file, dump, opna, TickClock(10, 1000), nullptr);
        const LoopSearch found = FindLoop(table->Writes(), table->endTicks, table->soundEndTicks, TickClock(10, 1000));
        // A pass without a loop is reported as an error, so that giving up early cannot look like
        // a fast search.
        if (found.outcome != LoopOutcome::Found) state.SkipWithError("no loop found");
        writes = table->count;
        benchmark::DoNotOptimize(found);
    }
    state.counters["writes"] = double(writes);
    state.counters["writes/s"] = benchmark::Counter(double(writes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FindLoop)->Arg(4)->Arg(60)->ArgName("minutes")->Unit(benchmark::kMillisecond);

// The whole automatic job: read, check, decode, find, write the loop file; the
// same music as S98 (format 0), VGM (1) and VGZ (2).
void BM_AutoJob(benchmark::State& state) {
    testing::SongShape shape;
    shape.totalSteps = int(double(state.range(0)) * 60 / testing::kStepSeconds);
    std::vector<uint8_t> file = testing::MakeSong(shape);
    // Format 2 passes through both steps, since a VGZ is a gzipped VGM. The conversions run before
    // the timed loop; reading the converted file falls inside it.
    if (state.range(1) >= 1) file = testing::VgmFromS98(file);
    if (state.range(1) == 2) file = testing::Gzip(file);
    const auto dir = std::filesystem::temp_directory_path() / "vemto-bench-auto";
    std::filesystem::create_directories(dir);
    const auto input = dir / (state.range(1) == 0 ? "song.s98" : state.range(1) == 1 ? "song.vgm" : "song.vgz");
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const std::u16string path = FromUtf8(input.string());
    for (auto _ : state) {
        NoLines lines;
        // Each pass reads the input from disk again, so the folder can be removed only after the
        // loop.
        benchmark::DoNotOptimize(RunAutoLoopSearch(path, path, false, lines));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AutoJob)
    ->ArgsProduct({{4, 60}, {0, 1, 2}})
    ->ArgNames({"minutes", "format"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
