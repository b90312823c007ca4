// UTF-8 checks and cuts, and the conversions between UTF-8 and UTF-16.
#include "text_encoding.h"

namespace text {
namespace {

// Decodes UTF-8 one sequence at a time and builds the validity check, the counting, the cutting
// and the conversions on that. The strict decoder reports malformed input as length 0; the step
// function turns that into U+FFFD and one byte, so a loop over it moves on whatever the input.
// Validation uses the strict form, while counting, cutting and the way to UTF-16 share the
// tolerant one and so agree on where each code point begins. The way back joins surrogate pairs
// before writing bytes.
constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed sequence at the start of bytes, 0 when it is malformed (or cut
// short); the code point goes to *out.
std::size_t DecodeOne(std::string_view bytes, char32_t* out) {
    // Plain char may be signed, and bytes from 0x80 up would then fail the range tests below. The
    // caller must pass at least one byte.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        *out = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms and F5 upwards only values past U+10FFFF, so they
    // are refused here together with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, value = lead & 0x1F, minimum = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, value = lead & 0x0F, minimum = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, value = lead & 0x07, minimum = 0x10000;
    else return 0;
    if (bytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((at(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (at(i) & 0x3F);
    }
    // The lead byte alone still lets through E0 80 80 (overlong), ED A0 80 (a surrogate) and F4 90
    // 80 80 (too large).
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *out = value;
    return length;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Length of the sequence (or the one malformed byte) at the start of bytes.
std::size_t StepLength(std::string_view bytes, char32_t* out) {
    const std::size_t length = DecodeOne(bytes, out);
    if (length != 0) return length;
    *out = kReplacement;
    // Only one byte is skipped, so a good sequence right after a bad byte is still found; E2 82
    // with its end cut off gives two steps.
    return 1;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    char32_t ignored;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = DecodeOne(bytes.substr(i), &ignored);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::size_t CodePointCount(std::string_view utf8) {
    std::size_t count = 0;
    char32_t ignored;
    for (std::size_t i = 0; i < utf8.size(); ++count) i += StepLength(utf8.substr(i), &ignored);
    return count;
}

std::size_t Utf8PrefixLength(std::string_view utf8, std::size_t maxCodePoints,
                             std::size_t maxBytes) {
    std::size_t used = 0;
    char32_t ignored;
    for (std::size_t count = 0; count < maxCodePoints && used < utf8.size(); ++count) {
        const std::size_t length = StepLength(utf8.substr(used), &ignored);
        // Tested before adding, so a sequence that would cross the byte limit is left out whole.
        if (used + length > maxBytes) break;
        used += length;
    }
    return used;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: up to three bytes give one unit, and four bytes give two.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c;
        i += StepLength(utf8.substr(i), &c);
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its low ten bits
            // 0x200 give DE00.
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            // The low half is already used; without this step it would come round again as a lone
            // surrogate.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace text
