// Inside the layer: the program's narrow texts are code page 932 (Shift-JIS); SDL takes and
// gives UTF-8. Conversions go through iconv.
#pragma once

#include <string>

namespace platform {

// Converts a zero-terminated code page 932 string to UTF-8. False (and `utf8` left empty) when
// the bytes are not valid code page 932 or iconv has no such conversion.
bool cp932ToUtf8(const char* cp932, std::string& utf8);

// Converts UTF-8 text to code page 932 bytes. A character that code page 932 cannot represent,
// or a malformed UTF-8 sequence, becomes '?', as Windows' default character does.
std::string utf8ToCp932(const std::string& utf8);

}  // namespace platform
