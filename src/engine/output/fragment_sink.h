// The colouring pass's sink: the one writer of every format's elements and codes, with the
// one loop that writes runs of plain units without a call per unit, over the writer of the
// format's shape (element_format.h, state_code_format.h, template_format.h). Only the
// gradient writer includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output/colouring_pass.h"
#include "output/element_format.h"
#include "output/output_format.h"
#include "output/rendered_part.h"
#include "output/state_code_format.h"
#include "output/template_format.h"
#include "output/unit_colours.h"
#include "output/unit_copy.h"

namespace writer_units {

// The colours of a pass's units from where the pass stands, and the pass's counters
// written back from them.
inline UnitColours ColoursOf(const ColouringPass& pass, const Rgb* palette, bool smooth) {
    return UnitColours(palette, smooth, pass.low, pass.high, pass.step, pass.k);
}
inline void StoreColours(const UnitColours& colours, ColouringPass& pass) {
    pass.k = colours.Position();
}

// The one writer of every format: element formats open an element at a unit and close it
// when the next unit does not share it (another unit, or with merging another colour), at
// markup and at the end; state formats write a code when a unit needs another colour than
// the one set, and again after markup. The pass's run state is copied in and written back
// by Store(), for the same reason as the colours' counters.
//
// What goes before a unit is the format's writer's. A format class (HexElements,
// TemplateElements, HexCodes, DecimalCodes, PartCodes) holds its parts worked out once and
// a Cache of what it works out per colour; its Writer is made for one unit, or for one run
// over a copy of the cache that the run keeps in locals, and has
//   Before(set, previous, colour, out): the bytes before a unit of colour, set telling
//     whether an element is open (or a colour set) in colour previous; returns the end;
//   kStateCodes: it writes codes (else elements, which the sink closes with the closing
//     part, the same for every writer);
//   kHolds: it has Held(colour), one copy of the HeldLength() bytes that go between units
//     of that one colour, for a batch of colours known to be one.
class FragmentSink {
public:
    static constexpr bool kWantsBytes = true;
    FragmentSink(ColouringPass& pass, const Rgb* palette, bool smooth, char* out)
        : pass_(pass), open_(pass.style.open), close_(pass.style.close),
          hexElements_(open_, close_), templateElements_(open_, close_), hexCodes_(open_),
          decimalCodes_(pass.style.open), partCodes_(open_),
          writer_(WriterOf(pass.style, open_, close_, hexElements_)),
          colours_(ColoursOf(pass, palette, smooth)), stateCodes_(pass.style.stateCodes),
          merge_(pass.style.merge), escapeHtml_(pass.style.escapeHtml),
          writeText_(pass.style.writeText),
          textAsItStands_(!pass.style.escapeHtml && pass.style.writeText),
          closeLiteral_(close_.IsLiteral()),
          literalClose_(!stateCodes_ && closeLiteral_ && textAsItStands_),
          set_(stateCodes_ ? pass.codeValid != 0 : pass.runOpen != 0),
          any_(pass.anyCode != 0),
          colour_(Pack(stateCodes_ ? pass.codeColour : pass.runColour)), out_(out),
          start_(out) {}

    std::size_t Written() const { return std::size_t(out_ - start_); }

    void Store() {
        StoreColours(colours_, pass_);
        if (stateCodes_) {
            pass_.codeValid = set_;
            pass_.codeColour = Unpack(colour_);
        } else {
            pass_.runOpen = set_;
            pass_.runColour = Unpack(colour_);
        }
        pass_.anyCode = any_;
    }

    [[gnu::always_inline]] void Begin() {
        const std::uint32_t colour = colours_.Next();
        if (merge_ && set_ && colour == colour_) return;
        WithFormat([&]<class Writer>(Use<Writer>, auto& format) __attribute__((always_inline)) {
            Writer writer(format, format.cache);
            out_ = writer.Before(set_, colour_, colour, out_);
            if constexpr (Writer::kStateCodes) any_ = true;
        });
        set_ = true;
        colour_ = colour;
    }

    // A run of plain one-byte units, with the run state in locals while the bytes go out.
    void PlainRun(const unsigned char* p, const unsigned char* end) { Run<Width::Bytes>(p, end); }

    // A run of well-formed UTF-8 characters, each a unit.
    void UnitRun(const unsigned char* p, const unsigned char* end) { Run<Width::Utf8>(p, end); }

    // A unit's bytes, or some of them; `readable` says how many bytes can be read at bytes
    // (at least n), which lets a short unit go out as one copy.
    void Text(const unsigned char* bytes, std::size_t n, std::size_t readable = 0) {
        if (!writeText_) return;
        if (escapeHtml_) {
            out_ = CopyEscaped(bytes, n, out_);
        } else if (n == 1) {
            *out_++ = char(bytes[0]);
        } else {
            out_ = CopyMarkup(bytes, n, readable, out_);
        }
    }

    void Pass(const unsigned char* bytes, std::size_t n, bool markup, std::size_t readable = 0) {
        if (!stateCodes_) {
            CloseElement();
        } else if (markup) {
            set_ = false;
        }
        if (escapeHtml_) {
            out_ = CopyEscaped(bytes, n, out_);
        } else {
            out_ = CopyMarkup(bytes, n, readable, out_);
        }
    }

    // Markup outside every unit, a tag or a code as a rule, as Pass() takes it, inline in
    // the loop of runs, where a call would put the loop's state on the stack and back.
    [[gnu::always_inline]] void PassMarkup(const unsigned char* bytes, std::size_t n,
                                           std::size_t readable) {
        if (literalClose_) {
            // Short runs between tags are the common case of the element formats.
            CloseElement();
            out_ = CopyMarkup(bytes, n, readable, out_);
            return;
        }
        Pass(bytes, n, true, readable);
    }

    void End() {
        if (!stateCodes_) CloseElement();
        const OutputStyle& style = pass_.style;
        if (any_ && style.endLength > 0) {
            std::memcpy(out_, style.end, std::size_t(style.endLength));
            out_ += style.endLength;
        }
        any_ = false;
        set_ = false;
    }

private:
    // The writers, by the shape of the format's parts.
    enum class WriterKind : std::uint8_t {
        JoinedHexElements,
        HexElements,
        TemplateElements,
        HexCodes,
        DecimalCodes,
        PartCodes
    };
    static WriterKind WriterOf(const OutputStyle& style, const RenderedPart& open,
                               const RenderedPart& close, const HexElements& hexElements) {
        if (style.stateCodes) {
            if (HexCodes::Fits(open)) return WriterKind::HexCodes;
            if (DecimalCodes::Fits(style.open)) return WriterKind::DecimalCodes;
            return WriterKind::PartCodes;
        }
        if (!HexElements::Fits(open, close)) return WriterKind::TemplateElements;
        return hexElements.Joined() ? WriterKind::JoinedHexElements : WriterKind::HexElements;
    }

    // Calls body(Use<Writer>(), format) with the format's writer's type and what it writes
    // from, so that body can make the writer where it holds what it keeps in locals.
    template <class Writer>
    struct Use {};
    // A tree of tests rather than one switch: a switch's jump costs more than the one test
    // that finds the font and bbcode elements, the most common, at every unit.
    template <class Body>
    [[gnu::always_inline]] void WithFormat(Body&& body) {
        if (writer_ == WriterKind::JoinedHexElements)
            return body(Use<HexElements::Writer<true>>(), hexElements_);
        if (stateCodes_) {
            if (writer_ == WriterKind::HexCodes) return body(Use<HexCodes::Writer>(), hexCodes_);
            if (writer_ == WriterKind::DecimalCodes)
                return body(Use<DecimalCodes::Writer>(), decimalCodes_);
            return body(Use<PartCodes::Writer>(), partCodes_);
        }
        if (writer_ == WriterKind::HexElements)
            return body(Use<HexElements::Writer<false>>(), hexElements_);
        return body(Use<TemplateElements::Writer>(), templateElements_);
    }

    // The open element's closing part, in its colour.
    [[gnu::always_inline]] void CloseElement() {
        if (!set_) return;
        if (closeLiteral_) {
            std::memcpy(out_, close_.Literal(), kShortLiteral);
            out_ += close_.Length();
        } else {
            out_ = close_.Write(colour_, out_);
        }
        set_ = false;
    }

    template <Width kWidth>
    void Run(const unsigned char* p, const unsigned char* end) {
        if (!textAsItStands_) {
            while (p < end) {
                const std::size_t n = UnitLength<kWidth>(*p);
                Begin();
                Text(p, n);
                p += n;
            }
            return;
        }
        WithFormat([&]<class Writer>(Use<Writer>, auto& format) __attribute__((always_inline)) {
            RunOf<kWidth, Writer>(format, p, end);
        });
    }

    // The loop of every run, with the run state in locals and the colours a batch at a
    // time: without merging, every unit has what its writer puts before it; with merging,
    // only a unit whose colour differs from the one set (or that finds none set).
    template <Width kWidth, class Writer, class Format>
    void RunOf(Format& format, const unsigned char* p, const unsigned char* end) {
        typename Format::Cache cache = format.cache;
        Writer writer(format, cache);
        char* out = out_;
        bool set = set_;
        std::uint32_t colour = colour_;
        if (merge_) {
            while (p < end) {
                const int available = colours_.Available();
                const std::uint32_t* colours = colours_.Ready();
                int i = 0;
                for (; i < available && p < end; ++i) {
                    const std::uint32_t unitColour = colours[i];
                    if (!set || unitColour != colour) {
                        out = writer.Before(set, colour, unitColour, out);
                        set = true;
                        colour = unitColour;
                    }
                    CopyUnit<kWidth>(p, out);
                }
                colours_.Consume(i);
            }
        } else {
            while (p < end) {
                const int available = colours_.Available();
                const std::uint32_t* colours = colours_.Ready();
                int i = 0;
                if (!set) {
                    colour = colours[0];
                    out = writer.Before(false, colour, colour, out);
                    CopyUnit<kWidth>(p, out);
                    set = true;
                    i = 1;
                }
                bool held = false;
                if constexpr (Writer::kHolds) {
                    if (colours_.Held() && i < available) {
                        held = true;
                        const PartBytes between = writer.Held(colours[i]);
                        const int length = writer.HeldLength();
                        for (; i < available && p < end; ++i) {
                            std::memcpy(out, &between, sizeof between);
                            out += length;
                            CopyUnit<kWidth>(p, out);
                        }
                        colour = colours[i - 1];
                    }
                }
                if (!held) {
                    for (; i < available && p < end; ++i) {
                        const std::uint32_t unitColour = colours[i];
                        out = writer.Before(true, colour, unitColour, out);
                        colour = unitColour;
                        CopyUnit<kWidth>(p, out);
                    }
                }
                colours_.Consume(i);
            }
        }
        out_ = out;
        set_ = set;
        colour_ = colour;
        format.cache = cache;
        if constexpr (Writer::kStateCodes) any_ = any_ || set;
    }

    ColouringPass& pass_;
    RenderedPart open_;
    RenderedPart close_;
    HexElements hexElements_;
    TemplateElements templateElements_;
    HexCodes hexCodes_;
    DecimalCodes decimalCodes_;
    PartCodes partCodes_;
    const WriterKind writer_;
    UnitColours colours_;
    const bool stateCodes_;
    const bool merge_;
    const bool escapeHtml_;
    const bool writeText_;
    // Runs whose units' bytes go out as they stand, copied by the loop of runs.
    const bool textAsItStands_;
    const bool closeLiteral_;
    // Elements closed by literal bytes, around text as it stands: markup after them takes
    // one test.
    const bool literalClose_;
    // The element written last still open, or the colour of the code written last still
    // set, in colour_; and a code written since the last end.
    bool set_;
    bool any_;
    std::uint32_t colour_;
    char* out_;
    char* const start_;
};

}  // namespace writer_units
