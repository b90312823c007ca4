// Older settings files' text on POSIX systems: code page 1252, the ANSI code page of the
// Western European Windows systems those files were written on.
#include "text_encoding.h"

namespace text {
namespace {

// 0x80..0x9F; the five bytes that 1252 leaves undefined map to the C1 control of the same
// value, as Windows' own conversion does.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::string CodePageToUtf8(std::string_view bytes) {
    std::u16string wide;
    wide.reserve(bytes.size());
    for (char byte : bytes) {
        const unsigned char b = static_cast<unsigned char>(byte);
        wide += b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80] : char16_t(b);
    }
    return Utf16ToUtf8(wide);
}

}  // namespace text
