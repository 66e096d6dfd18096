#pragma once
// The walk over a VGM command stream (see vgm.h), a template so that each
// decoding pass inlines its visitor.

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "engine/formats/vgm.h"
#include "engine/support/byte_reader.h"

namespace vemto {

namespace vgm_detail {

// The YM2612 PCM data bank: the data blocks of type 0x00, one after another.
// A 0x8n command writes the byte at the bank position and moves it on; 0xE0
// sets it. Past the end of the bank the byte is 0.
class DataBank {
public:
    void Add(size_t offset, size_t length) {
        if (length == 0) return;
        blocks_.push_back({offset, total_});
        total_ += length;
    }
    void Seek(uint32_t position) { position_ = position; }
    uint8_t Next(std::span<const uint8_t> bytes) {
        const uint64_t at = position_++;
        if (at >= total_) return 0;
        auto block = std::upper_bound(blocks_.begin(), blocks_.end(), at,
                                      [](uint64_t position, const Block& b) { return position < b.start; });
        --block;  // the first block starts at 0, so one lies at or before `at`
        return bytes[block->offset + size_t(at - block->start)];
    }

private:
    struct Block {
        size_t offset;   // in the file
        uint64_t start;  // in the bank
    };
    std::vector<Block> blocks_;
    uint64_t total_ = 0;
    uint64_t position_ = 0;
};

struct ChipPort {
    Chip chip;
    uint8_t port;
};

// 0x5n aa dd (and 0xAn aa dd for a second chip of the same kind), by n.
inline constexpr std::array<ChipPort, 16> kYamahaWrites = {{
    {Chip::Psg, 0},      // 0xA0: AY8910 (0x50 is the SN76489, kDcsgWrite)
    {Chip::Opll, 0},     // YM2413
    {Chip::Opn2, 0},     // YM2612 port 0
    {Chip::Opn2, 1},     // YM2612 port 1
    {Chip::Opm, 0},      // YM2151
    {Chip::Opn, 0},      // YM2203
    {Chip::Opna, 0},     // YM2608 port 0
    {Chip::Opna, 1},     // YM2608 port 1
    {Chip::Opnb, 0},     // YM2610 port 0
    {Chip::Opnb, 1},     // YM2610 port 1
    {Chip::Opl2, 0},     // YM3812
    {Chip::Opl, 0},      // YM3526
    {Chip::Y8950, 0},    // Y8950
    {Chip::Unknown, 0},  // YMZ280B
    {Chip::Opl3, 0},     // YMF262 port 0
    {Chip::Opl3, 1},     // YMF262 port 1
}};

inline constexpr uint8_t kDcsgWrite = 0x50;        // dd: the SN76489's data byte
inline constexpr uint8_t kSecondDcsgWrite = 0x30;  // dd: a second SN76489
inline constexpr uint8_t kYm2612Port0 = 0x52;
inline constexpr uint8_t kYm2612DacRegister = 0x2A;
inline constexpr uint8_t kOpl4Write = 0xD0;  // pp aa dd: YMF278B port pp
inline constexpr uint8_t kSccWrite = 0xD2;   // pp aa dd: K051649 port pp
inline constexpr uint8_t kBankDataType = 0x00;  // data blocks of YM2612 PCM

}  // namespace vgm_detail

template <class Visitor>
void WalkVgmStream(std::span<const uint8_t> bytes, const VgmLayout& layout, Visitor& visitor) {
    using namespace vgm_detail;
    ByteReader reader(bytes, layout.dataStart);
    DataBank bank;
    for (;;) {
        if constexpr (requires { visitor.Done(); }) {
            if (visitor.Done()) return;
        }
        const size_t at = reader.Offset();
        if constexpr (requires { visitor.OnCommandStart(at); }) visitor.OnCommandStart(at);
        uint8_t command = 0;
        if (!reader.ReadU8(command)) return;
        // Chip writes first: they are most of a log.
        if (((command & 0xF0) == 0x50 && command != kDcsgWrite) || (command & 0xF0) == 0xA0) {
            uint8_t reg = 0;
            uint8_t data = 0;
            if (!reader.ReadU8(reg) || !reader.ReadU8(data)) return;
            const ChipPort target = kYamahaWrites[command & 0x0F];
            visitor.OnChipWrite(at, command, target.chip, target.port, reg, data);
            continue;
        }
        if (command == uint8_t(VgmCommand::End)) {
            if constexpr (requires { visitor.OnEnd(at); }) visitor.OnEnd(at);
            return;
        }
        if (command == uint8_t(VgmCommand::Wait)) {
            uint8_t low = 0;
            uint8_t high = 0;
            if (!reader.ReadU8(low) || !reader.ReadU8(high)) return;
            visitor.OnWait(uint32_t(low) | uint32_t(high) << 8);
        } else if (command == uint8_t(VgmCommand::Wait735)) {
            visitor.OnWait(735);
        } else if (command == uint8_t(VgmCommand::Wait882)) {
            visitor.OnWait(882);
        } else if ((command & 0xF0) == uint8_t(VgmCommand::ShortWait)) {
            visitor.OnWait((command & 0x0F) + 1u);
        } else if ((command & 0xF0) == uint8_t(VgmCommand::DacWrite)) {
            visitor.OnChipWrite(at, kYm2612Port0, Chip::Opn2, 0, kYm2612DacRegister, bank.Next(bytes));
            if ((command & 0x0F) != 0) visitor.OnWait(command & 0x0FU);
        } else if (command == uint8_t(VgmCommand::DataBlock)) {
            uint8_t compatibility = 0;
            uint8_t type = 0;
            uint32_t size = 0;
            if (!reader.ReadU8(compatibility) || !reader.ReadU8(type) || !reader.ReadU32LE(size)) return;
            size &= 0x7FFFFFFF;  // bit 31 marks the data of a second chip
            const size_t data = reader.Offset();
            if (!reader.Skip(size)) return;
            if (type == kBankDataType) bank.Add(data, size);
        } else if (command == uint8_t(VgmCommand::Seek)) {
            uint32_t position = 0;
            if (!reader.ReadU32LE(position)) return;
            bank.Seek(position);
        } else if (command == kDcsgWrite || command == kSecondDcsgWrite) {
            uint8_t data = 0;
            if (!reader.ReadU8(data)) return;
            visitor.OnChipWrite(at, command, Chip::Dcsg, 0, 0, data);
        } else if (command == kOpl4Write || command == kSccWrite) {
            uint8_t port = 0;
            uint8_t reg = 0;
            uint8_t data = 0;
            if (!reader.ReadU8(port) || !reader.ReadU8(reg) || !reader.ReadU8(data)) return;
            visitor.OnChipWrite(at, command, command == kOpl4Write ? Chip::Opl4 : Chip::Scc, port, reg, data);
        } else {
            const size_t length = VgmCommandLength(command, layout.version);
            if (length == 0) {
                visitor.OnUnknown(command);
                continue;
            }
            if (!reader.Skip(length - 1)) return;
            // An announced override and PCM RAM copies move data, not sound.
            if (command == uint8_t(VgmCommand::OverrideWait) || command == uint8_t(VgmCommand::PcmRamWrite)) continue;
            visitor.OnCommand(at, bytes.subspan(at, length));
        }
    }
}

}  // namespace vemto
