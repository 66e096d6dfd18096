// Conversion of UTF-16 text to the narrow character set of the current C locale.
#include <cwchar>

#include "engine/support/text.h"

namespace vemto {

std::string ToNarrowCharset(std::u16string_view text) {
    std::string out;
    std::mbstate_t state{};
    std::string bytes(MB_CUR_MAX, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        const bool high = cp >= 0xD800 && cp <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            out.push_back('?');  // a lone surrogate is no character
            continue;
        }
        const size_t length = std::wcrtomb(bytes.data(), wchar_t(cp), &state);
        if (length == size_t(-1)) {
            out.push_back('?');
            state = std::mbstate_t{};
            continue;
        }
        out.append(bytes.data(), length);
    }
    return out;
}

}  // namespace vemto
