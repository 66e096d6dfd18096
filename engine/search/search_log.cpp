#include "engine/search/search_log.h"

#include <algorithm>

#include "engine/support/file_system.h"
#include "engine/support/text.h"

namespace vemto {

namespace {

// Flushes the text to the file in pieces of about this size, so the log of a
// long song never sits in memory whole.
constexpr size_t kChunkBytes = 64 * 1024;

// Appends `value` in `base` (lowercase digits), right-aligned with `fill` to `width` characters.
void AppendNumber(std::string& out, uint64_t value, unsigned base, size_t width, char fill, bool negative) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const size_t start = out.size();
    do {  // least significant digit first, reversed below
        out.push_back(kDigits[value % base]);
        value /= base;
    } while (value != 0);
    if (negative) out.push_back('-');
    while (out.size() - start < width) out.push_back(fill);
    std::reverse(out.begin() + std::ptrdiff_t(start), out.end());
}

}  // namespace

void AppendLogLine(std::string& out, const PitchEvent& event) {
    const int32_t time = int32_t(event.timeMs);  // printed signed: 2^31 ms and more print negative
    const uint64_t magnitude = time < 0 ? 0 - uint64_t(int64_t(time)) : uint64_t(time);
    AppendNumber(out, magnitude, 10, 8, ' ', time < 0);
    out.push_back(':');
    AppendNumber(out, event.offset, 16, 8, ' ', false);
    out.push_back(':');
    AppendNumber(out, uint8_t(event.port), 16, 2, '0', false);
    out.push_back(',');
    AppendNumber(out, uint8_t(event.reg), 16, 2, '0', false);
    out.push_back(',');
    AppendNumber(out, uint8_t(event.data), 16, 2, '0', false);
    out += "\r\n";
}

void WriteSearchLog(bool writeLog, std::u16string_view inputPath, std::span<const PitchEvent> table, int32_t count) {
    if (!writeLog) return;
    OutputFile file;
    if (!file.Open(std::u16string(inputPath) + u".log")) return;
    std::string text = "Source file : " + ToNarrowCharset(FileNamePart(inputPath)) + "\r\n";
    text += "time(ms): offset :data\r\n";
    const size_t entries = count <= 0 ? 0 : std::min(size_t(count), table.size());
    for (size_t i = 0; i < entries; ++i) {
        AppendLogLine(text, table[i]);
        if (text.size() >= kChunkBytes) {
            file.Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
            text.clear();
        }
    }
    file.Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    file.Commit();
}

}  // namespace vemto
