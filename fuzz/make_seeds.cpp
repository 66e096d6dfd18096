// Writes the seed corpora of the fuzz targets: small valid files of every
// accepted kind, built with the tests' own builders.
//   make_seeds DIR    (creates DIR/search_job, DIR/decoding, DIR/options, DIR/loop_files)
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/chip_log.h"
#include "tests/support/gzip.h"
#include "tests/support/loop_log.h"
#include "tests/support/s98_builder.h"

namespace {

using vemto::testing::S98Builder;

void Save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

S98Builder Song(S98Builder builder) {
    const uint8_t regs[] = {0xA4, 0xA0, 0x00, 0x01, 0xA1};
    for (int i = 0; i < 20; ++i) {
        builder.Write(i % 4 == 3 ? 1 : 0, regs[i % 5], uint8_t(0x20 + i % 5)).Write(0, 0x28, 0xF0);
        if (i % 3 == 0) builder.Wait(100);
        else builder.Tick(50);
    }
    return builder.End();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path dir = argv[1];
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"v1", Song(S98Builder::Version1()).Bytes()},
        {"v1-sixtieths", Song(S98Builder::Version1().Timer(1, 60)).Bytes()},
        {"v3-no-device", Song(S98Builder::Version3()).Bytes()},
        {"v3-opna-tag", Song(S98Builder::Version3({4})).Tag("[S98]title=seed").Bytes()},
        {"v3-opn", Song(S98Builder::Version3({2})).Bytes()},
        {"v3-psg", Song(S98Builder::Version3({1})).Bytes()},
        {"v3-ay", Song(S98Builder::Version3({15})).Bytes()},
    };
    for (const char* target : {"search_job", "decoding", "options", "loop_files"}) {
        std::filesystem::create_directories(dir / target);
    }
    // search_job: settings bytes (start 3 s, length 1 s, all channels, then the
    // flags: log, automatic mode, rated candidates) then the file; decoding:
    // channel, numerator, denominator, then the file.
    const auto saveSeeds = [&](const std::string& name, const std::vector<uint8_t>& bytes, uint8_t flags) {
        std::vector<uint8_t> job = {0x02, 0x03, 0x09, flags};
        job.insert(job.end(), bytes.begin(), bytes.end());
        Save(dir / "search_job" / name, job);
        // loop_files: the same bytes, checked (flags bit 1 clear) or split.
        Save(dir / "loop_files" / name, job);
        std::vector<uint8_t> decoding = {0x09, 0x00, 0x00};
        decoding.insert(decoding.end(), bytes.begin(), bytes.end());
        Save(dir / "decoding" / name, decoding);
    };
    for (const auto& [name, bytes] : files) saveSeeds(name, bytes, 0x01);
    // search_job in the automatic mode (with the log and rated candidates): a
    // small log whose body of 1.2 s repeats.
    {
        vemto::testing::LoopLog log('3', 0.5, 9.1);
        log.Tagged();
        const auto body = vemto::testing::MusicSection(2, 10);
        log.Play(vemto::testing::MusicSection(1, 4));
        const uint32_t loop = log.Play(body)[0];
        log.Play(body);
        std::vector<uint8_t> job = {0x02, 0x03, 0x09, 0x07};
        const auto bytes = log.Finish();
        job.insert(job.end(), bytes.begin(), bytes.end());
        Save(dir / "search_job" / "auto-loop", job);
        // loop_files: the same log looping at its body, checked with --fix.
        std::vector<uint8_t> looping = job;
        looping[3] = 0x01;
        vemto::testing::PutU32(looping, 4 + 0x18, loop);
        Save(dir / "loop_files" / "check-loop", looping);
    }
    // search_job in the automatic mode: two chips as a multi-device S98, as a
    // VGM and as a VGZ, each with a short body that repeats.
    {
        using namespace vemto::testing;
        const std::vector<LogChip> chips = {LogChip::Opm, LogChip::Dcsg};
        const Music intro = ChipMusic(chips, 1, 3, true);
        const Music body = ChipMusic(chips, 2, 12);
        S98ChipSink s98(chips, 1, 1000);
        VgmChipSink vgm(chips);
        ChipLogPlayer<S98ChipSink> s98Player(s98, chips, 1.0, 16.7);
        ChipLogPlayer<VgmChipSink> vgmPlayer(vgm, chips, 44.1, 16.7);
        for (const Music* music : {&intro, &body, &body}) {
            s98Player.Play(*music);
            vgmPlayer.Play(*music);
        }
        s98Player.Finish();
        vgmPlayer.Finish();
        const std::vector<uint8_t> vgmBytes = vgm.Finish();
        const std::vector<std::pair<const char*, std::vector<uint8_t>>> logs = {
            {"auto-multi-device", s98.Finish()}, {"auto-vgm", vgmBytes}, {"auto-vgz", Gzip(vgmBytes)}};
        for (const auto& [name, bytes] : logs) saveSeeds(name, bytes, 0x03);
    }
    // Box bits, then NUL-separated field texts and arguments.
    static constexpr char kAllBoxes[] = "\x0F" "30\0" "2\0" "3\0" "-s\0" "30\0" "-o\0" "a.s98";
    static constexpr char kRefusals[] = "\x05" "abc\0" "\0" "9\0" "-c9\0" "--\0" "-x";
    const std::vector<std::string> options = {std::string(kAllBoxes, sizeof kAllBoxes - 1),
                                              std::string(kRefusals, sizeof kRefusals - 1)};
    for (size_t i = 0; i < options.size(); ++i) {
        Save(dir / "options" / ("args" + std::to_string(i)), {options[i].begin(), options[i].end()});
    }
    return 0;
}
