#pragma once
// Bounds-checked little-endian access to a byte buffer.
//
// Every read checks that the bytes it needs lie inside the buffer before it
// touches them, and the cursor moves only when the read succeeds, so a caller
// that stops at the first failure never reads outside the buffer whatever the
// data says.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vemto {

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes, size_t offset = 0)
        : bytes_(bytes), offset_(offset) {}

    size_t Offset() const { return offset_; }
    bool AtEnd() const { return offset_ >= bytes_.size(); }
    size_t Remaining() const { return AtEnd() ? 0 : bytes_.size() - offset_; }

    // Reads one byte; on failure (end of the buffer) leaves `out` and the cursor alone.
    bool ReadU8(uint8_t& out) {
        if (Remaining() < 1) return false;
        out = bytes_[offset_];
        offset_ += 1;
        return true;
    }

    // Reads a 32-bit little-endian number; fails without moving when fewer than 4 bytes remain.
    bool ReadU32LE(uint32_t& out) {
        if (Remaining() < 4) return false;
        out = LoadLE32(offset_);
        offset_ += 4;
        return true;
    }

    // Moves the cursor forward by `count` bytes; fails without moving when they are not all there.
    bool Skip(size_t count) {
        if (Remaining() < count) return false;
        offset_ += count;
        return true;
    }

private:
    uint32_t LoadLE32(size_t at) const {
        return uint32_t(bytes_[at]) | uint32_t(bytes_[at + 1]) << 8 | uint32_t(bytes_[at + 2]) << 16 |
               uint32_t(bytes_[at + 3]) << 24;
    }

    std::span<const uint8_t> bytes_;
    size_t offset_;
};

// Reads the 32-bit little-endian number at `offset`; nothing when it does not lie wholly inside.
inline std::optional<uint32_t> LoadU32LE(std::span<const uint8_t> bytes, size_t offset) {
    ByteReader reader(bytes, offset);
    uint32_t value = 0;
    if (offset > bytes.size() || !reader.ReadU32LE(value)) return std::nullopt;
    return value;
}

// Writes `value` as 32-bit little-endian at `offset`; returns false and writes nothing when it does not fit.
inline bool StoreU32LE(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
    if (offset > bytes.size() || bytes.size() - offset < 4) return false;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
    return true;
}

}  // namespace vemto
