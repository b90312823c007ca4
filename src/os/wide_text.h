// UTF-8 and the wide characters of Windows' own calls, where wchar_t is a UTF-16 unit. For
// the files that talk to Windows; the conversions are those of text_encoding.h.
#pragma once

#include <string>
#include <string_view>

#include "text_encoding.h"

namespace text {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide text is UTF-16 on Windows only");

inline std::wstring Utf8ToWide(std::string_view utf8) {
    const std::u16string wide = Utf8ToUtf16(utf8);
    return std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size());
}

inline std::string WideToUtf8(std::wstring_view wide) {
    return Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace text
