// The option reading of the window and the command line's argument parsing on
// arbitrary text. The first byte ticks the boxes; the rest, split at NUL bytes,
// gives the field texts and the command-line arguments.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/vemto_command.h"
#include "engine/s98.h"
#include "engine/text.h"
#include "window/main_window_logic.h"

namespace {

class FuzzWindow final : public vemto::WindowControls {
public:
    bool IsTicked(vemto::OptionBox box) const override { return (ticks >> int(box)) & 1; }
    std::u16string FieldText(vemto::OptionField field) const override { return fields[size_t(field)]; }
    void Append(std::u16string_view) override {}
    void ShowRefusal(std::u16string_view, std::u16string_view) override {}
    void ProcessPendingMessages() override {}

    uint8_t ticks = 0;
    std::u16string fields[3];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return -1;
    std::vector<std::string> parts(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) parts.emplace_back();
        else parts.back().push_back(char(data[i]));
    }
    // Text conversions round-trip any bytes.
    for (const std::string& part : parts) {
        if (vemto::ToUtf8(vemto::FromUtf8(part)) != part) std::abort();
    }

    FuzzWindow window;
    window.ticks = data[0];
    for (size_t i = 0; i < 3 && i < parts.size(); ++i) window.fields[i] = vemto::FromUtf8(parts[i]);
    const vemto::SettingsOrRefusal read = vemto::ReadSearchSettings(window);
    if (read.settings.has_value() == !read.refusal.empty()) std::abort();
    if (read.settings) {
        const vemto::SearchSettings& s = *read.settings;
        const bool channelOk = s.channel == vemto::NoChannelFilter ? !window.IsTicked(vemto::OptionBox::Channel)
                                                                   : s.channel >= 0 && s.channel <= 8;
        if (!channelOk || s.startMs % 1000 != 0 || s.windowMs % 1000 != 0) std::abort();
        if (window.IsTicked(vemto::OptionBox::Start) && s.startMs == 0) std::abort();
        if (s.writeLog != window.IsTicked(vemto::OptionBox::Log)) std::abort();
    }

    const vemto::VemtoOptions options = vemto::ParseVemtoArguments(parts);
    if (options.action == vemto::VemtoOptions::Action::Search && options.files.empty()) std::abort();
    if (options.action == vemto::VemtoOptions::Action::UsageError && options.error.empty()) std::abort();
    return 0;
}
