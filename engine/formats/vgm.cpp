#include "engine/formats/vgm.h"

#include <algorithm>

#include "engine/support/byte_reader.h"
#include "engine/support/file_system.h"

namespace vemto {

namespace {

constexpr uint8_t kMagic[] = {'V', 'g', 'm', ' '};
constexpr uint8_t kGd3Magic[] = {'G', 'd', '3', ' '};
constexpr uint32_t kFirstVersionWithDataOffset = 0x150;
// Version 1.61 gave the reserved commands 0x40-0x4E a second operand.
constexpr uint32_t kFirstVersionWithTwoOperandReserved = 0x161;
constexpr size_t kGd3HeaderSize = 12;  // magic, version, length

}  // namespace

bool HasVgmMagic(std::span<const uint8_t> bytes) {
    return bytes.size() >= 4 && std::equal(kMagic, kMagic + 4, bytes.begin());
}

std::optional<VgmLayout> ReadVgmLayout(std::span<const uint8_t> bytes) {
    if (!HasVgmMagic(bytes) || bytes.size() < kVgmMinimumHeader) return std::nullopt;
    VgmLayout layout;
    layout.version = LoadU32LE(bytes, uint32_t(VgmField::Version)).value_or(0);
    const uint32_t dataOffset = LoadU32LE(bytes, uint32_t(VgmField::DataOffset)).value_or(0);
    const uint64_t dataStart = layout.version >= kFirstVersionWithDataOffset && dataOffset != 0
                                   ? uint64_t(VgmField::DataOffset) + dataOffset
                                   : uint64_t(kVgmMinimumHeader);
    // The header fields vemto rewrites lie before the data.
    if (dataStart < kVgmMinimumHeader || dataStart > bytes.size()) return std::nullopt;
    layout.dataStart = uint32_t(dataStart);
    const uint32_t gd3Offset = LoadU32LE(bytes, uint32_t(VgmField::Gd3Offset)).value_or(0);
    const uint64_t gd3 = uint64_t(VgmField::Gd3Offset) + gd3Offset;
    if (gd3Offset != 0 && gd3 + kGd3HeaderSize <= bytes.size() &&
        std::equal(kGd3Magic, kGd3Magic + 4, bytes.begin() + std::ptrdiff_t(gd3))) {
        const uint32_t length = LoadU32LE(bytes, size_t(gd3) + 8).value_or(0);
        // A tag cut short by the end of the file is carried as far as it goes.
        const uint64_t end = std::min<uint64_t>(gd3 + kGd3HeaderSize + length, bytes.size());
        layout.gd3 = bytes.subspan(size_t(gd3), size_t(end - gd3));
    }
    return layout;
}

bool WriteVgmLoopFile(std::u16string_view name, std::span<uint8_t> bytes, const VgmLayout& layout,
                      const VgmLoopCut& loop, const ContentCheck& check) {
    if (loop.cut >= bytes.size() || loop.cut < layout.dataStart || loop.loopStart >= loop.cut) return false;
    // The tag is copied before the header is rewritten: it may not overlap the header.
    const size_t tagSize = layout.gd3 ? layout.gd3->size() : 0;
    const uint64_t fileSize = uint64_t(loop.cut) + 1 + tagSize;
    if (fileSize > UINT32_MAX) return false;
    const std::span<const uint8_t> tag = layout.gd3 ? *layout.gd3 : std::span<const uint8_t>();
    if (!tag.empty() && size_t(tag.data() - bytes.data()) < layout.dataStart) return false;
    StoreU32LE(bytes, uint32_t(VgmField::EndOfFile), uint32_t(fileSize - uint32_t(VgmField::EndOfFile)));
    StoreU32LE(bytes, uint32_t(VgmField::Gd3Offset), tag.empty() ? 0 : loop.cut + 1 - uint32_t(VgmField::Gd3Offset));
    StoreU32LE(bytes, uint32_t(VgmField::TotalSamples), loop.samplesAtCut);
    StoreU32LE(bytes, uint32_t(VgmField::LoopOffset), loop.loopStart - uint32_t(VgmField::LoopOffset));
    StoreU32LE(bytes, uint32_t(VgmField::LoopSamples), loop.loopSamples);
    OutputFile file;
    if (!file.Open(name)) return false;
    file.Write(bytes.first(loop.cut));
    file.WriteByte(uint8_t(VgmCommand::End));
    file.Write(tag);
    return file.Commit(check);
}

size_t VgmCommandLength(uint8_t command, uint32_t version) {
    if (command >= 0x30 && command <= 0x3F) return 2;
    if (command >= 0x40 && command <= 0x4E) return version < kFirstVersionWithTwoOperandReserved ? 2 : 3;
    if (command == 0x4F || command == 0x50) return 2;
    if (command >= 0x51 && command <= 0x5F) return 3;
    switch (VgmCommand(command)) {
        case VgmCommand::Wait: return 3;
        case VgmCommand::Wait735:
        case VgmCommand::Wait882:
        case VgmCommand::End: return 1;
        case VgmCommand::OverrideWait: return 4;
        case VgmCommand::DataBlock: return 0;  // its length is in its header
        case VgmCommand::PcmRamWrite: return 12;
        default: break;
    }
    if (command >= 0x70 && command <= 0x8F) return 1;
    switch (command) {
        case 0x90:  // ss tt pp cc: set up a DAC stream
        case 0x91:  // ss dd ll bb: its data
        case 0x95: return 5;  // ss bb bb ff: start it (fast call)
        case 0x92: return 6;  // ss ff ff ff ff: its frequency
        case 0x93: return 11;  // ss aa aa aa aa mm ll ll ll ll: start it
        case 0x94: return 2;  // ss: stop it
        default: break;
    }
    if (command >= 0xA0 && command <= 0xBF) return 3;
    if (command >= 0xC0 && command <= 0xDF) return 4;
    if (command >= 0xE0) return 5;
    return 0;  // 0x00-0x2F, 0x60, 0x65, 0x69-0x6F, 0x96-0x9F
}

}  // namespace vemto
