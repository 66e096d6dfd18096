#pragma once
// The S98 file image and the records shared across the loop search engine.
//
// S98 header, as far as vemto reads or rewrites it (all numbers unsigned
// 32-bit little-endian):
//   0x00  "S98"             magic, compared with case
//   0x03  '1' or '3'        version character
//   0x04  timer numerator   a tick lasts numerator/denominator s; 0 means 10
//   0x08  timer denominator 0 means 1000
//   0x10  tag offset        version 3 only; 0 means no tag
//   0x14  dump-data offset  first command of the stream
//   0x18  loop offset       rewritten in every candidate file
//   0x1C  device count      version 3: 0 or 1 accepted by the ordinary search
//   0x20  device list       version 3: 16 bytes a device (type, clock, pan,
//                           reserved); the first type 1, 2, 4 or 15 for the
//                           ordinary search, any list for the automatic mode

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formats/chips.h"
#include "engine/support/job_outcome.h"

namespace vemto {

// Byte offsets of the header fields that vemto uses.
enum class S98Field : uint32_t {
    TimerNumerator = 0x04,
    TimerDenominator = 0x08,
    TagOffset = 0x10,
    DumpDataOffset = 0x14,
    LoopOffset = 0x18,
    DeviceCount = 0x1C,
    FirstDeviceType = 0x20,
};

inline constexpr uint32_t kVersionOffset = 0x03;

// Command bytes of the stream.
enum class S98Command : uint8_t {
    WritePort0 = 0x00,  // 0x00 reg data: register bank 0
    WritePort1 = 0x01,  // 0x01 reg data: register bank 1
    EndOfStream = 0xFD,
    WaitTicks = 0xFE,  // followed by a variable-length count v: v + 2 ticks
    WaitOneTick = 0xFF,
};

// Device types of a version 3 device list.
enum class S98DeviceType : uint32_t {
    None = 0,  // no device: the entry is passed over
    Psg = 1,   // YM2149
    Opn = 2,   // YM2203
    Opn2 = 3,  // YM2612
    Opna = 4,  // YM2608
    Opm = 5,   // YM2151
    Opll = 6,  // YM2413
    Opl = 7,   // YM3526
    Opl2 = 8,  // YM3812
    Opl3 = 9,  // YMF262
    PsgAy = 15,  // AY-3-8910
    Dcsg = 16,   // SN76489
};

inline constexpr uint32_t kDeviceListOffset = 0x20;
inline constexpr uint32_t kDeviceEntrySize = 16;
// Command bytes 0x00-0xFB are writes (device × 2 + port): at most 126 devices.
inline constexpr size_t kMaxS98Devices = 126;

// The whole input file in one buffer; `size` is the buffer's length.
struct S98Image {
    std::span<uint8_t> bytes;
    int32_t size = 0;
};

// Applies the acceptance rules in order (magic, version, header length, devices);
// returns the refusal, or nothing for an accepted image.
std::optional<Refusal> CheckS98Image(const S98Image& image);

// The automatic mode's acceptance: magic, version 1 or 3, header length, and a
// device list that lies inside the file, whatever devices it names; returns
// the refusal, or nothing for an accepted image.
std::optional<Refusal> CheckS98ImageForAnyDevices(const S98Image& image);

// The chips of an accepted image, in the order their command bytes number
// them (device × 2 + port): one OPNA for version 1 and for a version 3 file
// with no device; else the listed devices with NONE entries passed over (a
// type S98 does not define is a chip of unknown kind), at most kMaxS98Devices.
std::vector<Chip> ReadS98Chips(const S98Image& image);

// Reads the version character; nothing when the file is shorter than 4 bytes.
std::optional<uint8_t> ReadVersion(const S98Image& image);
// Reads a header field; nothing when the field does not lie inside the image.
std::optional<uint32_t> ReadHeaderField(const S98Image& image, S98Field field);
// Writes a header field in place; returns false and changes nothing when it does not fit.
bool WriteHeaderField(S98Image& image, S98Field field, uint32_t value);

// One kept pitch-register write.
struct PitchEvent {
    uint32_t offset;  // file offset of the write's command byte
    uint32_t timeMs;  // compared as unsigned
    int8_t port;      // the command byte itself: 0 or 1
    int8_t reg;
    int8_t data;
};
static_assert(sizeof(PitchEvent) == 12);

// The kept writes in stream order.
struct EventTable {
    std::span<PitchEvent> entries;
    int32_t count = 0;
};

// Channel value that keeps the writes of every channel.
inline constexpr int32_t NoChannelFilter = 255;

// The options of one search job.
struct SearchSettings {
    int32_t startMs = 0;   // 0: no start given
    int32_t windowMs = 0;  // 0: no length given
    int32_t channel = NoChannelFilter;
    bool writeLog = false;
    bool rateCandidates = false;  // say after each candidate how long its match holds
};

}  // namespace vemto
