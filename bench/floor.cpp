// vemto_floor: the least work any correct loop finder must do for a given
// result: read the input once, walk its command stream once (commands vary in
// length, so finding the writes takes a walk), and write the same candidate
// bytes. The benchmark script runs it with the cut and loop offsets that vemto found.
//
//   vemto_floor IN.s98 CUT LOOP...    writes IN.s98.0000.s98, IN.s98.0001.s98, ...

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/support/byte_reader.h"
#include "engine/support/c_buffer.h"
#include "engine/formats/command_stream.h"
#include "engine/search/event_table.h"

namespace {

// Walks the stream once, counting the kept (pitch-register) writes and adding
// up the waits; returns both so the walk is not optimised away.
struct Walked {
    uint64_t kept = 0;
    uint64_t ticks = 0;
};

Walked WalkStream(std::span<const uint8_t> bytes, size_t at) {
    Walked walked;
    vemto::ByteReader reader(bytes, at);
    uint8_t command = 0, reg = 0;
    while (reader.ReadU8(command) && command != 0xFD) {
        if (command <= 0x01) {
            if (!reader.ReadU8(reg) || !reader.Skip(1)) break;
            walked.kept += vemto::IsPitchRegister(command, reg, 0);
        } else if (command == 0xFF) {
            ++walked.ticks;
        } else if (command == 0xFE) {
            uint32_t count = 0;
            if (!vemto::ReadTickCount(reader, count)) break;
            walked.ticks += count + 2;
        }
    }
    return walked;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: vemto_floor IN.s98 CUT LOOP...\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) return 1;
    std::fseek(in, 0, SEEK_END);
    // The same buffer the engine reads into (huge pages where there are any).
    vemto::CBuffer<uint8_t> buffer;
    if (!buffer.Allocate(size_t(std::ftell(in)))) return 1;
    const std::span<uint8_t> bytes = buffer.Span();
    std::fseek(in, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) return 1;
    std::fclose(in);

    const uint32_t dump = vemto::LoadU32LE(bytes, 0x14).value_or(0);
    const Walked walked = WalkStream(bytes, dump);
    const uint32_t cut = uint32_t(std::strtoul(argv[2], nullptr, 0));
    const uint32_t tag = bytes[3] == '3' ? vemto::LoadU32LE(bytes, 0x10).value_or(0) : 0;
    if (tag != 0) vemto::StoreU32LE(bytes, 0x10, cut + 1);
    for (int i = 3; i < argc; ++i) {
        vemto::StoreU32LE(bytes, 0x18, uint32_t(std::strtoul(argv[i], nullptr, 0)));
        char number[16];
        std::snprintf(number, sizeof number, ".%04d.s98", i - 3);
        std::FILE* out = std::fopen((std::string(argv[1]) + number).c_str(), "wb");
        if (out == nullptr) return 1;
        std::fwrite(bytes.data(), 1, cut, out);
        std::fputc(0xFD, out);
        if (tag != 0) std::fwrite(bytes.data() + tag, 1, bytes.size() - tag, out);
        if (std::fclose(out) != 0) return 1;
    }
    std::printf("%llu kept writes, %llu ticks walked\n", static_cast<unsigned long long>(walked.kept),
                static_cast<unsigned long long>(walked.ticks));
    return 0;
}
