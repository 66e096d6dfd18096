#pragma once
// Shows every text in one language while a test runs, then Japanese again.

#include "window/language.h"

namespace vemto::testing {

class LanguageGuard {
public:
    explicit LanguageGuard(Language language) { SetLanguage(language); }
    LanguageGuard(const LanguageGuard&) = delete;
    LanguageGuard& operator=(const LanguageGuard&) = delete;
    ~LanguageGuard() { SetLanguage(Language::Japanese); }
};

}  // namespace vemto::testing
