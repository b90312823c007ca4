// How the colouring pass's sink copies the bytes of the text: a unit of a run, a short piece
// of markup, and text written as HTML text. Every copy leaves the bytes behind what it
// wrote as zeros or as the bytes that the next write covers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace writer_units {

// How long the units of a run are: one byte each, or as long as each one's UTF-8 lead byte
// says.
enum class Width { Bytes, Utf8 };

template <Width kWidth>
std::size_t UnitLength(unsigned char lead) {
    if (kWidth == Width::Bytes || lead < 0x80) return 1;
    return 2 + std::size_t(lead >= 0xE0) + std::size_t(lead >= 0xF0);
}

// Copies the unit at p to out and steps past it: a character of several bytes as its first
// two bytes and its last two, which overlap for three and are the same for two. The test
// for ASCII is a branch, so that the next unit's place does not wait on the load of this
// one's lead.
template <Width kWidth>
[[gnu::always_inline]] inline void CopyUnit(const unsigned char*& p, char*& out) {
    if (kWidth == Width::Bytes || *p < 0x80) {
        *out++ = char(*p++);
        return;
    }
    const std::size_t n = UnitLength<kWidth>(*p);
    std::memcpy(out, p, 2);
    std::memcpy(out + n - 2, p + n - 2, 2);
    out += n;
    p += n;
}

// n bytes from bytes to out, exactly: up to 16 as two copies of a power of two that overlap
// in the middle, rather than a call of memcpy for a length it cannot see (the code points
// of a cluster come one at a time).
[[gnu::always_inline]] inline char* CopyShort(const unsigned char* bytes, std::size_t n,
                                              char* out) {
    const auto pair = [&](auto first) {
        auto last = first;
        std::memcpy(&first, bytes, sizeof first);
        std::memcpy(&last, bytes + n - sizeof last, sizeof last);
        std::memcpy(out, &first, sizeof first);
        std::memcpy(out + n - sizeof last, &last, sizeof last);
    };
    if (n > 16) {
        std::memcpy(out, bytes, n);
    } else if (n >= 8) {
        pair(std::uint64_t());
    } else if (n >= 4) {
        pair(std::uint32_t());
    } else if (n >= 2) {
        pair(std::uint16_t());
    } else if (n == 1) {
        *out = char(*bytes);
    }
    return out + n;
}

// Tags and entities are mostly short: up to 16 bytes go out as one copy of 16 where 16 can
// be read (`readable` bytes can be read at bytes), with zeros past them, which the next
// write covers or which the zero-filled tail of the buffer holds anyway. The copy is a
// vector of 16 bytes, which compilers keep in one register where the processor has one.
[[gnu::always_inline]] inline char* CopyMarkup(const unsigned char* bytes, std::size_t n,
                                               std::size_t readable, char* out) {
    using Lane = unsigned char __attribute__((vector_size(16)));
    if (n <= 16 && readable >= 16) {
        static constexpr unsigned char kKeep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                    0xFF, 0xFF, 0xFF, 0xFF};
        Lane lane;
        Lane keep;
        std::memcpy(&lane, bytes, sizeof lane);
        std::memcpy(&keep, kKeep + 16 - n, sizeof keep);
        lane &= keep;
        std::memcpy(out, &lane, sizeof lane);
        return out + n;
    }
    return CopyShort(bytes, n, out);
}

// The bytes as HTML text: & < > as entities.
inline char* CopyEscaped(const unsigned char* bytes, std::size_t n, char* out) {
    for (std::size_t i = 0; i < n; ++i) {
        const char* entity = bytes[i] == '&'   ? "&amp;"
                             : bytes[i] == '<' ? "&lt;"
                             : bytes[i] == '>' ? "&gt;"
                                               : nullptr;
        if (!entity) {
            *out++ = char(bytes[i]);
            continue;
        }
        const std::size_t length = std::strlen(entity);
        std::memcpy(out, entity, length);
        out += length;
    }
    return out;
}

}  // namespace writer_units
