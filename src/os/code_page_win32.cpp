// Older settings files' text on Windows: the system's ANSI code page.
#include <windows.h>

#include "wide_text.h"

namespace text {

std::string CodePageToUtf8(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int length = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), units);
    return WideToUtf8(wide);
}

}  // namespace text
