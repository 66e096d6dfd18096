#include "engine/logs/search_log.h"

#include <algorithm>

#include "engine/formats/command_stream.h"
#include "engine/formats/pitch_registers.h"
#include "engine/formats/vgm_walk.h"
#include "engine/support/file_system.h"
#include "engine/writes/sound_writes.h"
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

namespace {

// The log file being written: its head, then entry lines as they come.
class SearchLogFile {
public:
    explicit SearchLogFile(std::u16string_view inputPath) {
        if (!file_.Open(std::u16string(inputPath) + u".log")) return;
        open_ = true;
        text_ = "Source file : " + ToNarrowCharset(FileNamePart(inputPath)) + "\r\n";
        text_ += "time(ms): offset :data\r\n";
    }

    bool IsOpen() const { return open_; }

    void Add(const PitchEvent& event) {
        AppendLogLine(text_, event);
        if (text_.size() >= kChunkBytes) Flush();
    }

    // Gives the file its name when every line was written; else removes it.
    void Commit() {
        if (!open_) return;
        Flush();
        file_.Commit();
    }

private:
    void Flush() {
        file_.Write({reinterpret_cast<const uint8_t*>(text_.data()), text_.size()});
        text_.clear();
    }

    OutputFile file_;
    bool open_ = false;
    std::string text_;
};

// Every pitch write of an S98 stream, with its time.
struct PitchLogVisitor {
    SearchLogFile& log;
    TickClock clock;
    uint32_t ticks = 0;

    void OnWrite(size_t at, uint8_t port, uint8_t reg, uint8_t data) {
        // The first device's pitch writes; the others' are walked past whole.
        if (port > 1 || !IsPitchRegister(port, reg, data)) return;
        log.Add(PitchEvent{uint32_t(at), clock.Ms(ticks), int8_t(port), int8_t(reg), int8_t(data)});
    }
    void OnTicks(uint32_t n) { ticks += n; }
    void OnUnknown(uint8_t) {}
};

// Every compared write of a VGM stream: its first three bytes (zero past the
// end of the file), with its time.
struct VgmLogVisitor {
    SearchLogFile& log;
    std::span<const uint8_t> bytes;
    TickClock clock;
    TimerFilter timers;
    uint32_t samples = 0;

    void Add(size_t at) {
        const auto byteAt = [&](size_t i) { return i < bytes.size() ? bytes[i] : uint8_t(0); };
        log.Add(PitchEvent{uint32_t(at), clock.Ms(samples), int8_t(byteAt(at)), int8_t(byteAt(at + 1)),
                           int8_t(byteAt(at + 2))});
    }
    void OnChipWrite(size_t at, uint8_t source, Chip chip, uint8_t port, uint8_t reg, uint8_t data) {
        if (timers.Keep(source, chip, port, reg, data)) Add(at);
    }
    void OnCommand(size_t at, std::span<const uint8_t>) { Add(at); }
    void OnWait(uint32_t n) { samples += n; }
    void OnUnknown(uint8_t) {}
};

}  // namespace

void WriteSearchLog(bool writeLog, std::u16string_view inputPath, std::span<const PitchEvent> table, int32_t count) {
    if (!writeLog) return;
    SearchLogFile log(inputPath);
    if (!log.IsOpen()) return;
    const size_t entries = count <= 0 ? 0 : std::min(size_t(count), table.size());
    for (size_t i = 0; i < entries; ++i) log.Add(table[i]);
    log.Commit();
}

void WriteS98SearchLog(std::u16string_view inputPath, const S98Image& image, uint32_t dumpOffset, TickClock clock,
                       size_t devices) {
    SearchLogFile log(inputPath);
    if (!log.IsOpen()) return;
    PitchLogVisitor visitor{log, clock};
    WalkCommandStream(image.bytes, dumpOffset, visitor, uint8_t(std::min(std::max<size_t>(devices, 1), kMaxS98Devices) * 2));
    log.Commit();
}

void WriteVgmSearchLog(std::u16string_view inputPath, std::span<const uint8_t> bytes, const VgmLayout& layout) {
    SearchLogFile log(inputPath);
    if (!log.IsOpen()) return;
    VgmLogVisitor visitor{log, bytes, TickClock(1, kVgmSampleRate), {}};
    WalkVgmStream(bytes, layout, visitor);
    log.Commit();
}

}  // namespace vemto
