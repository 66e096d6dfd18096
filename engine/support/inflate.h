#pragma once
// gzip-compressed input (VGZ), inflated whole into one buffer with zlib.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/support/c_buffer.h"

namespace vemto {

// The most an input may inflate to: what the engine's images can hold (their
// sizes are signed 32-bit). A small file that inflates past it (a gzip bomb)
// is refused as soon as the bound is passed.
inline constexpr size_t kMaxInflatedBytes = 0x7FFFFFFF;

enum class InflateStatus { Ok, TooLarge, Broken, OutOfMemory };

struct InflatedBytes {
    InflateStatus status = InflateStatus::Broken;
    CBuffer<uint8_t> bytes;  // exactly the inflated bytes when status is Ok
};

// Whether the bytes start with the gzip magic (1F 8B).
bool HasGzipMagic(std::span<const uint8_t> bytes);

// Inflates the first gzip member of `gz`. TooLarge once more than `limit` bytes
// come out; Broken for a corrupt or truncated stream; OutOfMemory when the
// buffer cannot be taken. The buffer is sized from the gzip trailer when that
// holds, else by a counting pass first, so it is never grown.
InflatedBytes InflateGzip(std::span<const uint8_t> gz, size_t limit = kMaxInflatedBytes);

}  // namespace vemto
