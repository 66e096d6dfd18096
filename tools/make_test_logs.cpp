// make_test_logs: writes the generated logs the automatic mode is tested on
// into a folder, one file each, named by what they hold: every way a recording
// ends × the clocks loggers stamp with × the shapes songs have (each once more
// with a driver whose vibrato runs on into the silence), the habits of sound
// drivers, and the shapes real logs showed at their seams and ends. For
// comparing two builds of vemto over the same logs (tools/compare_builds.sh).
//
//   make_test_logs DIR
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/recording_endings.h"

namespace {

using namespace vemto::testing;

// A file name from a case's words: letters and digits, the rest dashes.
std::string FileName(const std::string& words) {
    std::string name;
    for (const char c : words) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) name += char(std::tolower(static_cast<unsigned char>(c)));
        else if (!name.empty() && name.back() != '-') name += '-';
    }
    while (!name.empty() && name.back() == '-') name.pop_back();
    return name;
}

void Save(const std::string& dir, const std::string& words, const std::vector<uint8_t>& bytes, LogClock clock) {
    const std::string path = dir + "/" + FileName(words) + (clock == LogClock::VgmSamples ? ".vgm" : ".s98");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_logs DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    int written = 0;
    for (const Ending& ending : kEndings) {
        for (const LogClock clock : kClocks) {
            for (const Body body : kBodies) {
                const std::string words = std::string(ending.what) + " " + ShapeOf(body).name + " " + Name(clock);
                Save(dir, words, Record(ending, body, clock).log, clock);
                Save(dir, words + " wobble", Record(ending, body, clock, {Habit::Wobble, Habit::SilentWrites}).log,
                     clock);
                written += 2;
            }
        }
    }
    for (const HabitCase& c : kHabitCases) {
        for (const LogClock clock : kClocks) {
            Save(dir, std::string("habit ") + c.what + " " + Name(clock), RecordHabits(c, clock).log, clock);
            ++written;
        }
    }
    for (const PassCase& c : kPassCases) {
        for (const LogClock clock : kClocks) {
            Save(dir, std::string("seam ") + c.what + " " + Name(clock), c.record(clock).log, clock);
            ++written;
        }
    }
    std::printf("%d logs written to %s\n", written, dir.c_str());
    return 0;
}
