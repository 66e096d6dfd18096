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
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "window/messages.h"

namespace vemto {

enum class Language { Japanese, English };

// Makes `language` the one every later text is shown in (Japanese until then).
// Call it at start, before any text is made.
void SetLanguage(Language language);

// The message in the current language; its id (the Japanese text) when the
// catalog has no translation of it.
std::u16string_view Tr(Message message);

// `pattern` with each %1 ... %9 replaced by the argument of that number.
std::u16string Format(std::u16string_view pattern, std::initializer_list<std::u16string_view> arguments);

// The message in the current language with its values in place.
inline std::u16string Say(Message message, std::initializer_list<std::u16string_view> values = {}) {
    return Format(Tr(message), values);
}

// The message pairs (id, translation) of a compiled gettext catalog (.mo,
// little-endian), sorted by id, the header entry left out; empty when the
// bytes are not a whole catalog (any string outside them, any table cut short).
std::vector<std::pair<std::u16string, std::u16string>> ReadMoCatalog(std::span<const uint8_t> mo);

// The English catalog the build put into the program.
std::span<const uint8_t> EnglishCatalogBytes();

// Looks up an environment variable; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The environment variable that forces a language on every system: "ja" or "en".
inline constexpr std::string_view kLanguageOverride = "VEMTO_LANG";

// The language of a POSIX environment, by gettext's rule: VEMTO_LANG when it
// names one; else the messages locale is the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty. Where that is nothing, C, C.* or POSIX, the
// messages are the texts themselves (Japanese), whatever LANGUAGE says.
// Otherwise the entries of LANGUAGE (a colon-separated list), in order, and
// the first that names a language with a catalog (Japanese or English) wins;
// failing that the locale's language: Japanese for a Japanese locale, English
// for any other. Only the names are read, so it holds whether or not the
// locale is installed.
Language LanguageFromEnvironment(const EnvironmentLookup& lookup);

// The language on Windows: VEMTO_LANG when it names one; else Japanese when
// the user's UI language (a LANGID) is Japanese, English for every other.
Language LanguageFromUiLanguage(uint16_t uiLanguage, const EnvironmentLookup& lookup);

}  // namespace vemto
