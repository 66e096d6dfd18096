#pragma once
// The language of every text a person reads. The texts are written in the code
// in Japanese, as vemto has always shown them; each other language is a gettext
// catalog (po/LANG.po) that msgfmt compiles and the build puts into the
// programs. The language is chosen once at start, from the environment.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace vemto {

enum class Language { Japanese, English };

// Makes `language` the one every later text is shown in (Japanese until then).
// Call it at start, before any text is made.
void SetLanguage(Language language);

// The message `japanese` (the text as the code writes it) in the current
// language; the text itself when the catalog has no translation of it.
std::u16string_view Tr(std::u16string_view japanese);

// `pattern` with each %1 ... %9 replaced by the argument of that number.
std::u16string Format(std::u16string_view pattern, std::initializer_list<std::u16string_view> arguments);

// Looks up an environment variable; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The environment variable that forces a language on every system: "ja" or "en".
inline constexpr std::string_view kLanguageOverride = "VEMTO_LANG";

// The language of a POSIX environment: VEMTO_LANG when it names one; else the
// first of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and LANG that is set
// and not empty. Japanese for a Japanese locale, C, POSIX or nothing set;
// English for any other. Only the names are read, so it holds whether or not
// the locale is installed.
Language LanguageFromEnvironment(const EnvironmentLookup& lookup);

// The language on Windows: VEMTO_LANG when it names one; else Japanese when
// the user's UI language (a LANGID) is Japanese, English for every other.
Language LanguageFromUiLanguage(uint16_t uiLanguage, const EnvironmentLookup& lookup);

}  // namespace vemto
