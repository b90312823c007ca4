// Long test texts made of one piece repeated, so that a piece's trouble falls at every offset
// of the chunks, windows and pieces the writer cuts a text into.
#pragma once

#include <string>

inline std::string Repeat(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * std::size_t(times > 0 ? times : 0));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}
