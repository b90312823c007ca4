// The texts the writer's benchmarks run on: 1 MiB of plain ASCII, repeats of a unit, and
// mixed prose in the manner of bench/mixed_text.py.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench_texts {

constexpr std::size_t kTextBytes = 1u << 20;

inline std::string Repeat(const std::string& unit) {
    std::string text;
    while (text.size() < kTextBytes) text += unit;
    text.resize(kTextBytes);
    return text;
}

inline const std::string& PlainText() {
    static const std::string text = Repeat("The quick brown fox jumps over the lazy dog. ");
    return text;
}

// Words of prose with tags, entities, accented Latin, Greek, CJK and emoji, in lines of 7 to
// 15 words, the same every run: the words of bench/mixed_text.py, drawn by a fixed generator.
inline const std::string& MixedText() {
    static const char* const kWords[] = {
        "gradient", "colour", "palette", "the", "of", "and", "a", "text", "line",
        "caf\xc3\xa9", "na\xc3\xafve", "\xc3\xbc" "ber", "\xce\xb1\xce\xb2\xce\xb3",
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xf0\x9f\x98\x80", "\xc3\xa9t\xc3\xa9",
        "stra\xc3\x9f" "e", "<b>bold</b>", "<i>it</i>", "&amp;", "&lt;", "&#169;",
        "<a href=\"x\">link</a>", "x", "mirvo", "42"};
    static const std::string text = [] {
        std::uint32_t seed = 1;
        const auto next = [&seed](std::uint32_t range) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % range;
        };
        std::string mixed;
        while (mixed.size() < kTextBytes) {
            const std::uint32_t words = 7 + next(9);
            for (std::uint32_t i = 0; i < words; ++i) {
                if (i > 0) mixed += ' ';
                mixed += kWords[next(sizeof kWords / sizeof kWords[0])];
            }
            mixed += '\n';
        }
        // Cut at a character boundary, as the script does.
        std::size_t size = kTextBytes;
        while ((static_cast<unsigned char>(mixed[size]) & 0xC0) == 0x80) --size;
        mixed.resize(size);
        return mixed;
    }();
    return text;
}

}  // namespace bench_texts
