#pragma once
// Builds S98 files byte by byte for tests, fuzz seeds, benchmarks and tools.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vemto::testing {

inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

inline uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes.at(at)) | uint32_t(bytes.at(at + 1)) << 8 | uint32_t(bytes.at(at + 2)) << 16 |
           uint32_t(bytes.at(at + 3)) << 24;
}

class S98Builder {
public:
    // Version 1: a 0x20-byte header with the stream right after it.
    static S98Builder Version1() { return S98Builder('1', {}); }
    // Version 3 with one 16-byte device entry per type (none: count 0).
    static S98Builder Version3(std::initializer_list<uint32_t> deviceTypes = {}) {
        return S98Builder('3', std::vector<uint32_t>(deviceTypes));
    }
    static S98Builder Version3(const std::vector<uint32_t>& deviceTypes) { return S98Builder('3', deviceTypes); }

    S98Builder& Timer(uint32_t numerator, uint32_t denominator) {
        PutU32(bytes_, 0x04, numerator);
        PutU32(bytes_, 0x08, denominator);
        return *this;
    }
    S98Builder& Write(uint8_t port, uint8_t reg, uint8_t data) { return Raw({port, reg, data}); }
    S98Builder& Tick(int count = 1) {
        for (int i = 0; i < count; ++i) bytes_.push_back(0xFF);
        return *this;
    }
    // 0xFE with the variable-length count of `ticks` - 2 (ticks at least 2).
    S98Builder& Wait(uint32_t ticks) {
        bytes_.push_back(0xFE);
        uint32_t v = ticks - 2;
        do {
            const uint8_t group = v & 0x7F;
            v >>= 7;
            bytes_.push_back(v != 0 ? uint8_t(group | 0x80) : group);
        } while (v != 0);
        return *this;
    }
    S98Builder& End() { return Raw({0xFD}); }
    S98Builder& Raw(std::initializer_list<uint8_t> raw) {
        bytes_.insert(bytes_.end(), raw);
        return *this;
    }
    S98Builder& Raw(const std::vector<uint8_t>& raw) {
        bytes_.insert(bytes_.end(), raw.begin(), raw.end());
        return *this;
    }
    // Appends a tag block and points the tag-offset field at it.
    S98Builder& Tag(const std::string& text) {
        PutU32(bytes_, 0x10, uint32_t(bytes_.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    S98Builder& Field(uint32_t offset, uint32_t value) {
        PutU32(bytes_, offset, value);
        return *this;
    }

    // Offset of the next byte appended: where the next command will stand.
    uint32_t Here() const { return uint32_t(bytes_.size()); }
    uint32_t DumpOffset() const { return GetU32(bytes_, 0x14); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    S98Builder(char version, const std::vector<uint32_t>& deviceTypes) {
        bytes_ = {'S', '9', '8', uint8_t(version)};  // 0x00 magic, 0x03 version
        PutU32(bytes_, 0x04, 0);                     // timer numerator: 0 = 10
        PutU32(bytes_, 0x08, 0);                     // timer denominator: 0 = 1000
        PutU32(bytes_, 0x0C, 0);                     // compressing (unused)
        PutU32(bytes_, 0x10, 0);                     // tag offset: none
        PutU32(bytes_, 0x14, 0);                     // dump-data offset: set below
        PutU32(bytes_, 0x18, 0);                     // loop offset: none
        PutU32(bytes_, 0x1C, uint32_t(deviceTypes.size()));  // device count (version 3)
        for (const uint32_t type : deviceTypes) {
            const size_t at = bytes_.size();
            PutU32(bytes_, at, type);          // device type
            PutU32(bytes_, at + 4, 7987200);   // clock
            PutU32(bytes_, at + 8, 0);         // pan
            PutU32(bytes_, at + 12, 0);        // reserved
        }
        if (deviceTypes.empty() && version == '3') PutU32(bytes_, 0x20, 0);  // room for an absent entry
        PutU32(bytes_, 0x14, uint32_t(bytes_.size()));
    }

    std::vector<uint8_t> bytes_;
};

// The song most tests search: `writes` pitch writes one second apart (10 ms
// ticks) repeating A B C (FM 1 block, FM 1 F-number low, FM 2 F-number low),
// each followed by a key-on that is not kept. With 15 writes, a start of 9 s
// and a length of 2 s find three candidates, at 0, 3 and 6 s.
inline S98Builder RepeatingSong(S98Builder builder, int writes = 15) {
    const uint8_t regs[] = {0xA4, 0xA0, 0xA1};
    for (int i = 0; i < writes; ++i) {
        builder.Write(0, regs[i % 3], uint8_t(0x10 + i % 3)).Write(0, 0x28, 0xF0).Wait(100);
    }
    return builder.End();
}

}  // namespace vemto::testing
