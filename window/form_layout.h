#pragma once
// The main window's form: size, controls, their places, tab order, initial
// state and texts, in pixels at 96 dpi. Every face builds its window from this.

#include <array>
#include <optional>
#include <string_view>

#include "window/messages.h"

namespace vemto::form {

inline constexpr int kClientWidth = 469;
inline constexpr int kClientHeight = 378;
inline constexpr int kPanelHeight = 113;  // the panel keeps this height and the full width
inline constexpr int kListItemHeight = 13;
// The loop picture under the list: the full width, this height. The window
// grows by it, so that the panel and the list keep their places and sizes.
inline constexpr int kPictureHeight = 250;
inline constexpr int kWindowHeight = kClientHeight + kPictureHeight;
inline constexpr int kFontPixelHeight = 11;  // Tahoma 8 pt at 96 dpi
inline constexpr std::string_view kFontFamily = "Tahoma";
// Proportional Japanese face behind it (narrow kana, like MS UI Gothic).
inline constexpr std::string_view kJapaneseFontFamily = "IPAPGothic";

enum class ControlKind { CheckBox, Edit };

// A control on the panel; the list and the panel themselves fill the form.
struct PanelControl {
    std::string_view name;
    ControlKind kind;
    int left, top, width, height;
    int tabOrder;            // within the panel
    bool checked;                     // check boxes only
    std::u16string_view text;         // fields: the text the form starts with
    std::optional<Message> caption;   // check boxes: the caption, in the user's language
};

// In the order the form declares them. C_k, the check of files that loop,
// came later: it takes the free room right of C_v, under E_c. C_p, the split
// of a log into its songs, came last: it takes the room right of C_a, above C_k.
inline constexpr std::array<PanelControl, 11> kPanelControls = {{
    {"C_s", ControlKind::CheckBox, 8, 8, 361, 17, 0, true, {}, Message::StartBox},
    {"C_l", ControlKind::CheckBox, 8, 24, 361, 17, 1, false, {}, Message::LengthBox},
    {"E_s", ControlKind::Edit, 376, 7, 33, 21, 2, false, u"0", {}},
    {"E_l", ControlKind::Edit, 376, 24, 33, 21, 3, false, u"1", {}},
    {"C_c", ControlKind::CheckBox, 8, 40, 313, 17, 4, false, {}, Message::ChannelBox},
    {"C_o", ControlKind::CheckBox, 8, 56, 289, 17, 5, false, {}, Message::LogBox},
    {"E_c", ControlKind::Edit, 376, 41, 33, 21, 6, false, u"0", {}},
    {"C_a", ControlKind::CheckBox, 8, 72, 329, 17, 7, false, {}, Message::AutoBox},
    {"C_v", ControlKind::CheckBox, 8, 88, 313, 17, 8, false, {}, Message::RateBox},
    {"C_k", ControlKind::CheckBox, 324, 88, 143, 17, 9, false, {}, Message::CheckBox},
    {"C_p", ControlKind::CheckBox, 340, 72, 127, 17, 10, false, {}, Message::SplitBox},
}};

// The panel control named `name`, or null.
constexpr const PanelControl* FindPanelControl(std::string_view name) {
    for (const PanelControl& control : kPanelControls) {
        if (control.name == name) return &control;
    }
    return nullptr;
}

// The section (Qt: group) of the settings file that holds the panel's state.
inline constexpr std::string_view kSettingsSection = "form";

}  // namespace vemto::form
