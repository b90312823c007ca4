// Text blocks in the heap, for front ends whose clipboard takes a copy of the text (Qt, the
// browser): platform.h's AllocTextBlock, TextBlockData and FreeTextBlock. The Windows
// program hands the clipboard a block of its own kind instead.
#pragma once

#include <cstddef>

#include "platform.h"

struct platform::TextBlock {
    std::size_t size;  // as allocated; the text ends at its first zero
    char* data;
};
