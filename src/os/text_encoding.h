// Text encodings at the edges of the program: UTF-8 and UTF-16, and the code page of files
// that older programs wrote.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// True when every byte belongs to a well-formed UTF-8 sequence (no overlong forms, no
// surrogates, nothing beyond U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Code points of UTF-8 text; a malformed byte counts as one.
std::size_t CodePointCount(std::string_view utf8);

// Length in bytes of the longest start of the text that holds at most maxCodePoints code
// points and at most maxBytes bytes, never ending inside a sequence.
std::size_t Utf8PrefixLength(std::string_view utf8, std::size_t maxCodePoints,
                             std::size_t maxBytes);

// Conversions between the program's UTF-8 and the UTF-16 of window systems. A malformed
// byte of UTF-8, and a lone surrogate of UTF-16, become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Text in the code page that older programs saved in, as UTF-8: Windows' ANSI code page on
// Windows, code page 1252 elsewhere (the ANSI code page of the systems those files came from).
std::string CodePageToUtf8(std::string_view bytes);

}  // namespace text
