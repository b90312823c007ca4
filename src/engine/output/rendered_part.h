// One half of an element or a code as the colouring pass's sink writes it for a colour,
// with its fields worked out once for many units, and the copies of fixed size that the
// sink's formats write their parts with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output/output_format.h"
#include "output/unit_colours.h"

namespace writer_units {

// Literals up to this length go out as one copy of this size; the buffers leave room.
constexpr std::size_t kShortLiteral = 32;

// A part of an element as one copy, and a short code as one copy of half that.
using PartBytes = char __attribute__((vector_size(kShortLiteral)));
using CodeBytes = char __attribute__((vector_size(16)));

// Packed colours use 24 bits, so this one never matches a unit's.
constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;

// The decimal digits of every value from 0 to 255, and after them their count.
struct DecimalTable {
    char value[256][4];
};
constexpr DecimalTable MakeDecimals() {
    DecimalTable table{};
    for (int v = 0; v < 256; ++v) {
        const int length = v >= 100 ? 3 : v >= 10 ? 2 : 1;
        for (int d = length - 1, rest = v; d >= 0; --d, rest /= 10)
            table.value[v][d] = char('0' + rest % 10);
        table.value[v][3] = char(length);
    }
    return table;
}
inline constexpr DecimalTable kDecimals = MakeDecimals();

// One half of an element as the writer puts it out, with what it needs kept close: a part
// of up to kShortLiteral bytes goes out as one copy of that size (the bytes behind it are
// zeros, which the next write covers or which the zero-filled tail of the buffer already
// holds, and FragmentCapacity leaves room for them). Most neighbouring units share their
// colour, so the fields are worked out once for many elements: one hex field as a word of
// eight bytes patched over the copy, other fields as the whole part kept for its colour.
class RenderedPart {
public:
    explicit RenderedPart(const ElementTemplate& part) : part_(&part), kind_(KindOf(part)) {
        std::memcpy(literal_, part.literal, kShortLiteral);
        length_ = part.length;
        if (kind_ == Kind::OneHex) {
            hexAt_ = part.slots[0].offset;
            hexPairs_ = part.slots[0].field == TemplateField::HexLower ? kHexPairs.lower : kHexPairs.upper;
        }
    }

    bool IsLiteral() const { return kind_ == Kind::Literal; }
    bool IsLong() const { return kind_ == Kind::Long; }
    bool IsOneHex() const { return kind_ == Kind::OneHex; }
    int Length() const { return length_; }
    int HexAt() const { return hexAt_; }
    const char* Literal() const { return literal_; }
    // The eight bytes that a one-hex part has at HexAt() for colour.
    [[gnu::always_inline]] std::uint64_t HexWord(std::uint32_t colour) const {
        char word[8];
        std::memcpy(word, hexPairs_[colour & 0xFF], 2);
        std::memcpy(word + 2, hexPairs_[(colour >> 8) & 0xFF], 2);
        std::memcpy(word + 4, hexPairs_[colour >> 16], 2);
        std::memcpy(word + 6, literal_ + hexAt_ + 6, 2);
        std::uint64_t value;
        std::memcpy(&value, word, sizeof value);
        return value;
    }

    [[gnu::always_inline]] char* Write(std::uint32_t colour, char* out) {
        switch (kind_) {
            case Kind::Literal:
                std::memcpy(out, literal_, kShortLiteral);
                return out + length_;
            case Kind::OneHex:
                std::memcpy(out, literal_, kShortLiteral);
                if (colour != colour_) KeepHex(colour);
                std::memcpy(out + hexAt_, &hexWord_, sizeof hexWord_);
                return out + length_;
            case Kind::Kept:
                if (colour != colour_) Keep(colour);
                std::memcpy(out, literal_, kShortLiteral);
                return out + length_;
            case Kind::Long: break;
        }
        return out + RenderLong(colour, out);
    }

private:
    enum class Kind : std::uint8_t { Literal, OneHex, Kept, Long };

    static Kind KindOf(const ElementTemplate& part) {
        if (part.maxLength > int(kShortLiteral)) return Kind::Long;
        if (part.slotCount == 0) return Kind::Literal;
        const TemplateField field = part.slots[0].field;
        const bool hex = field == TemplateField::HexLower || field == TemplateField::HexUpper;
        // The word also rewrites the two bytes after the digits, which the literal holds.
        if (part.slotCount == 1 && hex && part.fixedWidth &&
            part.slots[0].offset + 8 <= int(kShortLiteral))
            return Kind::OneHex;
        return Kind::Kept;
    }

    void KeepHex(std::uint32_t colour) {
        colour_ = colour;
        hexWord_ = HexWord(colour);
    }

    [[gnu::noinline]] void Keep(std::uint32_t colour) {
        colour_ = colour;
        if (part_->fixedWidth) {
            std::memset(literal_, 0, sizeof literal_);
            length_ = int(RenderTemplate(*part_, Unpack(colour), literal_));
            return;
        }
        // Decimal fields, which the ANSI codes have and whose colour changes every few units
        // over a wide range: each literal stretch goes out as one copy of kShortLiteral
        // bytes (the literal is zero behind its end, and none is longer), and the digits of
        // each field as one word that the next stretch covers.
        const ElementTemplate& part = *part_;
        const Rgb rgb = Unpack(colour);
        char rendered[2 * kShortLiteral];
        int at = 0;
        int from = 0;
        for (int i = 0; i < part.slotCount; ++i) {
            const ElementTemplate::Slot& slot = part.slots[i];
            std::memcpy(rendered + at, part.literal + from, kShortLiteral);
            at += slot.offset - from;
            from = slot.offset;
            switch (slot.field) {
                case TemplateField::HexLower:
                case TemplateField::HexUpper: {
                    const char(*pairs)[2] =
                        slot.field == TemplateField::HexLower ? kHexPairs.lower : kHexPairs.upper;
                    std::memcpy(rendered + at, pairs[rgb.red], 2);
                    std::memcpy(rendered + at + 2, pairs[rgb.green], 2);
                    std::memcpy(rendered + at + 4, pairs[rgb.blue], 2);
                    at += 6;
                    break;
                }
                case TemplateField::Red: at += Decimal(rgb.red, rendered + at); break;
                case TemplateField::Green: at += Decimal(rgb.green, rendered + at); break;
                case TemplateField::Blue: at += Decimal(rgb.blue, rendered + at); break;
                case TemplateField::XtermIndex:
                    at += Decimal(NearestXtermColour(rgb), rendered + at);
                    break;
            }
        }
        std::memcpy(rendered + at, part.literal + from, kShortLiteral);
        length_ = at + part.length - from;
        std::memcpy(literal_, rendered, sizeof literal_);
    }

    // The digits of a value from 0 to 255 as one word, the byte after them its count.
    static int Decimal(int value, char* out) {
        std::memcpy(out, kDecimals.value[value], 4);
        return kDecimals.value[value][3];
    }

    std::size_t RenderLong(std::uint32_t colour, char* out) const {
        const ElementTemplate& part = *part_;
        if (!part.fixedWidth) return RenderTemplate(part, Unpack(colour), out);
        std::memcpy(out, part.literal, std::size_t(part.length));
        for (int i = 0; i < part.slotCount; ++i) {
            const char(*pairs)[2] =
                part.slots[i].field == TemplateField::HexLower ? kHexPairs.lower : kHexPairs.upper;
            char* at = out + part.slots[i].offset;
            std::memcpy(at, pairs[colour & 0xFF], 2);
            std::memcpy(at + 2, pairs[(colour >> 8) & 0xFF], 2);
            std::memcpy(at + 4, pairs[colour >> 16], 2);
        }
        return std::size_t(part.length);
    }

    const ElementTemplate* part_;
    Kind kind_;
    int length_ = 0;
    int hexAt_ = 0;
    const char (*hexPairs_)[2] = nullptr;
    std::uint32_t colour_ = kNoColour;
    std::uint64_t hexWord_ = 0;
    char literal_[kShortLiteral];  // for a kept part, rendered for colour_
};

// The eight bytes of a one-hex part for the colour it was asked for last, kept from run to
// run: most neighbouring units share their colour.
struct HexWordCache {
    std::uint32_t colour = kNoColour;
    std::uint64_t word = 0;

    [[gnu::always_inline]] std::uint64_t Of(const RenderedPart& part, std::uint32_t wanted) {
        if (wanted != colour) {
            colour = wanted;
            word = part.HexWord(wanted);
        }
        return word;
    }
};

}  // namespace writer_units
