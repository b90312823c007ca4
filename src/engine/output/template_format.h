// The template's elements: a unit, or run of units of one colour, between an opening and a
// closing part of any shape (literal bytes of any length, any number of fields of any kind),
// each written by its rendered part.
#pragma once

#include <cstdint>

#include "output/rendered_part.h"

namespace writer_units {

class TemplateElements {
public:
    TemplateElements(RenderedPart& open, RenderedPart& close) : open_(&open), close_(&close) {}

    // The parts keep the rendering of the colour they wrote last themselves.
    struct Cache {};
    Cache cache;

    class Writer {
    public:
        static constexpr bool kStateCodes = false;
        static constexpr bool kHolds = false;

        Writer(TemplateElements& elements, Cache&)
            : open_(*elements.open_), close_(*elements.close_) {}

        // The opening part of colour, after the closing part of the element before it, in
        // that element's colour, when one is open.
        [[gnu::always_inline]] char* Before(bool open, std::uint32_t previous,
                                            std::uint32_t colour, char* out) {
            if (open) out = close_.Write(previous, out);
            return open_.Write(colour, out);
        }

    private:
        RenderedPart& open_;
        RenderedPart& close_;
    };

private:
    RenderedPart* open_;
    RenderedPart* close_;
};

}  // namespace writer_units
