#pragma once
// The forms a generated log is crossed with: S98 on a logger's 1 ms clock, S98
// on the usual 10 ms ticks, and VGM (converted from the S98).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/command_stream.h"
#include "engine/formats/vgm.h"
#include "engine/formats/vgm_walk.h"
#include "tests/support/s98_builder.h"

namespace vemto::testing {

enum class Form { S98Ms, S98TenMs, Vgm };
inline constexpr Form kForms[] = {Form::S98Ms, Form::S98TenMs, Form::Vgm};

inline const char* FormName(Form form) {
    switch (form) {
        case Form::S98Ms: return "S98, 1 ms ticks";
        case Form::S98TenMs: return "S98, 10 ms ticks";
        case Form::Vgm: return "VGM";
    }
    return "";
}

// The file name's extension of the form, and of the loop or song files written from it.
inline const char* ExtensionOf(Form form) { return form == Form::Vgm ? ".vgm" : ".s98"; }

// The S98 tick of the form in ms (the S98 the VGM is converted from: 1 ms).
inline uint32_t TickMsOf(Form form) { return form == Form::S98TenMs ? 10 : 1; }

// A write of a generated log read back: where it is, the time before it in
// the file's units (ticks or samples since the stream's start), what it writes.
struct LogWrite {
    uint32_t offset;
    uint64_t time;
    uint8_t port, reg, data;
};

struct DecodedLog {
    std::vector<LogWrite> writes;
    uint32_t loopOffset = 0;  // absolute; 0: none
    uint64_t endTime = 0;     // at the end marker
};

namespace detail {

// The engine's walkers, told every write of one chip's two ports; any other
// command is no part of a generated log.
struct DecodeWalk {
    DecodedLog& log;
    uint64_t time = 0;

    void Wrote(size_t at, uint8_t port, uint8_t reg, uint8_t data) {
        log.writes.push_back({uint32_t(at), time, port, reg, data});
    }
    void OnWrite(size_t at, uint8_t command, uint8_t reg, uint8_t data) { Wrote(at, uint8_t(command & 1), reg, data); }
    void OnChipWrite(size_t at, uint8_t, Chip, uint8_t port, uint8_t reg, uint8_t data) { Wrote(at, port, reg, data); }
    void OnTicks(uint32_t n) { time += n; }
    void OnWait(uint32_t n) { time += n; }
    void OnEnd(size_t) { log.endTime = time; }
    void OnUnknown(uint8_t command) { ADD_FAILURE() << "an unknown command " << int(command); }
    void OnCommand(size_t at, std::span<const uint8_t> bytes) {
        ADD_FAILURE() << "an unexpected command " << int(bytes[0]) << " at " << at;
    }
};

}  // namespace detail

// Reads a generated log of either form back (an S98 of one device, or the
// VGM made from one) through the engine's own walkers.
inline DecodedLog DecodeLog(const std::vector<uint8_t>& bytes, Form form) {
    DecodedLog log;
    detail::DecodeWalk walk{log};
    if (form != Form::Vgm) {
        log.loopOffset = GetU32(bytes, 0x18);
        WalkCommandStream(bytes, GetU32(bytes, 0x14), walk);
        return log;
    }
    const uint32_t relativeLoop = GetU32(bytes, 0x1C);
    log.loopOffset = relativeLoop == 0 ? 0 : 0x1C + relativeLoop;
    const std::optional<VgmLayout> layout = ReadVgmLayout(bytes);
    EXPECT_TRUE(layout.has_value());
    if (layout) WalkVgmStream(bytes, *layout, walk);
    return log;
}

}  // namespace vemto::testing
