// Conversion of UTF-16 text to the system's ANSI code page.
#include <windows.h>

#include "engine/support/text.h"

namespace vemto {

std::string ToNarrowCharset(std::u16string_view text) {
    if (text.empty()) return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string out(size_t(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

}  // namespace vemto
