#pragma once
// gzip compression for tests and seeds (VGZ files), with zlib.
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace vemto::testing {

inline std::vector<uint8_t> Gzip(const std::vector<uint8_t>& bytes) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&stream, uLong(bytes.size())) + 64);
    stream.next_in = const_cast<Bytef*>(bytes.data());  // zlib only reads its input
    stream.avail_in = uInt(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace vemto::testing
