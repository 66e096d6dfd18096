/*
 * Converts between UTF-8 and UTF-16 and builds short number, time and file-name strings. FromUtf8
 * lets DecodeUtf8 judge the bytes at each position and stores a refused byte as a lone surrogate,
 * which ToUtf8 turns back into that byte, so the two must keep the same escape range. The time
 * texts are put together from DecimalText, which does the zero filling. No state is kept between
 * calls.
 */
#include "engine/support/text.h"

namespace vemto {

namespace {

bool IsPathSeparator(char16_t c) {
#ifdef _WIN32
    return c == u'\\' || c == u'/' || c == u':';
#else
    return c == u'/';
#endif
}

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(char16_t(cp));
        return;
    }
    // Twenty bits remain after the subtraction, ten for each surrogate: 0x1F600 leaves 0xF600,
    // which gives 0xD83D and 0xDE00.
    cp -= 0x10000;
    out.push_back(char16_t(0xD800 + (cp >> 10)));
    out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// Decodes one well-formed UTF-8 sequence at `at`; returns its length, or 0 when
// the bytes there are not one (overlong forms, encoded surrogates and values
// above U+10FFFF included).
size_t DecodeUtf8(std::string_view bytes, size_t at, char32_t& cp) {
    const auto byte = [&](size_t i) { return uint8_t(bytes[at + i]); };
    const size_t left = bytes.size() - at;
    // Read without a check, so `at` must lie below bytes.size().
    const uint8_t lead = byte(0);
    size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (left < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if (!IsContinuation(byte(i))) return 0;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // The bit patterns alone admit too much: C0 80 decodes to 0, below its minimum of 0x80, and ED
    // A0 80 to the surrogate 0xD800. By now cp has been written, so a caller must look at the
    // returned length before using it.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::u16string FileNamePart(std::u16string_view path) {
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        // A later separator overrides an earlier one, so a path that ends in one gives an empty
        // name.
        if (IsPathSeparator(path[i])) start = i + 1;
    }
    return std::u16string(path.substr(start));
}

std::u16string DecimalText(int64_t value, int minDigits) {
    // Digits of the magnitude, least significant first; unsigned so that INT64_MIN works.
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    std::u16string digits;
    // The body runs once even for 0, which therefore gives one digit.
    do {
        digits.push_back(char16_t(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    while (digits.size() < size_t(minDigits < 0 ? 0 : minDigits)) digits.push_back(u'0');
    // Added after the filling, so the sign does not count towards minDigits: -5 with 2 digits is
    // stored as "50-" and reversed to "-05".
    if (value < 0) digits.push_back(u'-');
    return std::u16string(digits.rbegin(), digits.rend());
}

std::u16string ClockText(uint32_t ms) {
    // 125007 ms splits into 2, 5 and 7 and gives 2:05.007; minutes run on past 59.
    return DecimalText(ms / 60000) + u":" + DecimalText(ms / 1000 % 60, 2) + u"." + DecimalText(ms % 1000, 3);
}

std::u16string SecondsText(uint32_t ms) { return DecimalText(ms / 1000) + u"." + DecimalText(ms % 1000, 3); }

std::u16string HexByteText(uint8_t value) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    return {kDigits[value >> 4], kDigits[value & 0xF]};
}

std::u16string FromUtf8(std::string_view bytes) {
    std::u16string out;
    // Enough for the whole result: a sequence of one to three bytes gives one unit, one of four
    // gives two, and a refused byte gives one.
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        char32_t cp = 0;
        const size_t length = DecodeUtf8(bytes, at, cp);
        if (length == 0) {
            // A refused byte is at least 0x80, as lower ones decode by themselves, so the unit
            // lands in U+DC80..U+DCFF. Just one byte is skipped, because the next may begin a
            // valid sequence.
            out.push_back(char16_t(0xDC00 + uint8_t(bytes[at])));
            at += 1;
            continue;
        }
        AppendCodePoint(out, cp);
        at += length;
    }
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        // Pairs are tested first, so that a low surrogate from the escape range that follows a
        // high one is read as half of a character, not as an escaped byte.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out.push_back(char(unit - 0xDC00));  // a byte that FromUtf8 escaped
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace vemto
