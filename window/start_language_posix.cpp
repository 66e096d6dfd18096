/*
 * Leaves the choice to LanguageFromEnvironment, lending it a getenv lookup.
 */
#include <cstdlib>
#include <string>

#include "window/start_language.h"

namespace vemto {

Language StartLanguage() {
    return LanguageFromEnvironment([](std::string_view name) -> std::optional<std::string> {
        // A string_view may lack the terminating null getenv needs, hence the copy.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    });
}

}  // namespace vemto
