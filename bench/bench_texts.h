// The texts the writer's benchmarks run on: 1 MiB of plain ASCII, and repeats of a unit.
#pragma once

#include <cstddef>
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

}  // namespace bench_texts
