// The state-code formats (minimessage, ampersand, ansi, ansi256 and any format of their
// shape): a code that sets the colour for what follows, written before a unit that needs
// another colour than the one set, as the sink's loop of runs asks. Each code's shape has
// its writer: one short hex field, one decimal field, or any part.
#pragma once

#include <cstdint>
#include <cstring>

#include "output/output_format.h"
#include "output/rendered_part.h"
#include "output/unit_colours.h"

namespace writer_units {

// A code with one hex field, short enough to go out as one copy of 16 bytes with the hex
// field's word over it (minimessage and ampersand).
class HexCodes {
public:
    static bool Fits(const RenderedPart& code) {
        return code.IsOneHex() && code.Length() <= int(sizeof(CodeBytes)) &&
               code.HexAt() + int(sizeof(std::uint64_t)) <= int(sizeof(CodeBytes));
    }

    explicit HexCodes(const RenderedPart& code)
        : part_(&code), length_(code.Length()), hexAt_(code.HexAt()) {
        std::memcpy(&code_, code.Literal(), sizeof code_);
    }

    using Cache = HexWordCache;
    Cache cache;

    // The code held in locals, and the cache where the caller holds it.
    class Writer {
    public:
        static constexpr bool kStateCodes = true;
        static constexpr bool kHolds = false;

        Writer(HexCodes& codes, Cache& cache)
            : codes_(codes), cache_(cache), code_(codes.code_), length_(codes.length_),
              hexAt_(codes.hexAt_) {}

        [[gnu::always_inline]] char* Before(bool, std::uint32_t, std::uint32_t colour,
                                            char* out) {
            const std::uint64_t hex = cache_.Of(*codes_.part_, colour);
            std::memcpy(out, &code_, sizeof code_);
            std::memcpy(out + hexAt_, &hex, sizeof hex);
            return out + length_;
        }

    private:
        HexCodes& codes_;
        Cache& cache_;
        const CodeBytes code_;
        const int length_;
        const int hexAt_;
    };

private:
    const RenderedPart* part_;
    CodeBytes code_;
    int length_;
    int hexAt_;
};

// A code with one decimal field (ansi256), short enough that its literal, the field's
// digits and the literal after them go out as three copies that overlap, all from
// registers, the digits kept for the colour that they were last worked out for.
class DecimalCodes {
public:
    // Whether the part is such a code, and its three copies fit in one's room.
    static bool Fits(const ElementTemplate& part) {
        if (part.slotCount != 1) return false;
        const int at = part.slots[0].offset;
        const TemplateField field = part.slots[0].field;
        return field != TemplateField::HexLower && field != TemplateField::HexUpper &&
               part.length - at <= 4 && at + 3 + 4 <= int(sizeof(CodeBytes));
    }

    explicit DecimalCodes(const ElementTemplate& part) {
        if (!Fits(part)) return;
        const int at = part.slots[0].offset;
        std::memcpy(&before_, part.literal, sizeof before_);
        std::memcpy(&after_, part.literal + at, sizeof after_);
        at_ = at;
        length_ = part.length;
        field_ = part.slots[0].field;
    }

    // The colour whose decimal field's digits were worked out last, kept from run to run.
    struct Cache {
        std::uint32_t digitsColour = kNoColour;
        std::uint32_t digits = 0;
    };
    Cache cache;

    // The code's parts held in locals, and the cache where the caller holds it.
    class Writer {
    public:
        static constexpr bool kStateCodes = true;
        static constexpr bool kHolds = false;

        Writer(DecimalCodes& codes, Cache& cache)
            : cache_(cache), before_(codes.before_), after_(codes.after_), at_(codes.at_),
              length_(codes.length_), field_(codes.field_) {}

        [[gnu::always_inline]] char* Before(bool, std::uint32_t, std::uint32_t colour,
                                            char* out) {
            if (colour != cache_.digitsColour) {
                cache_.digitsColour = colour;
                cache_.digits = DigitsOf(field_, colour);
            }
            const std::uint32_t digits = cache_.digits;
            const int count = int(digits >> 24);
            std::memcpy(out, &before_, sizeof before_);
            std::memcpy(out + at_, &digits, sizeof digits);
            std::memcpy(out + at_ + count, &after_, sizeof after_);
            return out + length_ + count;
        }

    private:
        Cache& cache_;
        const CodeBytes before_;
        const std::uint32_t after_;
        const int at_;
        const int length_;
        const TemplateField field_;
    };

private:
    // The digits of a decimal field for a colour as one word, their count in its top byte.
    static std::uint32_t DigitsOf(TemplateField field, std::uint32_t colour) {
        const Rgb rgb = Unpack(colour);
        const int value = field == TemplateField::Red     ? rgb.red
                          : field == TemplateField::Green ? rgb.green
                          : field == TemplateField::Blue  ? rgb.blue
                                                          : NearestXtermColour(rgb);
        std::uint32_t word;
        std::memcpy(&word, kDecimals.value[value], sizeof word);
        return word;
    }

    CodeBytes before_{};        // the whole literal, which the digits and after_ overwrite
    std::uint32_t after_ = 0;   // the literal's bytes after the field, zeros behind them
    int at_ = 0;                // where the field goes
    int length_ = 0;            // the literal's length
    TemplateField field_ = TemplateField::Red;
};

// A code of any other shape (ansi, with three decimal fields), which its rendered part
// writes.
class PartCodes {
public:
    explicit PartCodes(RenderedPart& code) : part_(&code) {}

    // The part keeps the rendering of the colour it wrote last itself.
    struct Cache {};
    Cache cache;

    // The code of one colour held in locals once two units in a row have needed it: the
    // part renders it into its own bytes, which are not read back at once, so that stepped
    // colours, one for each unit, pay for no wait on those stores. A code longer than one
    // copy is written by the part each time.
    class Writer {
    public:
        static constexpr bool kStateCodes = true;
        static constexpr bool kHolds = false;

        Writer(PartCodes& codes, Cache&) : part_(*codes.part_), hold_(!part_.IsLong()) {}

        [[gnu::always_inline]] char* Before(bool, std::uint32_t, std::uint32_t colour,
                                            char* out) {
            if (colour == heldColour_) {
                std::memcpy(out, &held_, sizeof held_);
                return out + heldLength_;
            }
            out = part_.Write(colour, out);
            if (hold_ && colour == lastWritten_) {
                std::memcpy(&held_, part_.Literal(), sizeof held_);
                heldLength_ = part_.Length();
                heldColour_ = colour;
            }
            lastWritten_ = colour;
            return out;
        }

    private:
        RenderedPart& part_;
        const bool hold_;
        PartBytes held_{};
        int heldLength_ = 0;
        std::uint32_t heldColour_ = kNoColour;
        std::uint32_t lastWritten_ = kNoColour;
    };

private:
    RenderedPart* part_;
};

}  // namespace writer_units
