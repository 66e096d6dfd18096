// The language a Windows program starts in: the user's UI language, unless
// VEMTO_LANG says otherwise.
#include <windows.h>

#include <string>

#include "engine/support/text.h"
#include "window/start_language.h"

namespace vemto {

namespace {

std::optional<std::string> Environment(std::string_view name) {
    const std::u16string wide = FromUtf8(name);
    const std::wstring key(wide.begin(), wide.end());
    const DWORD length = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring value(length, L'\0');
    const DWORD written = GetEnvironmentVariableW(key.c_str(), value.data(), length);
    if (written == 0 || written >= length) return std::nullopt;
    value.resize(written);
    return ToUtf8(std::u16string(value.begin(), value.end()));
}

}  // namespace

Language StartLanguage() { return LanguageFromUiLanguage(GetUserDefaultUILanguage(), Environment); }

}  // namespace vemto
