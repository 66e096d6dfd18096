#pragma once
// The texts of the main window that no language changes; its messages are in
// window/messages.h.

#include <string_view>

namespace vemto::window_texts {

inline constexpr std::u16string_view kTitle = u"vemto_GUI v0.05";
inline constexpr std::u16string_view kResultPrefix = u"-> ";

}  // namespace vemto::window_texts
