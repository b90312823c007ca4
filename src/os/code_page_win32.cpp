// Older settings files' text on Windows: the system's ANSI code page.
#include <windows.h>

#include "text_encoding.h"

namespace text {

std::string CodePageToUtf8(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int length = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (units <= 0) return {};
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(wide.data()),
                        units);
    return Utf16ToUtf8(wide);
}

}  // namespace text
