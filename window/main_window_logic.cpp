#include "window/main_window_logic.h"

#include <limits>

#include "engine/auto_loop_job.h"
#include "engine/text.h"
#include "engine/texts.h"
#include "window/window_texts.h"

namespace vemto {

namespace {

constexpr int32_t kDefaultStartSeconds = 0;
constexpr int32_t kDefaultLengthSeconds = 1;
constexpr int32_t kDefaultChannel = 0;
constexpr int32_t kLastChannel = 8;

// seconds × 1000, or nothing when that does not fit a signed 32-bit number.
std::optional<int32_t> SecondsToMs(int32_t seconds) {
    const int64_t ms = int64_t(seconds) * 1000;
    if (ms < std::numeric_limits<int32_t>::min() || ms > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return int32_t(ms);
}

SettingsOrRefusal Refusal(std::u16string text) { return {std::nullopt, std::move(text)}; }

bool AnyBoxTicked(const WindowControls& controls) {
    for (const OptionBox box : {OptionBox::Start, OptionBox::Length, OptionBox::Channel, OptionBox::Log}) {
        if (controls.IsTicked(box)) return true;
    }
    return false;
}

}  // namespace

int32_t ConvertFieldText(std::u16string_view text, int32_t fallback) {
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) at = 1;
    if (at == text.size()) return fallback;
    // Accumulated as a negative magnitude so that INT32_MIN fits.
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at];
        if (c < u'0' || c > u'9') return fallback;
        value = value * 10 - (c - u'0');
        if (value < int64_t(std::numeric_limits<int32_t>::min())) return fallback;
    }
    if (!negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return fallback;
    return int32_t(value);
}

SettingsOrRefusal ReadSearchSettings(const WindowControls& controls) {
    int32_t start = kDefaultStartSeconds;
    int32_t length = kDefaultLengthSeconds;
    int32_t channel = NoChannelFilter;
    if (controls.IsTicked(OptionBox::Start)) {
        start = ConvertFieldText(controls.FieldText(OptionField::Start), kDefaultStartSeconds);
        if (start == 0) return Refusal(std::u16string(window_texts::kStartRefused));
    }
    if (controls.IsTicked(OptionBox::Length)) {
        length = ConvertFieldText(controls.FieldText(OptionField::Length), kDefaultLengthSeconds);
    }
    if (controls.IsTicked(OptionBox::Channel)) {
        const std::u16string typed = controls.FieldText(OptionField::Channel);
        channel = ConvertFieldText(typed, kDefaultChannel);
        if (channel < 0 || channel > kLastChannel) return Refusal(std::u16string(window_texts::kChannelRefused) + typed);
    }
    const bool log = controls.IsTicked(OptionBox::Log);
    // Seconds whose milliseconds overflow 32 bits cannot be searched for.
    const auto startMs = SecondsToMs(start);
    const auto windowMs = SecondsToMs(length);
    if (!startMs || !windowMs) return Refusal(std::u16string(texts::kBadSearchTime));
    return {SearchSettings{*startMs, *windowMs, channel, log, controls.RatesCandidates()}, {}};
}

SearchResult ProcessDroppedFile(WindowControls& controls, std::u16string_view path) {
    controls.Append(FileNamePart(path));
    const SettingsOrRefusal read = ReadSearchSettings(controls);
    SearchResult result = read.settings ? RunLoopSearch(path, path, *read.settings, controls)
                                        : SearchResult{read.refusal, false};
    controls.Append(std::u16string(window_texts::kResultPrefix) + result.text);
    return result;
}

namespace {

// Each file in order, pending messages first, counting those whose job ran.
template <class Process>
DropReport ForEachFile(WindowControls& controls, const DroppedFiles& files, Process&& process) {
    DropReport report;
    const int32_t count = files.Count();
    for (int32_t i = 0; i < count; ++i) {
        const std::u16string path = files.PathAt(i);
        controls.ProcessPendingMessages();
        if (process(path).searchRan) ++report.searched;
        ++report.files;
    }
    return report;
}

}  // namespace

DropReport FindLoopsInFiles(WindowControls& controls, const DroppedFiles& files, bool writeLog) {
    return ForEachFile(controls, files, [&](const std::u16string& path) {
        controls.Append(FileNamePart(path));
        SearchResult result = RunAutoLoopSearch(path, path, writeLog, controls);
        controls.Append(std::u16string(window_texts::kResultPrefix) + result.text);
        return result;
    });
}

DropReport OnDropFiles(WindowControls& controls, const DroppedFiles& files) {
    if (!AnyBoxTicked(controls)) {
        controls.ShowRefusal(window_texts::kNoOptionTicked, window_texts::kErrorCaption);
        return DropReport{true, 0, 0};
    }
    return ForEachFile(controls, files, [&](const std::u16string& path) { return ProcessDroppedFile(controls, path); });
}

}  // namespace vemto
