#pragma once
// One walk over an S98 command stream, shared by every decoding pass so that
// they all see exactly the same commands, and the reporting of unknown command
// bytes that the reporting passes share.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/support/byte_reader.h"
#include "engine/formats/s98.h"
#include "engine/support/job_outcome.h"

namespace vemto {

// Decodes the variable-length tick count after 0xFE: 7 bits a byte, least
// significant group first, bit 7 set on every byte but the last. Bits that fall
// outside 32 bits are dropped. False when the end of the bytes cuts it short.
inline bool ReadTickCount(ByteReader& reader, uint32_t& value) {
    value = 0;
    unsigned shift = 0;
    for (;;) {
        uint8_t byte = 0;
        if (!reader.ReadU8(byte)) return false;
        if (shift < 32) value |= uint32_t(byte & 0x7F) << shift;
        if (shift < 32) shift += 7;
        if ((byte & 0x80) == 0) return true;
    }
}

// Walks the commands from `start`: OnWrite(offset, command, reg, data) for
// each register write (command bytes below `writeCommands`: device × 2 + port;
// the ordinary search knows one device), OnTicks(n) for each wait,
// OnUnknown(byte) for each unknown command byte (passed over one byte at a
// time). The end of the bytes, and a command that it cuts short, end the walk
// like an end marker; so does a visitor's Done(), where it has one. A visitor
// that has them is also told where each command starts (OnCommandStart(offset))
// and where the end marker stands (OnEnd(offset)).
template <class Visitor>
void WalkCommandStream(std::span<const uint8_t> bytes, size_t start, Visitor& visitor, uint8_t writeCommands = 2) {
    ByteReader reader(bytes, start);
    for (;;) {
        if constexpr (requires { visitor.Done(); }) {
            if (visitor.Done()) return;
        }
        const size_t at = reader.Offset();
        if constexpr (requires { visitor.OnCommandStart(at); }) visitor.OnCommandStart(at);
        uint8_t command = 0;
        if (!reader.ReadU8(command)) return;
        if (command < writeCommands) {
            uint8_t reg = 0;
            uint8_t data = 0;
            if (!reader.ReadU8(reg) || !reader.ReadU8(data)) return;
            visitor.OnWrite(at, command, reg, data);
            continue;
        }
        switch (S98Command(command)) {
            case S98Command::WaitOneTick:
                visitor.OnTicks(1);
                break;
            case S98Command::WaitTicks: {
                uint32_t count = 0;
                if (!ReadTickCount(reader, count)) return;
                visitor.OnTicks(count + 2);  // wraps in 32 bits, as the tick count does
                break;
            }
            case S98Command::EndOfStream:
                if constexpr (requires { visitor.OnEnd(at); }) visitor.OnEnd(at);
                return;
            default:
                visitor.OnUnknown(command);
                break;
        }
    }
}

// How many unknown command bytes of one file are reported one by one; a file
// full of them must not flood the list or the terminal.
inline constexpr uint32_t kUnknownCommandLinesShown = 1000;

// Reports each of the first kUnknownCommandLinesShown unknown command bytes;
// Finish() then reports how many more were left out, when any were.
class UnknownCommandReport {
public:
    explicit UnknownCommandReport(JobEvents& events) : events_(events) {}

    void Report(uint8_t command) {
        if (shown_ == kUnknownCommandLinesShown) {
            ++leftOut_;
            return;
        }
        ++shown_;
        events_.OnUnknownCommand(command);
    }

    void Finish() const {
        if (leftOut_ != 0) events_.OnMoreUnknownCommands(leftOut_);
    }

private:
    JobEvents& events_;
    uint32_t shown_ = 0;
    uint64_t leftOut_ = 0;
};

}  // namespace vemto
