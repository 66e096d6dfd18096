#pragma once
// Text helpers of the engine: UTF-16 in, UTF-16 or 8-bit out.

#include <cstdint>
#include <string>
#include <string_view>

namespace vemto {

// The file-name part of a path: on POSIX the text after the last '/', on
// Windows the text after the last '\', '/' or ':'. The whole path when it has none.
std::u16string FileNamePart(std::u16string_view path);

// Decimal text of `value`, zero-filled on the left to at least `minDigits` digits ("%0*d").
std::u16string DecimalText(int64_t value, int minDigits = 1);

// A time of `ms` milliseconds as minutes, seconds and milliseconds: "m:ss.mmm".
std::u16string ClockText(uint32_t ms);

// `ms` milliseconds as seconds with three decimals: "s.mmm".
std::u16string SecondsText(uint32_t ms);

// Two lowercase hexadecimal digits ("%02x").
std::u16string HexByteText(uint8_t value);

// UTF-8 to UTF-16. Bytes that are not valid UTF-8 become the lone surrogates
// U+DC80..U+DCFF, so that any byte string (a POSIX file name) survives the round trip.
std::u16string FromUtf8(std::string_view bytes);

// UTF-16 to UTF-8, the inverse of FromUtf8: lone surrogates U+DC80..U+DCFF become
// their original bytes; any other lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// UTF-16 to the narrow character set of the platform (the current C locale on
// POSIX, the ANSI code page on Windows); each character it cannot hold becomes '?'.
std::string ToNarrowCharset(std::u16string_view text);

}  // namespace vemto
