// The colouring pass's sink: the one writer of every format's elements and codes, with the
// run loops that write runs of plain units without a call per unit. Only the gradient
// writer includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "output/gradient_writer.h"
#include "output/output_format.h"
#include "output/unit_colours.h"
#include "output/unit_scanner.h"

namespace writer_units {

// The colours of a pass's units from where the pass stands, and the pass's counters
// written back from them.
inline UnitColours ColoursOf(const ColouringPass& pass, const Rgb* palette, bool smooth) {
    return UnitColours(palette, smooth, pass.low, pass.high, pass.step, pass.k);
}
inline void StoreColours(const UnitColours& colours, ColouringPass& pass) {
    pass.k = colours.Position();
}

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
            hexPairs_ = part.slots[0].field == TemplateField::HexLower ? kHex.lower : kHex.upper;
        }
    }

    bool IsLiteral() const { return kind_ == Kind::Literal; }
    bool IsLong() const { return kind_ == Kind::Long; }
    bool IsOneHex() const { return kind_ == Kind::OneHex; }
    int Length() const { return length_; }
    int HexAt() const { return hexAt_; }
    const char* Literal() const { return literal_; }
    // The eight bytes that a one-hex part has at HexAt() for colour.
    std::uint64_t HexWord(std::uint32_t colour) const {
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
                        slot.field == TemplateField::HexLower ? kHex.lower : kHex.upper;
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
                part.slots[i].field == TemplateField::HexLower ? kHex.lower : kHex.upper;
            char* at = out + part.slots[i].offset;
            std::memcpy(at, pairs[colour & 0xFF], 2);
            std::memcpy(at + 2, pairs[(colour >> 8) & 0xFF], 2);
            std::memcpy(at + 4, pairs[colour >> 16], 2);
        }
        return std::size_t(part.length);
    }

    // Packed colours use 24 bits, so this one never matches a unit's.
    static constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;

    const ElementTemplate* part_;
    Kind kind_;
    int length_ = 0;
    int hexAt_ = 0;
    const char (*hexPairs_)[2] = nullptr;
    std::uint32_t colour_ = kNoColour;
    std::uint64_t hexWord_ = 0;
    char literal_[kShortLiteral];  // for a kept part, rendered for colour_
};

// The one writer of every format: element formats open an element at a unit and close it
// when the next unit does not share it (another unit, or with merging another colour), at
// markup and at the end; state formats write a code when a unit needs another colour than
// the one set, and again after markup. The pass's run state is copied in and written back
// by Store(), for the same reason as the colours' counters.
class FragmentSink {
public:
    static constexpr bool kWantsBytes = true;
    FragmentSink(ColouringPass& pass, const Rgb* palette, bool smooth, char* out)
        : pass_(pass), open_(pass.style.open), close_(pass.style.close),
          hexElements_(HexElementsOf(open_, close_)),
          plainElements_(!pass.style.stateCodes && !pass.style.merge && open_.IsOneHex() &&
                         close_.IsLiteral()),
          hexRuns_(plainElements_ && !pass.style.escapeHtml && pass.style.writeText),
          hexCodes_(ShortHexCode(pass.style, open_, hexElements_) && !pass.style.escapeHtml &&
                    pass.style.writeText),
          decimalCode_(DecimalCodeOf(pass.style.open)),
          colours_(ColoursOf(pass, palette, smooth)), stateCodes_(pass.style.stateCodes),
          merge_(pass.style.merge), escapeHtml_(pass.style.escapeHtml),
          writeText_(pass.style.writeText), runOpen_(pass.runOpen != 0),
          codeValid_(pass.codeValid != 0), anyCode_(pass.anyCode != 0),
          runColour_(Pack(pass.runColour)), codeColour_(Pack(pass.codeColour)), out_(out),
          start_(out) {}

    std::size_t Written() const { return std::size_t(out_ - start_); }

    void Store() {
        StoreColours(colours_, pass_);
        pass_.runOpen = runOpen_;
        pass_.codeValid = codeValid_;
        pass_.anyCode = anyCode_;
        pass_.runColour = Unpack(runColour_);
        pass_.codeColour = Unpack(codeColour_);
    }

    [[gnu::always_inline]] void Begin() {
        const std::uint32_t colour = colours_.Next();
        if (hexElements_.joined && plainElements_) {
            // Elements whose closing and opening parts join in one copy (the font format's):
            // as HexElementRun writes each one.
            const std::uint64_t hex = HexOf(colour);
            const HexElements& parts = hexElements_;
            if (runOpen_) {
                std::memcpy(out_, &parts.between, sizeof parts.between);
                std::memcpy(out_ + parts.closeLength + parts.hexAt, &hex, sizeof hex);
                out_ += parts.closeLength + parts.openLength;
            } else {
                std::memcpy(out_, &parts.open, sizeof parts.open);
                std::memcpy(out_ + parts.hexAt, &hex, sizeof hex);
                out_ += parts.openLength;
            }
            runOpen_ = true;
            runColour_ = colour;
            return;
        }
        if (stateCodes_) {
            if (!merge_ || !codeValid_ || colour != codeColour_) {
                // The ansi256 code as the runs write it, with the digits that they keep: a
                // unit of a cluster mostly shares its colour with the run before it.
                if (decimalCode_.usable) {
                    out_ = WriteDecimalCode(DigitsFor(colour), out_);
                } else {
                    out_ = open_.Write(colour, out_);
                }
                codeValid_ = true;
                codeColour_ = colour;
                anyCode_ = true;
            }
            return;
        }
        if (runOpen_) {
            if (merge_ && colour == runColour_) return;
            out_ = close_.Write(runColour_, out_);
        }
        out_ = open_.Write(colour, out_);
        runOpen_ = true;
        runColour_ = colour;
    }

    // A run of plain one-byte units, with the run state in locals while the bytes go out.
    void PlainRun(const unsigned char* p, const unsigned char* end) { Run<Width::Bytes>(p, end); }

    // A run of well-formed UTF-8 characters, each a unit.
    void UnitRun(const unsigned char* p, const unsigned char* end) {
        if (hexRuns_) {
            HexElementRun<Width::Utf8>(p, end);
        } else if (hexCodes_) {
            HexCodedRun<Width::Utf8>(p, end);
        } else {
            Run<Width::Utf8>(p, end);
        }
    }

    // A unit's bytes, or some of them; `readable` says how many bytes can be read at bytes
    // (at least n), which lets a short unit go out as one copy.
    void Text(const unsigned char* bytes, std::size_t n, std::size_t readable = 0) {
        if (!writeText_) return;
        if (escapeHtml_) {
            Escaped(bytes, n);
        } else if (n == 1) {
            *out_++ = char(bytes[0]);
        } else {
            Copy(bytes, n, readable);
        }
    }

    void Pass(const unsigned char* bytes, std::size_t n, bool markup, std::size_t readable = 0) {
        if (runOpen_) {
            out_ = close_.Write(runColour_, out_);
            runOpen_ = false;
        }
        if (markup) codeValid_ = false;
        if (escapeHtml_) {
            Escaped(bytes, n);
        } else {
            Copy(bytes, n, readable);
        }
    }

    // Markup outside every unit, a tag or a code as a rule, as Pass() takes it: for the hex
    // elements inline in the loop of runs, where a call would put the loop's state on the
    // stack and back.
    [[gnu::always_inline]] void PassMarkup(const unsigned char* bytes, std::size_t n,
                                           std::size_t readable) {
        if (hexRuns_) {
            // Short runs between tags are the common case of the hex elements.
            if (runOpen_) {
                std::memcpy(out_, &hexElements_.close, sizeof hexElements_.close);
                out_ += hexElements_.closeLength;
                runOpen_ = false;
            }
            Copy(bytes, n, readable);
            return;
        }
        Pass(bytes, n, true, readable);
    }

    void End() {
        if (runOpen_) {
            out_ = close_.Write(runColour_, out_);
            runOpen_ = false;
        }
        const OutputStyle& style = pass_.style;
        if (anyCode_ && style.endLength > 0) {
            std::memcpy(out_, style.end, std::size_t(style.endLength));
            out_ += style.endLength;
        }
        anyCode_ = false;
        codeValid_ = false;
    }

private:
    // A part of an element as one copy.
    using Bytes = char __attribute__((vector_size(kShortLiteral)));

    // How long the units of a run are: one byte each, or as long as each one's UTF-8 lead
    // byte says.
    enum class Width { Bytes, Utf8 };

    template <Width kWidth>
    static std::size_t UnitLength(unsigned char lead) {
        if (kWidth == Width::Bytes || lead < 0x80) return 1;
        return 2 + std::size_t(lead >= 0xE0) + std::size_t(lead >= 0xF0);
    }

    template <Width kWidth>
    void Run(const unsigned char* p, const unsigned char* end) {
        if (escapeHtml_ || !writeText_) {
            while (p < end) {
                const std::size_t n = UnitLength<kWidth>(*p);
                Begin();
                Text(p, n);
                p += n;
            }
            return;
        }
        if (stateCodes_) {
            CodedRun<kWidth>(p, end);
        } else if (merge_) {
            MergedRun<kWidth>(p, end);
        } else {
            ElementRun<kWidth>(p, end);
        }
    }

    // Copies the unit at p to out and steps past it: a character of several bytes as its
    // first two bytes and its last two, which overlap for three and are the same for two.
    // The test for ASCII is a branch, so that the next unit's place does not wait on the
    // load of this one's lead.
    template <Width kWidth>
    [[gnu::always_inline]] static void CopyUnit(const unsigned char*& p, char*& out) {
        if (kWidth == Width::Bytes || *p < 0x80) {
            *out++ = char(*p++);
            return;
        }
        const std::size_t n = UnitLength<kWidth>(*p);
        std::memcpy(out, p, 2);
        std::memcpy(out + n - 2, p + n - 2, 2);
        out += n;
        p += n;
    }

    // Every unit in an element of its own.
    template <Width kWidth>
    void ElementRun(const unsigned char* p, const unsigned char* end) {
        if (open_.IsOneHex() && close_.IsLiteral()) {
            HexElementRun<kWidth>(p, end);
            return;
        }
        char* out = out_;
        if (runOpen_) out = close_.Write(runColour_, out);
        std::uint32_t colour;
        for (;;) {
            colour = colours_.Next();
            out = open_.Write(colour, out);
            CopyUnit<kWidth>(p, out);
            if (p == end) break;
            out = close_.Write(colour, out);
        }
        out_ = out;
        runOpen_ = true;
        runColour_ = colour;
    }

    // The font, span and bbcode case: an opening part with one hex field and a closing part
    // of literal bytes, held in locals that the compiler keeps in registers while the bytes
    // go out through a char pointer that could point anywhere, and the colours taken a batch
    // at a time.
    template <Width kWidth>
    void HexElementRun(const unsigned char* p, const unsigned char* end) {
        // The parts are read where they are, rather than copied to the stack for every run:
        // runs are short.
        const HexElements& parts = hexElements_;
        const int openLength = parts.openLength;
        const int closeLength = parts.closeLength;
        const int hexAt = parts.hexAt;
        char* out = out_;
        bool runOpen = runOpen_;
        std::uint32_t colour = runColour_;
        std::uint32_t hexColour = hexColour_;
        std::uint64_t hexWord = hexWord_;
        const auto hexOf = [&](std::uint32_t unitColour) {
            if (unitColour != hexColour) {
                hexColour = unitColour;
                hexWord = open_.HexWord(unitColour);
            }
            return hexWord;
        };
        while (p < end) {
            const int available = colours_.Available();
            const std::uint32_t* colours = colours_.Ready();
            int i = 0;
            if (!runOpen) {
                const std::uint64_t hex = hexOf(colours[0]);
                std::memcpy(out, &parts.open, sizeof parts.open);
                std::memcpy(out + hexAt, &hex, sizeof hex);
                out += openLength;
                CopyUnit<kWidth>(p, out);
                runOpen = true;
                i = 1;
            }
            if (parts.joined && colours_.Held() && i < available) {
                // One colour for the whole batch, as a wide range over a long text gives:
                // the parts between units are one copy that holds its hex field.
                const Bytes between = HeldBetween(colours[i]);
                for (; i < available && p < end; ++i) {
                    std::memcpy(out, &between, sizeof between);
                    out += closeLength + openLength;
                    CopyUnit<kWidth>(p, out);
                }
            } else if (parts.joined) {
                // A unit's closing part and the next one's opening part go out as one copy.
                for (; i < available && p < end; ++i) {
                    const std::uint64_t hex = hexOf(colours[i]);
                    std::memcpy(out, &parts.between, sizeof parts.between);
                    std::memcpy(out + closeLength + hexAt, &hex, sizeof hex);
                    out += closeLength + openLength;
                    CopyUnit<kWidth>(p, out);
                }
            } else {
                for (; i < available && p < end; ++i) {
                    const std::uint64_t hex = hexOf(colours[i]);
                    std::memcpy(out, &parts.close, sizeof parts.close);
                    out += closeLength;
                    std::memcpy(out, &parts.open, sizeof parts.open);
                    std::memcpy(out + hexAt, &hex, sizeof hex);
                    out += openLength;
                    CopyUnit<kWidth>(p, out);
                }
            }
            colour = colours[i - 1];
            colours_.Consume(i);
        }
        hexColour_ = hexColour;
        hexWord_ = hexWord;
        out_ = out;
        runOpen_ = runOpen;
        runColour_ = colour;
    }

    // Neighbours of one colour in one element.
    template <Width kWidth>
    void MergedRun(const unsigned char* p, const unsigned char* end) {
        char* out = out_;
        bool open = runOpen_;
        std::uint32_t runColour = runColour_;
        while (p < end) {
            const std::uint32_t colour = colours_.Next();
            if (!open || colour != runColour) {
                if (open) out = close_.Write(runColour, out);
                out = open_.Write(colour, out);
                open = true;
                runColour = colour;
            }
            CopyUnit<kWidth>(p, out);
        }
        out_ = out;
        runOpen_ = open;
        runColour_ = runColour;
    }

    // A code wherever the colour set no longer holds, or before every unit without merging.
    template <Width kWidth>
    void CodedRun(const unsigned char* p, const unsigned char* end) {
        if (ShortHexCode(pass_.style, open_, hexElements_)) {
            HexCodedRun<kWidth>(p, end);
            return;
        }
        if (decimalCode_.usable) {
            DecimalCodedRun<kWidth>(p, end);
            return;
        }
        // The code of one colour held in locals once two units in a row have needed it: the
        // part renders it into its own bytes, which are not read back at once, so that
        // stepped colours, one for each unit, pay for no wait on those stores. A code longer
        // than one copy is written by the part each time.
        const bool hold = !open_.IsLong();
        Bytes code{};
        int codeLength = 0;
        std::uint32_t heldColour = 0xFFFFFFFFu;
        std::uint32_t lastWritten = 0xFFFFFFFFu;
        CodesOfRun<kWidth>(p, end, [&](std::uint32_t colour, char* out) {
            if (colour == heldColour) {
                std::memcpy(out, &code, sizeof code);
                return out + codeLength;
            }
            out = open_.Write(colour, out);
            if (hold && colour == lastWritten) {
                std::memcpy(&code, open_.Literal(), sizeof code);
                codeLength = open_.Length();
                heldColour = colour;
            }
            lastWritten = colour;
            return out;
        });
    }

    // The minimessage and ampersand case: a code with one hex field, short enough to go out
    // as one copy of a Code with the hex word over it, held in locals as in HexElementRun.
    template <Width kWidth>
    void HexCodedRun(const unsigned char* p, const unsigned char* end) {
        Code code;
        std::memcpy(&code, &hexElements_.open, sizeof code);
        const int codeLength = hexElements_.openLength;
        const int hexAt = hexElements_.hexAt;
        std::uint32_t hexColour = hexColour_;
        std::uint64_t hexWord = hexWord_;
        CodesOfRun<kWidth>(p, end, [&](std::uint32_t colour, char* out) {
            if (colour != hexColour) {
                hexColour = colour;
                hexWord = open_.HexWord(colour);
            }
            std::memcpy(out, &code, sizeof code);
            std::memcpy(out + hexAt, &hexWord, sizeof hexWord);
            return out + codeLength;
        });
        hexColour_ = hexColour;
        hexWord_ = hexWord;
    }

    // A short code as one copy, half a part's.
    using Code = char __attribute__((vector_size(16)));

    // The ansi256 case: a code with one decimal field, short enough that its literal, the
    // field's digits and the literal after them go out as three copies that overlap, all
    // from registers, the digits kept for the colour that they were last worked out for.
    template <Width kWidth>
    void DecimalCodedRun(const unsigned char* p, const unsigned char* end) {
        const DecimalCode& code = decimalCode_;
        const Code before = code.before;
        const std::uint32_t after = code.after;
        const int at = code.at;
        const int length = code.length;
        const TemplateField field = code.field;
        std::uint32_t digitsColour = digitsColour_;
        std::uint32_t digits = digits_;
        CodesOfRun<kWidth>(p, end, [&](std::uint32_t colour, char* out) {
            if (colour != digitsColour) {
                digitsColour = colour;
                digits = DigitsOf(field, colour);
            }
            return PutDecimalCode(before, at, digits, after, length, out);
        });
        digitsColour_ = digitsColour;
        digits_ = digits;
    }

    // The code of one unit, with the digits kept from run to run.
    char* WriteDecimalCode(std::uint32_t digits, char* out) const {
        const DecimalCode& code = decimalCode_;
        return PutDecimalCode(code.before, code.at, digits, code.after, code.length, out);
    }
    std::uint32_t DigitsFor(std::uint32_t colour) {
        if (colour != digitsColour_) {
            digitsColour_ = colour;
            digits_ = DigitsOf(decimalCode_.field, colour);
        }
        return digits_;
    }
    [[gnu::always_inline]] static char* PutDecimalCode(const Code& before, int at,
                                                       std::uint32_t digits, std::uint32_t after,
                                                       int length, char* out) {
        const int count = int(digits >> 24);
        std::memcpy(out, &before, sizeof before);
        std::memcpy(out + at, &digits, sizeof digits);
        std::memcpy(out + at + count, &after, sizeof after);
        return out + length + count;
    }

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

    // The loop of the state formats' runs, with the code state in locals and the colours a
    // batch at a time: writeCode(colour, out) writes the code of a unit that needs one and
    // returns where the output goes on.
    template <Width kWidth, class WriteCode>
    [[gnu::always_inline]] void CodesOfRun(const unsigned char* p, const unsigned char* end,
                                           WriteCode&& writeCode) {
        char* out = out_;
        if (!merge_) {
            // Every unit takes a code, and what the code state becomes is known after the
            // loop: the last unit's colour, set.
            if (p == end) return;
            std::uint32_t colour = 0;
            while (p < end) {
                const int available = colours_.Available();
                const std::uint32_t* colours = colours_.Ready();
                int i = 0;
                for (; i < available && p < end; ++i) {
                    colour = colours[i];
                    out = writeCode(colour, out);
                    CopyUnit<kWidth>(p, out);
                }
                colours_.Consume(i);
            }
            out_ = out;
            anyCode_ = true;
            codeValid_ = true;
            codeColour_ = colour;
            return;
        }
        bool valid = codeValid_;
        std::uint32_t codeColour = codeColour_;
        bool any = anyCode_;
        while (p < end) {
            const int available = colours_.Available();
            const std::uint32_t* colours = colours_.Ready();
            int i = 0;
            for (; i < available && p < end; ++i) {
                const std::uint32_t colour = colours[i];
                if (!valid || colour != codeColour) {
                    out = writeCode(colour, out);
                    valid = true;
                    codeColour = colour;
                    any = true;
                }
                CopyUnit<kWidth>(p, out);
            }
            colours_.Consume(i);
        }
        out_ = out;
        anyCode_ = any;
        codeValid_ = valid;
        codeColour_ = codeColour;
    }

    // Tags and entities are mostly short: up to 16 bytes go out as one copy of 16 where 16
    // can be read, with zeros past them (which the next write covers, or which the
    // zero-filled tail of the buffer holds anyway).
    [[gnu::always_inline]] void Copy(const unsigned char* bytes, std::size_t n,
                                     std::size_t readable) {
#if defined(__x86_64__)
        if (n <= 16 && readable >= 16) {
            static constexpr unsigned char kKeep[32] = {
                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
            const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + 16 - n));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out_), _mm_and_si128(v, keep));
            out_ += n;
            return;
        }
#else
        (void)readable;
#endif
        out_ = CopyShort(bytes, n, out_);
    }

    // n bytes from bytes to out, exactly: up to 16 as two copies of a power of two that
    // overlap in the middle, rather than a call of memcpy for a length it cannot see (the
    // code points of a cluster come one at a time).
    [[gnu::always_inline]] static char* CopyShort(const unsigned char* bytes, std::size_t n,
                                                  char* out) {
        const auto pair = [&](auto first) {
            auto last = first;
            std::memcpy(&first, bytes, sizeof first);
            std::memcpy(&last, bytes + n - sizeof last, sizeof last);
            std::memcpy(out, &first, sizeof first);
            std::memcpy(out + n - sizeof last, &last, sizeof last);
        };
        if (n > 16) {
            std::memcpy(out, bytes, n);
        } else if (n >= 8) {
            pair(std::uint64_t());
        } else if (n >= 4) {
            pair(std::uint32_t());
        } else if (n >= 2) {
            pair(std::uint16_t());
        } else if (n == 1) {
            *out = char(*bytes);
        }
        return out + n;
    }

    // The parts between units of one colour as one copy, kept from run to run: runs are
    // short, and a copy built where it is read back at once would wait for its stores.
    const Bytes& HeldBetween(std::uint32_t colour) {
        if (colour != heldColour_) {
            char joined[kShortLiteral];
            std::memcpy(joined, &hexElements_.between, sizeof joined);
            const std::uint64_t hex = open_.HexWord(colour);
            std::memcpy(joined + hexElements_.closeLength + hexElements_.hexAt, &hex, sizeof hex);
            std::memcpy(&heldBetween_, joined, sizeof heldBetween_);
            heldColour_ = colour;
        }
        return heldBetween_;
    }

    std::uint64_t HexOf(std::uint32_t colour) {
        if (colour != hexColour_) {
            hexColour_ = colour;
            hexWord_ = open_.HexWord(colour);
        }
        return hexWord_;
    }

    void Escaped(const unsigned char* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const char* entity = bytes[i] == '&'   ? "&amp;"
                                 : bytes[i] == '<' ? "&lt;"
                                 : bytes[i] == '>' ? "&gt;"
                                                   : nullptr;
            if (!entity) {
                *out_++ = char(bytes[i]);
                continue;
            }
            const std::size_t length = std::strlen(entity);
            std::memcpy(out_, entity, length);
            out_ += length;
        }
    }

    // A code of one decimal field as DecimalCodedRun writes it, worked out once.
    struct DecimalCode {
        Code before;          // the whole literal, which the digits and `after` overwrite
        std::uint32_t after;  // the literal's bytes after the field, zeros behind them
        int at;               // where the field goes
        int length;           // the literal's length
        TemplateField field;
        bool usable;          // the part is such a code, and its three copies fit in one's room
    };
    static DecimalCode DecimalCodeOf(const ElementTemplate& part) {
        DecimalCode code{};
        if (part.slotCount != 1) return code;
        const int at = part.slots[0].offset;
        const TemplateField field = part.slots[0].field;
        code.usable = field != TemplateField::HexLower &&
                      field != TemplateField::HexUpper && part.length - at <= 4 &&
                      at + 3 + 4 <= int(sizeof(Code));
        if (!code.usable) return code;
        std::memcpy(&code.before, part.literal, sizeof code.before);
        std::memcpy(&code.after, part.literal + at, sizeof code.after);
        code.at = at;
        code.length = part.length;
        code.field = field;
        return code;
    }

    // The font, span and bbcode elements as HexElementRun writes them, worked out once.
    struct HexElements {
        Bytes open;
        Bytes close;
        Bytes between;  // the closing part and then the opening part, when joined
        int openLength;
        int closeLength;
        int hexAt;
        bool joined;  // both parts fit in one copy, with the hex field's word
    };
    static HexElements HexElementsOf(const RenderedPart& open, const RenderedPart& close) {
        HexElements parts{};
        std::memcpy(&parts.open, open.Literal(), sizeof parts.open);
        std::memcpy(&parts.close, close.Literal(), sizeof parts.close);
        parts.openLength = open.Length();
        parts.closeLength = close.Length();
        parts.hexAt = open.HexAt();
        parts.joined = parts.closeLength + parts.openLength <= int(kShortLiteral) &&
                       parts.closeLength + parts.hexAt + int(sizeof(std::uint64_t)) <=
                           int(kShortLiteral);
        if (parts.joined) {
            char joined[kShortLiteral] = {};
            std::memcpy(joined, close.Literal(), std::size_t(parts.closeLength));
            std::memcpy(joined + parts.closeLength, open.Literal(), std::size_t(parts.openLength));
            std::memcpy(&parts.between, joined, sizeof parts.between);
        }
        return parts;
    }

    // Whether the codes are the ones that HexCodedRun writes.
    static bool ShortHexCode(const OutputStyle& style, const RenderedPart& open,
                             const HexElements& parts) {
        return style.stateCodes && open.IsOneHex() && parts.openLength <= int(sizeof(Code)) &&
               parts.hexAt + int(sizeof(std::uint64_t)) <= int(sizeof(Code));
    }

    ColouringPass& pass_;
    RenderedPart open_;
    RenderedPart close_;
    HexElements hexElements_;
    // Every unit in an element of its own, opened by a part with one hex field and closed
    // by literal bytes, its text written as it stands.
    const bool plainElements_;
    // And with their text as it stands: the runs that HexElementRun writes.
    const bool hexRuns_;
    // Codes with one short hex field, the text as it stands: the runs that HexCodedRun writes.
    const bool hexCodes_;
    // The colour whose hex field hexWord_ holds, kept from run to run.
    std::uint32_t hexColour_ = 0xFFFFFFFFu;
    std::uint64_t hexWord_ = 0;
    const DecimalCode decimalCode_;
    // The colour whose decimal field's digits digits_ holds, kept from run to run.
    std::uint32_t digitsColour_ = 0xFFFFFFFFu;
    std::uint32_t digits_ = 0;
    // The colour whose parts between units heldBetween_ holds.
    std::uint32_t heldColour_ = 0xFFFFFFFFu;
    Bytes heldBetween_{};
    UnitColours colours_;
    const bool stateCodes_;
    const bool merge_;
    const bool escapeHtml_;
    const bool writeText_;
    bool runOpen_;
    bool codeValid_;
    bool anyCode_;
    std::uint32_t runColour_;
    std::uint32_t codeColour_;
    char* out_;
    char* const start_;
};

}  // namespace writer_units
