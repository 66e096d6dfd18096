#include "engine/support/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "engine/support/byte_reader.h"

namespace vemto {

namespace {

struct Pass {
    InflateStatus status = InflateStatus::Broken;
    uint64_t produced = 0;
};

// Owns a zlib inflate stream over `input`, reading the gzip wrapper.
class GzipStream {
public:
    explicit GzipStream(std::span<const uint8_t> input) {
        stream_.next_in = const_cast<Bytef*>(input.data());  // zlib reads, never writes, its input
        stream_.avail_in = uInt(input.size());
        ready_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK;
    }
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;
    ~GzipStream() {
        if (ready_) inflateEnd(&stream_);
    }
    bool Ready() const { return ready_; }
    z_stream& Get() { return stream_; }

private:
    z_stream stream_{};
    bool ready_ = false;
};

// Inflates through a scratch buffer, copying into `out` what fits there, and
// counts everything produced; stops past `limit`.
Pass Inflate(std::span<const uint8_t> gz, std::span<uint8_t> out, uint64_t limit) {
    GzipStream gzip(gz);
    if (!gzip.Ready()) return {InflateStatus::OutOfMemory, 0};
    z_stream& stream = gzip.Get();
    std::array<uint8_t, 64 * 1024> scratch;
    Pass pass;
    for (;;) {
        stream.next_out = scratch.data();
        stream.avail_out = uInt(scratch.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        const size_t got = scratch.size() - stream.avail_out;
        if (pass.produced < out.size()) {
            const size_t room = size_t(std::min<uint64_t>(got, out.size() - pass.produced));
            std::memcpy(out.data() + pass.produced, scratch.data(), room);
        }
        pass.produced += got;
        if (pass.produced > limit) return {InflateStatus::TooLarge, pass.produced};
        if (result == Z_STREAM_END) return {InflateStatus::Ok, pass.produced};
        if (result == Z_MEM_ERROR) return {InflateStatus::OutOfMemory, pass.produced};
        // A corrupt stream, or one that ends before its end (no input left, no progress).
        if (result != Z_OK && !(result == Z_BUF_ERROR && got > 0)) return {InflateStatus::Broken, pass.produced};
        if (got == 0 && stream.avail_in == 0) return {InflateStatus::Broken, pass.produced};
    }
}

}  // namespace

bool HasGzipMagic(std::span<const uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B; }

InflatedBytes InflateGzip(std::span<const uint8_t> gz, size_t limit) {
    InflatedBytes result;
    // The trailer's size (modulo 2^32) is the likely size: one pass when it
    // holds. Deflate expands at most about 1032 times, so a larger size is a
    // lie and gets no buffer of its size.
    constexpr size_t kSmallestGzip = 18;
    constexpr uint64_t kMostExpansion = 1032;
    const std::optional<uint32_t> trailer = gz.size() >= kSmallestGzip ? LoadU32LE(gz, gz.size() - 4) : std::nullopt;
    const bool plausible = trailer && *trailer > 0 && *trailer <= limit && *trailer <= gz.size() * kMostExpansion;
    if (plausible && result.bytes.Allocate(*trailer)) {
        const Pass pass = Inflate(gz, result.bytes.Span(), limit);
        if (pass.status != InflateStatus::Ok) {
            result.bytes = CBuffer<uint8_t>();
            result.status = pass.status;
            return result;
        }
        if (pass.produced == *trailer) {
            result.status = InflateStatus::Ok;
            return result;
        }
    }
    // The trailer was wrong (or empty): count, then inflate into a buffer of that size.
    const Pass counted = Inflate(gz, {}, limit);
    if (counted.status != InflateStatus::Ok) {
        result.bytes = CBuffer<uint8_t>();
        result.status = counted.status;
        return result;
    }
    if (!result.bytes.Allocate(size_t(counted.produced))) {
        result.status = InflateStatus::OutOfMemory;
        return result;
    }
    result.status = Inflate(gz, result.bytes.Span(), limit).status;
    if (result.status != InflateStatus::Ok) result.bytes = CBuffer<uint8_t>();
    return result;
}

}  // namespace vemto
