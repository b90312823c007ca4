// The element formats (font, span, bbcode and any format of their shape): each unit, or run
// of units of one colour, in an element whose opening part holds one hex field and whose
// closing part is literal bytes, written as the sink's loop of runs asks.
#pragma once

#include <cstdint>
#include <cstring>

#include "output/rendered_part.h"

namespace writer_units {

// The parts worked out once: the opening part as one copy with the hex field's word patched
// over it, the closing part as one copy, and where both fit in one copy with the word (the
// font and bbcode elements), the two joined, which is what goes between two units.
class HexElements {
public:
    static bool Fits(const RenderedPart& open, const RenderedPart& close) {
        return open.IsOneHex() && close.IsLiteral();
    }

    HexElements(const RenderedPart& open, const RenderedPart& close)
        : part_(&open), openLength_(open.Length()), closeLength_(close.Length()),
          hexAt_(open.HexAt()) {
        std::memcpy(&open_, open.Literal(), sizeof open_);
        std::memcpy(&close_, close.Literal(), sizeof close_);
        joined_ = closeLength_ + openLength_ <= int(kShortLiteral) &&
                  closeLength_ + hexAt_ + int(sizeof(std::uint64_t)) <= int(kShortLiteral);
        if (joined_) {
            char joined[kShortLiteral] = {};
            std::memcpy(joined, close.Literal(), std::size_t(closeLength_));
            std::memcpy(joined + closeLength_, open.Literal(), std::size_t(openLength_));
            std::memcpy(&between_, joined, sizeof between_);
        }
    }

    bool Joined() const { return joined_; }

    using Cache = HexWordCache;
    Cache cache;

    // The elements as a unit or a run writes them, with the lengths in locals and the cache
    // where the caller holds it (a run's copy in locals), which the compiler keeps in
    // registers while the bytes go out through a char pointer that could point anywhere.
    // The parts themselves are read where they are, rather than copied for every run: runs
    // are short.
    template <bool kJoined>
    class Writer {
    public:
        static constexpr bool kStateCodes = false;
        static constexpr bool kHolds = kJoined;

        Writer(HexElements& elements, Cache& cache)
            : elements_(elements), cache_(cache), openLength_(elements.openLength_),
              closeLength_(elements.closeLength_), hexAt_(elements.hexAt_) {}

        // What goes before a unit of colour: its opening part, after the closing part of
        // the element before it when one is open.
        [[gnu::always_inline]] char* Before(bool open, std::uint32_t, std::uint32_t colour,
                                            char* out) {
            const std::uint64_t hex = cache_.Of(*elements_.part_, colour);
            if (open) {
                if constexpr (kJoined) {
                    std::memcpy(out, &elements_.between_, sizeof elements_.between_);
                    std::memcpy(out + closeLength_ + hexAt_, &hex, sizeof hex);
                    return out + closeLength_ + openLength_;
                }
                std::memcpy(out, &elements_.close_, sizeof elements_.close_);
                out += closeLength_;
            }
            std::memcpy(out, &elements_.open_, sizeof elements_.open_);
            std::memcpy(out + hexAt_, &hex, sizeof hex);
            return out + openLength_;
        }

        // The bytes between units of one colour, for a batch of colours known to be one
        // colour, as a wide range over a long text gives: one copy of HeldLength() bytes
        // that holds its hex field.
        const PartBytes& Held(std::uint32_t colour) { return elements_.HeldBetween(colour); }
        int HeldLength() const { return closeLength_ + openLength_; }

    private:
        HexElements& elements_;
        Cache& cache_;
        const int openLength_;
        const int closeLength_;
        const int hexAt_;
    };

private:
    // The parts between units of one colour, kept from run to run: runs are short, and a
    // copy built where it is read back at once would wait for its stores.
    const PartBytes& HeldBetween(std::uint32_t colour) {
        if (colour != heldColour_) {
            char joined[kShortLiteral];
            std::memcpy(joined, &between_, sizeof joined);
            const std::uint64_t hex = part_->HexWord(colour);
            std::memcpy(joined + closeLength_ + hexAt_, &hex, sizeof hex);
            std::memcpy(&heldBetween_, joined, sizeof heldBetween_);
            heldColour_ = colour;
        }
        return heldBetween_;
    }

    const RenderedPart* part_;  // the opening part, whose hex word it works out
    PartBytes open_;
    PartBytes close_;
    PartBytes between_{};  // the closing part and then the opening part, when joined
    int openLength_;
    int closeLength_;
    int hexAt_;
    bool joined_;
    // The colour whose parts between units heldBetween_ holds.
    std::uint32_t heldColour_ = kNoColour;
    PartBytes heldBetween_{};
};

}  // namespace writer_units
