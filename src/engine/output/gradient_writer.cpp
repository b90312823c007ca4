// The gradient writer's colouring pass, which writes every visible unit of a text with its
// colour in the chosen format, whole or piece by piece, and the styles and bounds of its
// output. It runs the same unit rules as the counting pass (unit_scanner.h), so that the two
// always agree on the units.
#include "output/gradient_writer.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "output/cluster_starts.h"
#include "output/fragment_sink.h"
#include "output/markup_scanner.h"
#include "output/plain_run.h"
#include "output/unit_colours.h"
#include "output/unit_scanner.h"
#include "palette/palette.h"

using namespace writer_units;

namespace {

void SetEnd(OutputStyle& style, const char* end) {
    style.endLength = int(std::strlen(end));
    std::memcpy(style.end, end, std::size_t(style.endLength) + 1);
}

// Feeds a piece to the scanner a character at a time; pieces may cut a UTF-8 sequence,
// whose start is held in the pass until the next piece completes (or breaks) it. Runs of
// simple characters and characters that stand apart, the clusters where they end, tags,
// plain entities, ampersand codes and escapes go past Character() when the scanner is
// outside markup, with the scanner left as Character() leaves it. Inlined into its callers,
// so that the sink and the scanner that they hold in locals stay in registers.

// Passes the bytes of an escape from p, where the scanner is inside it, up to its final
// byte (which ends it) or the end of the piece, the bytes before from `from` on with them:
// no byte of a multi-byte character is a final byte, and none of its bytes is a unit.
template <class Sink>
[[gnu::always_inline]] inline void PassEscape(UnitScanner<Sink>& scanner, Sink& sink, bool simd,
                                              const unsigned char* from,
                                              const unsigned char*& p, const unsigned char* end) {
    const unsigned char* found = FindFinalByte(from, end, simd);
    const unsigned char* stop = found ? found + 1 : end;
    sink.Pass(p, std::size_t(stop - p), true, std::size_t(end - p));
    if (found) scanner.EndEscape();
    p = stop;
}

// Takes tags, plain entities and runs of units from p on while the scanner is outside
// markup; true when it has reached the end of the piece, false at a character for the
// per-character path.
template <class Sink>
[[gnu::always_inline]] inline bool ScanOutsideMarkup(UnitScanner<Sink>& scanner, Sink& sink,
                                                     const PlainTable& table,
                                                     const UnitRunTests& runs,
                                                     unsigned char tagOpener, bool entities,
                                                     bool codes, bool escapes, bool grapheme,
                                                     bool simd,
                                                     const unsigned char*& p,
                                                     const unsigned char* end) {
    // The tag's opener at p, and with it the rest of the tag, as ScanPiece passes it: the
    // tag is not inside an entity, so its close is the rules' own.
    const unsigned char tagClose = tagOpener == '[' ? ']' : '>';
    const auto passTag = [&]() __attribute__((always_inline)) {
        scanner.OpenTag();
        const unsigned char* found = FindCloseByte(p + 1, end, tagClose, simd);
        const unsigned char* stop = found ? found + 1 : end;
        sink.PassMarkup(p, std::size_t(stop - p), std::size_t(end - p));
        if (found) scanner.EndTag();
        p = stop;
    };
    // An entity of plain ASCII at p, whole in the piece, is one unit at once.
    const auto takeEntity = [&]() __attribute__((always_inline)) {
        const unsigned char* after = AsciiEntityEnd(p + 1, end, simd);
        if (!after) return false;
        scanner.WholeEntity();
        sink.Begin();
        sink.Text(p, std::size_t(after - p), std::size_t(end - p));
        p = after;
        return true;
    };
    // An ampersand code at p, whole in the piece, passes at once.
    const auto passCode = [&]() __attribute__((always_inline)) {
        if (!(codes && end - p >= 2 && IsFormattingCode(p[1]))) return false;
        scanner.FormattingCode();
        sink.PassMarkup(p, 2, std::size_t(end - p));
        p += 2;
        return true;
    };
    while (p < end) {
        const unsigned char lead = *p;
        if (lead == tagOpener && lead != 0) {
            passTag();
            continue;
        }
        if (lead == '&' && ((entities && takeEntity()) || passCode())) continue;
        if (lead == kEscape && escapes && end - p >= 2 && p[1] == '[') {
            // An escape, with as much of it as the piece holds, as ScanPiece passes it.
            scanner.OpenEscape();
            PassEscape(scanner, sink, simd, p + 2, p, end);
            continue;
        }
        if (runs.stops.ignoreSpaces && IsSpaceByte(lead)) {
            // Whitespace that Ignore Whitespace leaves uncoloured, a byte a call as the
            // per-character path hands it on.
            scanner.IgnoredSpace();
            sink.Pass(p, 1, false);
            ++p;
            continue;
        }
        // A run of characters that are each a unit of its own, from one that starts a unit
        // without the grapheme rules.
        bool startsUnit = false;
        if (lead < 0x80 || SimpleLead(lead)) {
            startsUnit = scanner.BreaksBefore(0);
        } else if (lead >= 0xCC) {
            const std::size_t n = Utf8CharLength(p, std::size_t(end - p), true);
            startsUnit = n > 1 && scanner.TakesApart(CodePointOf(p, n));
        }
        if (!startsUnit) {
            // Characters that the grapheme rules join, or that start a unit only they can
            // tell, up to one that the runs take again.
            bool runNext = false;
            const unsigned char* after = scanner.Clusters(p, end, runNext);
            if (after == p) return false;
            p = after;
            if (!runNext) continue;
        }
        // Takes a tag, an entity or a code at p, right after units, and tells whether a run
        // starts after it, where the loop below would start one: none leaves a cluster open,
        // so a plain byte after it starts a unit. False at once at other markup, which the
        // loop above takes.
        const auto markupThenRun = [&]() __attribute__((always_inline)) {
            if (*p == tagOpener && tagOpener != 0) {
                passTag();
            } else if (!(*p == '&' && ((entities && takeEntity()) || passCode()))) {
                return false;
            }
            return p != end && table.plain[*p];
        };
        // Runs, and the characters where they end that are no unit of their own, in turn.
        for (;;) {
            bool ascii = true;
            const std::size_t run =
                UnitRunLength(p, std::size_t(end - p), runs, grapheme, simd, ascii);
            if (run == 0) return false;
            sink.UnitRun(p, p + run);
            p += run;
            if (p[-1] < 0x80) {
                scanner.AfterUnits(p[-1], p[-1]);
            } else {
                const unsigned char* last = LastCharacterOf(p);
                scanner.AfterUnits(*last, CodePointOf(last, std::size_t(p - last)));
            }
            if (p == end) return true;
            if (*p < 0x80) {
                // A tag, an entity or a code between two runs, the mixed text's common case.
                if (markupThenRun()) continue;
                break;
            }
            // A run that ends at a byte from 0x80 up ends at a character it does not take.
            bool runNext = false;
            const unsigned char* after = scanner.Clusters(p, end, runNext);
            if (after == p) return false;
            p = after;
            if (runNext) continue;
            // Clusters that stop short of a run stop at markup (an ASCII byte), at a
            // character the piece cuts or at its end.
            if (p == end || *p >= 0x80 || !markupThenRun()) break;
        }
    }
    return true;
}

template <class Sink>
[[gnu::always_inline]] inline void ScanPiece(UnitScanner<Sink>& scanner, Sink& sink,
                                             const PlainTable& table, ColouringPass& pass,
                                             bool utf8, const RunStops& stops,
                                             const unsigned char* p, std::size_t length) {
    const unsigned char* end = p + length;
    const bool simd = ActiveScanLevel() != ScanLevel::Scalar;
    const unsigned char tagOpener = TagOpenerOf(scanner.Rules());
    const bool entities = scanner.Rules() == MarkupRules::Html;
    const bool codes = scanner.Rules() == MarkupRules::AmpersandCodes;
    const bool escapes = scanner.Rules() == MarkupRules::AnsiEscapes;
    const bool grapheme = scanner.Grapheme();
    const UnitRunTests runs = UnitRunTestsOf(stops);
    if (pass.pendingLength > 0) {
        // Eight bytes cover any character that begins in the held-back part.
        unsigned char joined[8];
        const std::size_t held = std::size_t(pass.pendingLength);
        std::memcpy(joined, pass.pending, held);
        const std::size_t taken = length < sizeof joined - held ? length : sizeof joined - held;
        std::memcpy(joined + held, p, taken);
        const std::size_t available = held + taken;
        std::size_t at = 0;
        while (at < held) {
            const std::size_t n = CharLength(utf8, joined + at, available - at, true);
            if (n == 0) {
                // Still incomplete, so the whole piece was too short to tell.
                std::memcpy(pass.pending, joined + at, available - at);
                pass.pendingLength = int(available - at);
                return;
            }
            scanner.Character(joined + at, n);
            at += n;
        }
        p += at - held;
        pass.pendingLength = 0;
    }
    while (p < end) {
        if (const unsigned char close = scanner.PlainTagClose()) {
            // The rest of a tag outside any entity passes whole: no byte of a multi-byte
            // character is its close, and none of its bytes is a unit.
            const unsigned char* found = FindCloseByte(p, end, close, simd);
            const unsigned char* stop = found ? found + 1 : end;
            sink.Pass(p, std::size_t(stop - p), true, std::size_t(end - p));
            if (found) scanner.EndTag();
            p = stop;
            continue;
        }
        if (escapes && scanner.InEscape()) {
            // The rest of an escape passes whole.
            PassEscape(scanner, sink, simd, p, p, end);
            continue;
        }
        if (utf8 && scanner.OutsideMarkup()) {
            // Tags, entities and runs one after another: each leaves the scanner outside
            // markup (a tag cut by the end of the piece leaves nothing after it).
            if (ScanOutsideMarkup(scanner, sink, table, runs, tagOpener, entities, codes, escapes,
                                  grapheme, simd, p, end)) {
                continue;
            }
        } else if (!utf8 && table.plain[*p] && scanner.Quiet()) {
            // A run of plain characters, one byte and one unit each: the scanner's rules
            // have nothing to say about them.
            const unsigned char* run = p;
            do ++p;
            while (p < end && table.plain[*p]);
            sink.PlainRun(run, p);
            scanner.AfterPlainRun(p[-1]);
            continue;
        }
        const std::size_t n = CharLength(utf8, p, std::size_t(end - p), true);
        if (n == 0) {
            pass.pendingLength = int(end - p);
            std::memcpy(pass.pending, p, std::size_t(pass.pendingLength));
            return;
        }
        scanner.Character(p, n);
        p += n;
    }
}

template <class Sink>
void FinishScan(UnitScanner<Sink>& scanner, ColouringPass& pass, bool utf8) {
    // The text ended inside a sequence: its bytes are characters of their own.
    std::size_t at = 0;
    const std::size_t held = std::size_t(pass.pendingLength);
    while (at < held) {
        const std::size_t n = CharLength(utf8, pass.pending + at, held - at, false);
        scanner.Character(pass.pending + at, n);
        at += n;
    }
    pass.pendingLength = 0;
    scanner.End();
}

}  // namespace

MarkupRules MarkupRulesOf(const OutputOptions& options) {
    const auto format = static_cast<OutputFormat>(options.outputFormat);
    return format == OutputFormat::Template ? MarkupRules::None : FormatRowOf(format).markup;
}

OutputStyle OutputStyleOf(const OutputOptions& options, bool previewPage) {
    OutputStyle style{};
    const auto format = static_cast<OutputFormat>(options.outputFormat);
    style.merge = options.mergeRuns != 0;
    style.writeText = true;
    char error[160];
    bool hasText = true;
    style.markup = MarkupRulesOf(options);
    if (format == OutputFormat::Template) {
        if (!CompileTemplate(options.outputTemplate, style.open, style.close, hasText, error,
                             sizeof error))
            CompileTemplate("{text}", style.open, style.close, hasText, error, sizeof error);
        style.writeText = hasText;
        SetEnd(style, "");
    } else {
        const FormatRow& row = FormatRowOf(format);
        style.stateCodes = row.stateCodes;
        ElementTemplate ignored;
        CompileTemplate(row.open, style.open, ignored, hasText, error, sizeof error, true);
        CompileTemplate(row.close, style.close, ignored, hasText, error, sizeof error, true);
        SetEnd(style, row.end);
        // Human Readable breaks the line at the blank inside the opening tag.
        if (IsHtmlFormat(format) && options.humanReadable) {
            char* blank = static_cast<char*>(std::memchr(style.open.literal, ' ', 8));
            if (blank) *blank = '\n';
        }
    }
    if (previewPage && !IsHtmlFormat(format)) {
        // The same units and colours as span elements, every byte shown as HTML text.
        ElementTemplate ignored;
        const FormatRow& span = FormatRowOf(OutputFormat::Span);
        CompileTemplate(span.open, style.open, ignored, hasText, error, sizeof error);
        CompileTemplate(span.close, style.close, ignored, hasText, error, sizeof error);
        style.stateCodes = false;
        style.escapeHtml = true;
        style.writeText = true;
        SetEnd(style, "");
    }
    return style;
}

std::size_t MaxOutputPerByte(const OutputStyle& style) {
    const std::size_t text = style.escapeHtml ? 5 : 1;
    return std::size_t(style.open.maxLength) + std::size_t(style.close.maxLength) + text;
}

std::size_t FragmentCapacity(const OutputStyle& style, std::size_t length) {
    // A held "&" or ESC adds one unit's worth to the byte after it; the end adds a code.
    return MaxOutputPerByte(style) * (length + 1) + std::size_t(style.endLength) + kShortLiteral + 1;
}

std::size_t MaxPieceOutput(const ColouringPass& pass, std::size_t length) {
    // Held back from earlier pieces: up to three bytes of a sequence, an "&" or ESC, and an
    // entity's 255 bytes, which go out at once when it ends or overflows.
    return MaxOutputPerByte(pass.style) * (length + 4) + 2 * 256 + kShortLiteral;
}

std::size_t MaxFinishOutput(const ColouringPass& pass) {
    return MaxOutputPerByte(pass.style) * 4 + 256 + std::size_t(pass.style.endLength) +
           kShortLiteral;
}

void BeginColouringPass(const OutputOptions& options, const Selection& selection,
                        const DisplayMapping& display, MarkupScanner& scanner, ColouringPass& pass,
                        long long count, bool previewPage) {
    const PositionRange range = SelectedRange(selection, display);
    pass.low = range.low;
    pass.high = range.high;
    pass.count = count;
    const int span = range.high - range.low + 1;
    pass.step = count <= 1 ? 0.0f : float(double(span - 1) / double(count - 1));
    pass.k = 0;
    pass.pendingLength = 0;
    pass.style = OutputStyleOf(options, previewPage);
    pass.runOpen = 0;
    pass.codeValid = 0;
    pass.anyCode = 0;
    ResetScanner(scanner);
}

void BeginColouringPassAt(const OutputOptions& options, const Selection& selection,
                          const DisplayMapping& display, MarkupScanner& scanner,
                          ColouringPass& pass, long long count, long long first,
                          const MarkupScanner& state, bool previewPage) {
    BeginColouringPass(options, selection, display, scanner, pass, count, previewPage);
    scanner = state;
    if (first == 0) return;
    // What the one pass holds at the cut: the element of the unit before it still open, or
    // its colour code still set, in that unit's colour; and a code written, so that the end
    // resets the colour.
    pass.k = first - 1;
    const Rgb last =
        Unpack(ColoursOf(pass, display.displayPalette.entries, options.smooth != 0).Next());
    pass.k = first;
    pass.runColour = last;
    pass.codeColour = last;
    const bool afterUnit = state.lastOutput == AfterUnit;
    const bool codeHolds = afterUnit || state.lastOutput == AfterSpace;
    pass.runOpen = !pass.style.stateCodes && afterUnit;
    pass.codeValid = pass.style.stateCodes && codeHolds;
    pass.anyCode = pass.style.stateCodes;
}

namespace {

// The scanner is held in a local copy, so that the compiler can keep it in registers while
// the output is written through a char pointer.
template <class Body>
std::size_t WithFragmentSink(const OutputOptions& options, const DisplayMapping& display,
                             MarkupScanner& held, ColouringPass& pass, char* out, Body body) {
    MarkupScanner scanner = held;
    FragmentSink sink(pass, display.displayPalette.entries, options.smooth != 0, out);
    UnitScanner<FragmentSink> units(scanner, pass.style.markup, options.ignoreSpaces,
                                    UnitRuleOf(options), sink);
    body(units, sink);
    sink.Store();
    held = scanner;
    return sink.Written();
}

}  // namespace

std::size_t ColourPiece(const OutputOptions& options, const DisplayMapping& display,
                        MarkupScanner& scanner, ColouringPass& pass, const char* piece,
                        std::size_t length, char* out) {
    const bool utf8 = UnitRuleOf(options) != UnitRule::SingleByte;
    const PlainTable& table = PlainTableOf(pass.style.markup, options.ignoreSpaces != 0, !utf8);
    // Inlined, as ScanPiece is, so that the sink and scanner stay in WithFragmentSink's locals.
    const auto scan = [&](UnitScanner<FragmentSink>& units, FragmentSink& sink)
                          __attribute__((always_inline)) {
        ScanPiece(units, sink, table, pass, utf8,
                  RunStopsOf(pass.style.markup, options.ignoreSpaces != 0),
                  reinterpret_cast<const unsigned char*>(piece), length);
    };
    return WithFragmentSink(options, display, scanner, pass, out, scan);
}

std::size_t FinishColouringPass(const OutputOptions& options, const DisplayMapping& display,
                                MarkupScanner& scanner, ColouringPass& pass, char* out) {
    const bool utf8 = UnitRuleOf(options) != UnitRule::SingleByte;
    return WithFragmentSink(options, display, scanner, pass, out,
                            [&](UnitScanner<FragmentSink>& units, FragmentSink& sink) {
        FinishScan(units, pass, utf8);
        sink.End();
    });
}

std::size_t WriteGradientHtml(const OutputOptions& options, const Selection& selection,
                              const DisplayMapping& display, MarkupScanner& scanner,
                              const char* text, std::size_t length, long long count, char* buffer,
                              bool previewPage) {
    ColouringPass pass{};
    BeginColouringPass(options, selection, display, scanner, pass, count, previewPage);
    // From a fresh pass over a whole text nothing is held back from earlier pieces, so the
    // buffer of FragmentCapacity(options, length) bytes is never passed.
    std::size_t written = ColourPiece(options, display, scanner, pass, text, length, buffer);
    written += FinishColouringPass(options, display, scanner, pass, buffer + written);
    buffer[written] = '\0';
    return written;
}

namespace {

// Gathers each unit whole (a cluster's code points may arrive in several parts) and hands
// it on with its colour.
class VisitingSink {
public:
    static constexpr bool kWantsBytes = true;
    VisitingSink(ColouringPass& pass, const Rgb* palette, bool smooth, UnitVisitor& visitor)
        : colours_(ColoursOf(pass, palette, smooth)), pass_(pass), visitor_(visitor) {}

    void Begin() {
        Flush();
        colour_ = Unpack(colours_.Next());
        open_ = true;
    }
    void Text(const unsigned char* bytes, std::size_t n, std::size_t = 0) {
        unit_.append(reinterpret_cast<const char*>(bytes), n);
    }
    void Pass(const unsigned char* bytes, std::size_t n, bool, std::size_t = 0) {
        Flush();
        visitor_.Uncoloured(reinterpret_cast<const char*>(bytes), n);
    }
    void PassMarkup(const unsigned char* bytes, std::size_t n, std::size_t) {
        Pass(bytes, n, true);
    }
    void Store() { StoreColours(colours_, pass_); }
    void PlainRun(const unsigned char* p, const unsigned char* end) {
        for (; p < end; ++p) {
            Begin();
            Text(p, 1);
        }
    }
    void UnitRun(const unsigned char* p, const unsigned char* end) {
        while (p < end) {
            const std::size_t n = *p < 0x80 ? 1 : 2 + (*p >= 0xE0) + (*p >= 0xF0);
            Begin();
            Text(p, n);
            p += n;
        }
    }
    void Flush() {
        if (open_) visitor_.Unit(unit_.data(), unit_.size(), colour_);
        open_ = false;
        unit_.clear();
    }

private:
    UnitColours colours_;
    ColouringPass& pass_;
    UnitVisitor& visitor_;
    std::string unit_;
    Rgb colour_{};
    bool open_ = false;
};

}  // namespace

long long VisitColouredUnits(const OutputOptions& options, const Selection& selection,
                             const DisplayMapping& display, MarkupScanner& scanner,
                             const char* text, std::size_t length, UnitVisitor& visitor) {
    const long long count = CountVisibleUnits(options, scanner, text, length);
    if (count == 0) {
        if (length > 0) visitor.Uncoloured(text, length);
        return 0;
    }
    ColouringPass pass{};
    BeginColouringPass(options, selection, display, scanner, pass, count);
    VisitingSink sink(pass, display.displayPalette.entries, options.smooth != 0, visitor);
    UnitScanner<VisitingSink> units(scanner, pass.style.markup, options.ignoreSpaces,
                                    UnitRuleOf(options), sink);
    const bool utf8 = UnitRuleOf(options) != UnitRule::SingleByte;
    const PlainTable& table = PlainTableOf(pass.style.markup, options.ignoreSpaces != 0, !utf8);
    ScanPiece(units, sink, table, pass, utf8,
              RunStopsOf(pass.style.markup, options.ignoreSpaces != 0),
              reinterpret_cast<const unsigned char*>(text), length);
    FinishScan(units, pass, utf8);
    sink.Flush();
    sink.Store();
    return count;
}
