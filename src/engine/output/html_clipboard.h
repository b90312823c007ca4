// The "HTML Format" block of the Windows clipboard: a header of byte offsets, then a page
// that holds the fragment between its two markers.
#pragma once

#include <cstddef>

// The header's fixed part plus the page around the fragment.
constexpr std::size_t kHtmlClipboardOverhead = 200;
constexpr std::size_t HtmlClipboardCapacity(std::size_t fragmentLength) {
    return fragmentLength + kHtmlClipboardOverhead;
}

// The exact size of the block for a fragment of `length` bytes, with its closing zero: what
// a clipboard block is allocated with, so that it carries no bytes after the zero.
std::size_t HtmlClipboardBlockSize(std::size_t fragmentLength);

// Writes the block for a UTF-8 fragment of `length` bytes into out, which has room for
// HtmlClipboardCapacity(length) bytes, followed by a zero. The header gives Version:0.9 and
// StartHTML, EndHTML, StartFragment and EndFragment as ten-digit byte offsets from the
// block's first byte; EndHTML is the block's length. Returns that length.
std::size_t WriteHtmlClipboardBlock(const char* fragment, std::size_t length, char* out);
