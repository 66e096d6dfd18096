// The option reading of the window, the restoring of its saved state and the
// command line's argument parsing on arbitrary text. The first byte ticks the
// boxes; the rest, split at NUL bytes, gives the field texts, the saved values
// (one a control, in form order) and the command-line arguments.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/vemto_command.h"
#include "engine/formats/s98.h"
#include "engine/support/text.h"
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
    if (read.settings.has_value() == read.refusal.has_value()) std::abort();
    if (read.settings) {
        const vemto::SearchSettings& s = *read.settings;
        const bool channelOk = s.channel == vemto::NoChannelFilter ? !window.IsTicked(vemto::OptionBox::Channel)
                                                                   : s.channel >= 0 && s.channel <= 8;
        if (!channelOk || s.startMs % 1000 != 0 || s.windowMs % 1000 != 0) std::abort();
        if (window.IsTicked(vemto::OptionBox::Start) && s.startMs == 0) std::abort();
        if (s.writeLog != window.IsTicked(vemto::OptionBox::Log)) std::abort();
        if (s.rateCandidates != window.IsTicked(vemto::OptionBox::Rate)) std::abort();
    }

    // Whatever the settings file holds, what is restored is a state the form
    // can hold, and saving it restores it unchanged.
    size_t next = 0;
    const auto saved = [&](std::string_view) -> std::optional<std::u16string> {
        if (next >= parts.size()) return std::nullopt;
        return vemto::FromUtf8(parts[next++]);
    };
    const std::vector<vemto::ControlState> restored = vemto::RestoreFormState(saved);
    for (const vemto::ControlState& control : restored) {
        if (control.text.size() > vemto::kMaxSavedFieldLength) std::abort();
    }
    const auto values = vemto::SavedFormValues(restored);
    const std::vector<vemto::ControlState> again = vemto::RestoreFormState([&](std::string_view key) {
        for (const auto& [name, value] : values) {
            if (name == key) return std::optional<std::u16string>(value);
        }
        return std::optional<std::u16string>();
    });
    for (size_t i = 0; i < restored.size(); ++i) {
        if (again[i].checked != restored[i].checked || again[i].text != restored[i].text) std::abort();
    }
    for (const std::string& part : parts) vemto::IsLogFileName(vemto::FromUtf8(part));

    const vemto::VemtoOptions options = vemto::ParseVemtoArguments(parts);
    if (options.action == vemto::VemtoOptions::Action::Search && options.files.empty()) std::abort();
    if (options.action == vemto::VemtoOptions::Action::UsageError && options.error.empty()) std::abort();
    return 0;
}
