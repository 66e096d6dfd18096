#pragma once
// The same music as VGM: an OPNA S98's writes as YM2608 commands, its waits
// as samples (44 100 a second, counted from the start so that no rounding
// adds up), its loop offset as the VGM's loop offset and loop samples. For
// benchmarks and tools that compare the two formats.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/formats/command_stream.h"
#include "tests/support/s98_builder.h"

namespace vemto::testing {

inline std::vector<uint8_t> VgmFromS98(const std::vector<uint8_t>& s98) {
    struct Converter {
        double secondsPerTick;
        std::vector<uint8_t> out;
        size_t s98Loop;  // 0: none
        uint64_t ticks = 0;
        uint64_t samples = 0;
        size_t loop = 0;  // where the command at the S98 loop offset went
        uint64_t loopSamples = 0;

        void OnCommandStart(size_t at) {
            if (at != s98Loop || s98Loop == 0) return;
            loop = out.size();
            loopSamples = samples;
        }

        void OnWrite(size_t, uint8_t port, uint8_t reg, uint8_t data) {
            out.insert(out.end(), {uint8_t(0x56 + port), reg, data});  // YM2608 port 0 or 1
        }
        void OnTicks(uint32_t n) {
            ticks += n;
            const auto target = uint64_t(std::llround(double(ticks) * secondsPerTick * 44100.0));
            while (samples < target) {
                const uint64_t wait = std::min<uint64_t>(target - samples, 65535);
                if (wait <= 16) out.push_back(uint8_t(0x70 + wait - 1));
                else out.insert(out.end(), {0x61, uint8_t(wait), uint8_t(wait >> 8)});
                samples += wait;
            }
        }
        void OnUnknown(uint8_t) {}
    };
    const uint32_t numerator = GetU32(s98, 0x04) == 0 ? 10 : GetU32(s98, 0x04);
    const uint32_t denominator = GetU32(s98, 0x08) == 0 ? 1000 : GetU32(s98, 0x08);
    Converter converter{double(numerator) / double(denominator), std::vector<uint8_t>(0x100, 0), GetU32(s98, 0x18)};
    std::vector<uint8_t>& out = converter.out;
    out[0] = 'V', out[1] = 'g', out[2] = 'm', out[3] = ' ';
    PutU32(out, 0x08, 0x171);
    PutU32(out, 0x34, 0x100 - 0x34);
    PutU32(out, 0x48, 7987200);  // YM2608 clock
    WalkCommandStream(s98, GetU32(s98, 0x14), converter);
    out.push_back(0x66);
    PutU32(out, 0x04, uint32_t(out.size() - 4));
    PutU32(out, 0x18, uint32_t(converter.samples));
    if (converter.loop != 0) {
        PutU32(out, 0x1C, uint32_t(converter.loop - 0x1C));
        PutU32(out, 0x20, uint32_t(converter.samples - converter.loopSamples));
    }
    return out;
}

}  // namespace vemto::testing
