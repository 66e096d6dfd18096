#include "window/language.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "engine/support/byte_reader.h"
#include "engine/support/text.h"

namespace vemto {

// The English catalog as msgfmt compiled it (generated at build time).
extern const unsigned char kEnglishCatalog[];
extern const size_t kEnglishCatalogSize;

namespace {

constexpr uint32_t kMoMagic = 0x950412DE;  // little-endian .mo files

using Catalog = std::vector<std::pair<std::u16string, std::u16string>>;

// The string at entry `index` of a .mo string table: a length and an offset.
// Every sum is made in 64 bits, where 32-bit fields cannot wrap it, and
// compared with the size before it becomes an index.
std::optional<std::string_view> MoString(std::span<const uint8_t> mo, uint32_t table, uint32_t index) {
    constexpr uint64_t kEntrySize = 8;
    const uint64_t entry = uint64_t(table) + uint64_t(index) * kEntrySize;
    if (entry + kEntrySize > mo.size()) return std::nullopt;
    const auto length = LoadU32LE(mo, size_t(entry));
    const auto offset = LoadU32LE(mo, size_t(entry) + 4);
    if (!length || !offset || uint64_t(*offset) + *length > mo.size()) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(mo.data()) + *offset, *length);
}

}  // namespace

Catalog ReadMoCatalog(std::span<const uint8_t> mo) {
    Catalog catalog;
    const auto magic = LoadU32LE(mo, 0);
    const auto count = LoadU32LE(mo, 8);
    const auto originals = LoadU32LE(mo, 12);
    const auto translations = LoadU32LE(mo, 16);
    if (magic != kMoMagic || !count || !originals || !translations) return catalog;
    for (uint32_t i = 0; i < *count; ++i) {
        const auto original = MoString(mo, *originals, i);
        const auto translation = MoString(mo, *translations, i);
        if (!original || !translation) return {};
        if (original->empty()) continue;  // the header entry
        catalog.emplace_back(FromUtf8(*original), FromUtf8(*translation));
    }
    std::sort(catalog.begin(), catalog.end());
    return catalog;
}

std::span<const uint8_t> EnglishCatalogBytes() { return {kEnglishCatalog, kEnglishCatalogSize}; }

namespace {

// The catalog of the language chosen; empty for Japanese, the texts themselves.
Catalog& Current() {
    static Catalog catalog;
    return catalog;
}

std::optional<Language> NamedLanguage(std::string_view name) {
    if (name.rfind("ja", 0) == 0) return Language::Japanese;
    if (name.rfind("en", 0) == 0) return Language::English;
    return std::nullopt;
}

std::optional<Language> Override(const EnvironmentLookup& lookup) {
    const auto forced = lookup(kLanguageOverride);
    return forced ? NamedLanguage(*forced) : std::nullopt;
}

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
std::optional<std::string> MessagesLocale(const EnvironmentLookup& lookup) {
    for (const std::string_view name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto value = lookup(name);
        if (value && !value->empty()) return value;
    }
    return std::nullopt;
}

// C, C.<codeset> and POSIX: the locale of no language, whose messages are untranslated.
bool IsPlainLocale(std::string_view locale) {
    return locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
}

// The first entry of a LANGUAGE list that names a language with a catalog.
std::optional<Language> FirstListedLanguage(std::string_view list) {
    while (!list.empty()) {
        const size_t colon = list.find(':');
        if (const auto language = NamedLanguage(list.substr(0, colon))) return language;
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace

void SetLanguage(Language language) {
    Current().clear();
    if (language == Language::English) Current() = ReadMoCatalog(EnglishCatalogBytes());
}

std::u16string_view Tr(Message message) {
    const std::u16string_view japanese = MessageId(message);
    const Catalog& catalog = Current();
    const auto it = std::lower_bound(catalog.begin(), catalog.end(), japanese,
                                     [](const auto& entry, std::u16string_view key) { return entry.first < key; });
    if (it == catalog.end() || it->first != japanese || it->second.empty()) return japanese;
    return it->second;
}

std::u16string Format(std::u16string_view pattern, std::initializer_list<std::u16string_view> arguments) {
    std::u16string text;
    text.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : u'\0';
        if (pattern[i] == u'%' && next >= u'1' && next <= u'9' && size_t(next - u'1') < arguments.size()) {
            text += *(arguments.begin() + (next - u'1'));
            ++i;
            continue;
        }
        text += pattern[i];
    }
    return text;
}

Language LanguageFromEnvironment(const EnvironmentLookup& lookup) {
    if (const auto forced = Override(lookup)) return *forced;
    const std::optional<std::string> locale = MessagesLocale(lookup);
    if (!locale || IsPlainLocale(*locale)) return Language::Japanese;
    if (const auto listed = lookup("LANGUAGE")) {
        if (const auto language = FirstListedLanguage(*listed)) return *language;
    }
    return NamedLanguage(*locale).value_or(Language::English);
}

Language LanguageFromUiLanguage(uint16_t uiLanguage, const EnvironmentLookup& lookup) {
    if (const auto forced = Override(lookup)) return *forced;
    constexpr uint16_t kPrimaryJapanese = 0x11;  // LANG_JAPANESE, the low ten bits of a LANGID
    return (uiLanguage & 0x3FF) == kPrimaryJapanese ? Language::Japanese : Language::English;
}

}  // namespace vemto
