/*
 * Decides whether a buffer is a usable S98 log and which chips it drives. CheckHeader makes the
 * tests common to both acceptances and hands on the device count; CheckS98Image then judges the
 * single device, while CheckS98ImageForAnyDevices only measures the list. ReadS98Chips walks the
 * same list to turn device types into chips. Header fields are read as optionals, so a field
 * outside the image shows up as no value.
 */
#include "engine/formats/s98.h"

#include <algorithm>

#include "engine/support/byte_reader.h"

namespace vemto {

std::optional<uint8_t> ReadVersion(const S98Image& image) {
    ByteReader reader(image.bytes, kVersionOffset);
    uint8_t version = 0;
    if (!reader.ReadU8(version)) return std::nullopt;
    return version;
}

std::optional<uint32_t> ReadHeaderField(const S98Image& image, S98Field field) {
    return LoadU32LE(image.bytes, uint32_t(field));
}

bool WriteHeaderField(S98Image& image, S98Field field, uint32_t value) {
    return StoreU32LE(image.bytes, uint32_t(field), value);
}

}  // namespace vemto

namespace vemto {

namespace {

constexpr uint8_t kMagic[] = {'S', '9', '8'};

// Header bytes a version needs: through the loop offset for version 1, through
// the device count (and the first device type when there is one) for version 3.
constexpr int32_t kVersion1HeaderSize = 0x1C;
constexpr int32_t kVersion3HeaderSize = 0x20;
constexpr int32_t kVersion3DeviceHeaderSize = 0x24;

bool IsAcceptedDeviceType(uint32_t type) {
    return type == 1 /* PSG YM2149 */ || type == 2 /* OPN YM2203 */ || type == 4 /* OPNA YM2608 */ ||
           type == 15 /* PSG AY-3-8910 */;
}

}  // namespace

namespace {

// The checks both acceptances share, in order: magic, version, header length.
// Sets `devices` to the version 3 device count (0 for version 1).
std::optional<Refusal> CheckHeader(const S98Image& image, uint32_t& devices) {
    devices = 0;
    // The lengths are tested first because the magic comparison reads three bytes and the version
    // read below a fourth.
    if (image.size < 4 || image.bytes.size() < 4 || !std::equal(kMagic, kMagic + 3, image.bytes.begin())) {
        return Refusal::NotS98;
    }
    const uint8_t version = image.bytes[kVersionOffset];
    if (version == '1') return image.size < kVersion1HeaderSize ? std::optional(Refusal::NotS98) : std::nullopt;
    if (version != '3') return Refusal::UnsupportedVersion;
    const auto count = ReadHeaderField(image, S98Field::DeviceCount);
    if (image.size < kVersion3HeaderSize || !count) return Refusal::NotS98;
    devices = *count;
    return std::nullopt;
}

}  // namespace

std::optional<Refusal> CheckS98Image(const S98Image& image) {
    uint32_t devices = 0;
    if (const auto refusal = CheckHeader(image, devices)) return refusal;
    // A count of 0 is accepted without looking at a type; ReadS98Chips gives such a file one OPNA.
    if (devices == 0) return std::nullopt;
    // Tested before the type is read, so a count of 2 is refused as WrongDevice even if the file
    // ends right after the count.
    if (devices != 1) return Refusal::WrongDevice;
    const auto type = ReadHeaderField(image, S98Field::FirstDeviceType);
    if (image.size < kVersion3DeviceHeaderSize || !type) return Refusal::NotS98;
    if (!IsAcceptedDeviceType(*type)) return Refusal::WrongDevice;
    return std::nullopt;
}

std::optional<Refusal> CheckS98ImageForAnyDevices(const S98Image& image) {
    uint32_t devices = 0;
    if (const auto refusal = CheckHeader(image, devices)) return refusal;
    // The whole list lies inside the file.
    if (uint64_t(kDeviceListOffset) + uint64_t(devices) * kDeviceEntrySize > image.bytes.size()) return Refusal::NotS98;
    return std::nullopt;
}

namespace {

// Type 0 would also come out as Unknown here, so the caller has to drop those entries first.
Chip ChipOfDeviceType(uint32_t type) {
    switch (S98DeviceType(type)) {
        case S98DeviceType::Psg:
        case S98DeviceType::PsgAy: return Chip::Psg;
        case S98DeviceType::Opn: return Chip::Opn;
        case S98DeviceType::Opn2: return Chip::Opn2;
        case S98DeviceType::Opna: return Chip::Opna;
        case S98DeviceType::Opm: return Chip::Opm;
        case S98DeviceType::Opll: return Chip::Opll;
        case S98DeviceType::Opl: return Chip::Opl;
        case S98DeviceType::Opl2: return Chip::Opl2;
        case S98DeviceType::Opl3: return Chip::Opl3;
        case S98DeviceType::Dcsg: return Chip::Dcsg;
        default: return Chip::Unknown;  // includes four-letter codes such as "OPZ ", "SCC "
    }
}

}  // namespace

std::vector<Chip> ReadS98Chips(const S98Image& image) {
    const auto devices = ReadVersion(image) == uint8_t('3') ? ReadHeaderField(image, S98Field::DeviceCount)
                                                           : std::optional<uint32_t>();
    if (!devices || *devices == 0) return {Chip::Opna};
    std::vector<Chip> chips;
    // The limit counts the chips kept, not the entries read. A list of types 0, 4, 1 gives Opna at
    // index 0 (command bytes 0x00 and 0x01) and Psg at index 1 (0x02 and 0x03).
    for (uint32_t i = 0; i < *devices && chips.size() < kMaxS98Devices; ++i) {
        const auto type = LoadU32LE(image.bytes, kDeviceListOffset + size_t(i) * kDeviceEntrySize);
        // Stops at the end of the image, whatever number of devices the header claims.
        if (!type) break;
        if (*type != uint32_t(S98DeviceType::None)) chips.push_back(ChipOfDeviceType(*type));
    }
    // Empty when every entry was type 0, unlike a device count of 0, which gives one OPNA.
    return chips;
}

}  // namespace vemto
