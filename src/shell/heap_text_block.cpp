// platform.h's text blocks as zero-filled heap memory.
#include "heap_text_block.h"

#include <cstdlib>
#include <new>

namespace platform {

// Header and text are two allocations, so a failed second one frees the first and the caller gets
// a whole block or nullptr.
TextBlock* AllocTextBlock(std::size_t bytes) {
    auto* block = new (std::nothrow) TextBlock{bytes, nullptr};
    if (!block) return nullptr;
    // Zero bytes becomes 1, because calloc(0) may return null and look like failure.
    block->data = static_cast<char*>(std::calloc(bytes ? bytes : 1, 1));
    if (!block->data) {
        delete block;
        return nullptr;
    }
    return block;
}

char* TextBlockData(TextBlock* block) { return block ? block->data : nullptr; }

void FreeTextBlock(TextBlock* block) {
    if (!block) return;
    std::free(block->data);
    delete block;
}

}  // namespace platform
