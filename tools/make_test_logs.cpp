// make_test_logs: writes the generated logs the automatic mode is tried on
// into a folder, one file each, named by what they hold: every way a recording
// ends × the clocks loggers stamp with × the shapes songs have, and the habits
// of sound drivers. For comparing two builds of vemto over the same logs
// (tools/compare_builds.sh).
//
//   make_test_logs DIR
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/music_driver.h"

namespace {

using namespace vemto::testing;

void Save(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes, LogClock clock) {
    const std::string path = dir + "/" + name + (clock == LogClock::VgmSamples ? ".vgm" : ".s98");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

const char* ClockName(LogClock clock) {
    switch (clock) {
        case LogClock::VgmSamples: return "vgm";
        case LogClock::S98Ms: return "1ms";
        case LogClock::S98TenMs: return "10ms";
        case LogClock::CpuJitter: return "jitter";
    }
    return "";
}

struct Ending {
    const char* name;
    void (*play)(MusicDriver& d, const Score& body, const Score& other, double tempo);
};

int Part(const Score& body, double share) { return int(body.ticks * share); }

const Ending kEndings[] = {
    {"cut-in-third-pass", [](MusicDriver& d, const Score& b, const Score&, double t) { d.Play(b, 0, -1, t); d.Play(b, 0, Part(b, 0.6)); }},
    {"fade-then-silence", [](MusicDriver& d, const Score& b, const Score&, double t) { d.Play(b, 0, -1, t); d.Play(b, 0, Part(b, 0.2)); d.FadeOut(b, 4000, Part(b, 0.2)); d.Idle(6000); }},
    {"two-passes-then-other-music", [](MusicDriver& d, const Score& b, const Score& o, double t) { d.Play(b, 0, -1, t); d.Play(o, 0, 720); }},
    {"two-passes-other-music-silence", [](MusicDriver& d, const Score& b, const Score& o, double t) { d.Play(b, 0, -1, t); d.Play(o, 0, 480); d.KeyOffAll(); d.Idle(6000); }},
    {"part-of-third-pass-then-stop", [](MusicDriver& d, const Score& b, const Score&, double t) { d.Play(b, 0, -1, t); d.Play(b, 0, Part(b, 0.3)); d.KeyOffAll(); d.Idle(6000); }},
    {"85-percent-second-pass", [](MusicDriver& d, const Score& b, const Score&, double t) { d.Play(b, 0, Part(b, 0.85), t); }},
    {"60-percent-then-fade", [](MusicDriver& d, const Score& b, const Score&, double t) { d.Play(b, 0, Part(b, 0.6), t); d.FadeOut(b, b.ticks * kDriverTick * 0.3, Part(b, 0.6)); d.Idle(6000); }},
    {"half-pass-then-other", [](MusicDriver& d, const Score& b, const Score& o, double t) { d.Play(b, 0, Part(b, 0.5), t); d.Play(o, 0, 600); }},
    {"played-once", [](MusicDriver& d, const Score&, const Score&, double) { d.KeyOffAll(); d.Idle(10000); }},
    {"exactly-two-passes", [](MusicDriver& d, const Score& b, const Score&, double t) { d.Play(b, 0, -1, t); d.KeyOffAll(); d.Idle(6000); }},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_logs DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const LogClock clocks[] = {LogClock::VgmSamples, LogClock::S98Ms, LogClock::S98TenMs, LogClock::CpuJitter};
    struct Body {
        const char* name;
        int ticks;
        double tempo;
    };
    const Body bodies[] = {{"figure", 200, 1.0}, {"song", 2400, 1.0}, {"slower", 600, 1.02}};
    int written = 0;
    for (const Ending& ending : kEndings) {
        for (const LogClock clock : clocks) {
            for (const Body& body : bodies) {
                for (const bool writesOn : {false, true}) {
                    MusicDriver driver(writesOn ? std::set<Habit>{Habit::SilentWrites, Habit::Wobble} : std::set<Habit>{}, 5);
                    const Score song = RandomScore(12, body.ticks);
                    driver.Play(RandomScore(11, 300));
                    driver.Play(song);
                    ending.play(driver, song, RandomScore(13, 900), body.tempo);
                    const std::string name = std::string(ending.name) + "-" + body.name + "-" + ClockName(clock) +
                                             (writesOn ? "-wobble" : "");
                    Save(dir, name, RecordLog(driver.Writes(), driver.Now(), clock), clock);
                    ++written;
                }
            }
        }
    }
    const std::pair<const char*, std::set<Habit>> habits[] = {
        {"habit-instrument-once", {Habit::InstrumentOnce}}, {"habit-keyed-off-writes", {Habit::KeyedOffWrites}},
        {"habit-reorder", {Habit::Reorder}}, {"habit-mixer-silenced", {Habit::MixerSilenced}},
        {"habit-wobble-from-start", {Habit::Wobble}}};
    for (const auto& [name, set] : habits) {
        for (const LogClock clock : clocks) {
            MusicDriver driver(set, 9);
            const Score song = RandomScore(22, 900);
            if (std::string(name) != "habit-wobble-from-start") driver.Play(RandomScore(21, 300));
            driver.Play(song);
            driver.Play(song);
            driver.Play(song, 0, 450);
            Save(dir, std::string(name) + "-" + ClockName(clock), RecordLog(driver.Writes(), driver.Now(), clock), clock);
            ++written;
        }
    }
    std::printf("%d logs written to %s\n", written, dir.c_str());
    return 0;
}
