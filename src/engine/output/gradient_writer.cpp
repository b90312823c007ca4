// The gradient writer's colouring pass, which writes every visible unit of a text with its
// colour in the chosen format, whole or piece by piece, and the styles and bounds of its
// output. It runs the same unit rules as the counting pass (unit_scanner.h), so that the two
// always agree on the units.
#include "output/gradient_writer.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "output/byte_lookups.h"
#include "output/cluster_starts.h"
#include "output/colour_piece.h"
#include "output/fragment_sink.h"
#include "output/markup_scanner.h"
#include "output/scan_level.h"
#include "output/unit_colours.h"
#include "output/unit_pass.h"
#include "output/unit_scanner.h"
#include "palette/palette.h"

using namespace writer_units;

namespace {

void SetEnd(OutputStyle& style, const char* end) {
    style.endLength = int(std::strlen(end));
    std::memcpy(style.end, end, std::size_t(style.endLength) + 1);
}

}  // namespace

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

PieceRules PieceRulesOf(const OutputOptions& options, const DisplayMapping& display) {
    return PieceRules{display.displayPalette.entries, options.smooth != 0, options.ignoreSpaces,
                      UnitRuleOf(options)};
}

}  // namespace

std::size_t ColourPiece(const OutputOptions& options, const DisplayMapping& display,
                        MarkupScanner& scanner, ColouringPass& pass, const char* piece,
                        std::size_t length, char* out) {
    return ActiveKernels().colourPiece(PieceRulesOf(options, display), scanner, pass,
                                       reinterpret_cast<const unsigned char*>(piece), length, out);
}

std::size_t FinishColouringPass(const OutputOptions& options, const DisplayMapping& display,
                                MarkupScanner& scanner, ColouringPass& pass, char* out) {
    return FinishColouring(PieceRulesOf(options, display), scanner, pass, out);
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
    ScanPiece<ByteLookups>(units, sink, table, pass, utf8,
                           RunStopsOf(pass.style.markup, options.ignoreSpaces != 0),
                           reinterpret_cast<const unsigned char*>(text), length);
    FinishScan(units, pass, utf8);
    sink.Flush();
    sink.Store();
    return count;
}
