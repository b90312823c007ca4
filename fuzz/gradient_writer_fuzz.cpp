// Fuzz target for the gradient writer: every option, format and unit rule, whole text against
// random pieces, against one byte at a time and against chunks counted and coloured on several
// threads, against the plain models, the round trip back to the text, and the output bound;
// and the run finders in blocks against their byte loops.
//
// Input: options byte (bit 0 smooth, 1 human readable, 2 ignore whitespace, 3 UTF-8),
// roll (two bytes, 0..256), primary, secondary, a seed for the piece sizes, a format byte
// (bits 0-2 the format, 7 a template; bit 3 merging; bit 4 code point units; bit 5 the
// chunks in the preview page's form), then the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../tests/engine/format_reference.h"
#include "../tests/engine/gradient_reference.h"
#include "../tests/support/engine_records.h"
#include "output/gradient_writer.h"
#include "output/grapheme_breaks.h"
#include "output/output_format.h"
#include "output/parallel_render.h"
#include "output/plain_run.h"
#include "output/scan_level.h"
#include "output/unit_colours.h"
#include "output/unit_scanner.h"
#include "palette/palette.h"

#include <utf8proc.h>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "gradient_writer_fuzz: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

Records& FreshApp() {
    static auto app = std::make_unique<Records>();
    *app = Records{};
    FillRollTable(app->display);
    RandomFill(app->edit);
    return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 7;
    if (size < kHeader) return 0;
    Records& app = FreshApp();
    app.output.smooth = data[0] & 1;
    app.output.humanReadable = (data[0] >> 1) & 1;
    app.output.ignoreSpaces = (data[0] >> 2) & 1;
    app.output.utf8Text = (data[0] >> 3) & 1;
    app.display.roll = (data[1] | (data[2] << 8)) % 257;
    app.selection.primary = data[3];
    app.selection.secondary = data[4] == data[3] ? (data[3] + 1) % 256 : data[4];
    app.display.window = 255 - (data[0] >> 4);  // a little of the display mapping too
    ComputeDisplayPalette(app.edit.palette, app.display);
    std::uint32_t seed = data[5] * 2654435761u + 1;
    const auto format = static_cast<OutputFormat>(data[6] & 7);
    app.output.outputFormat = int(format);
    app.output.mergeRuns = (data[6] >> 3) & 1;
    app.output.codePointUnits = (data[6] >> 4) & 1;
    // A template with every field, its text between a decimal and a hex field.
    std::strcpy(app.output.outputTemplate, "{{{r};{g};{b}|{text}|{HEX}{hex}}}");
    const std::string text(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
    const std::size_t length = text.size();

    // Every level of the run finder this processor has against the byte loop, from every
    // offset of the text; and the colouring pass's finder of runs of units in blocks against
    // its byte loop, under both unit rules, with the format's stops.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const RunStops formatStops =
        writer_units::RunStopsOf(OutputStyleOf(app.output).markup, app.output.ignoreSpaces != 0);
    const ScanKernels& scalar = KernelsAt(ScanLevel::Scalar);
    for (std::size_t at = 0; at < length; ++at) {
        for (ScanLevel level : {ScanLevel::Sse2, ScanLevel::Avx2}) {
            if (!ScanLevelAvailable(level)) continue;
            for (bool apartOnly : {false, true}) {
                bool asciiBytes = true;
                bool asciiBlocks = true;
                Check(scalar.unitRunLength(bytes + at, length - at, formatStops, apartOnly,
                                           asciiBytes) ==
                              KernelsAt(level).unitRunLength(bytes + at, length - at, formatStops,
                                                             apartOnly, asciiBlocks) &&
                          asciiBytes == asciiBlocks,
                      "the finder of runs of units in blocks disagrees with its byte loop");
            }
            Check(PlainAsciiRunAt(level, bytes + at, length - at, app.output.ignoreSpaces != 0) ==
                      PlainAsciiRunAt(ScanLevel::Scalar, bytes + at, length - at,
                                      app.output.ignoreSpaces != 0),
                  "a SIMD run finder disagrees with the byte loop");
            const RunStops stops{'<', '&', app.output.ignoreSpaces != 0};
            std::size_t units = 0;
            std::size_t scalarUnits = 0;
            Check(SimpleRunAt(level, bytes + at, length - at, stops, units) ==
                          SimpleRunAt(ScanLevel::Scalar, bytes + at, length - at, stops,
                                      scalarUnits) &&
                      units == scalarUnits,
                  "a SIMD simple-character finder disagrees with the byte loop");
        }
    }

    // The remembered grapheme break answers against utf8proc's own, between the text's
    // neighbouring code points, with the state carried along as the scanner carries it.
    {
        std::int32_t remembered = 0;
        std::int32_t asked = 0;
        std::int32_t before = -1;
        for (std::size_t at = 0; at < length;) {
            utf8proc_int32_t cp = 0;
            const utf8proc_ssize_t n = utf8proc_iterate(bytes + at, utf8proc_ssize_t(length - at), &cp);
            at += n > 0 ? std::size_t(n) : 1;
            if (n <= 0) {
                before = -1;
                continue;
            }
            if (before >= 0) {
                const bool broke = GraphemeBreak(before, cp, &remembered);
                Check(broke == (utf8proc_grapheme_break_stateful(before, cp, &asked) != 0) &&
                          remembered == asked,
                      "a remembered grapheme break differs from utf8proc's");
                if (broke) remembered = asked = 0;
            }
            before = cp;
        }
    }

    const long long count = CountVisibleUnits(app.output, app.scanner, text.data(), length);
    // The older model knows the font format's units of one code point.
    const bool modelled = format == OutputFormat::Font && !app.output.mergeRuns &&
                          (app.output.codePointUnits || !app.output.utf8Text);
    if (modelled) {
        const reference::Fragment model = reference::Build(app, text);
        Check(count == model.count, "the counting pass disagrees with the model");
        Check(reference::StripAdded(model) == text, "the model does not strip back to the text");
    }
    long long visited = 0;
    const std::vector<format_reference::Piece> units = format_reference::Units(app, text, &visited);
    Check(visited == count, "the units visited are not the units counted");
    Check(format_reference::Joined(units) == text, "the units do not make up the text");
    if (count == 0) return 0;

    // Every level of the Smooth colours against the one-unit rule, over this text's units and
    // a few past them, from the start and from a place the seed picks.
    {
        ColouringPass pass{};
        BeginColouringPass(app.output, app.selection, app.display, app.scanner, pass, count);
        const SmoothRamp ramp{app.display.displayPalette.entries, pass.low, pass.high, pass.step};
        const int n = int(count < 600 ? count + 7 : 607);
        std::vector<std::uint32_t> colours(static_cast<std::size_t>(n));
        for (long long first : {0LL, static_cast<long long>(seed % std::uint64_t(count))}) {
            for (ScanLevel level : {ScanLevel::Scalar, ScanLevel::Sse2, ScanLevel::Avx2}) {
                if (!ScanLevelAvailable(level)) continue;
                SmoothColoursAt(level, ramp, first, n, colours.data());
                for (int i = 0; i < n; ++i) {
                    Check(colours[std::size_t(i)] == SmoothColourOf(ramp, first + i),
                          "a level of the Smooth colours disagrees with the one-unit rule");
                }
            }
        }
    }

    // The whole text, into a heap block of exactly the documented size, so that a byte
    // past it is an AddressSanitizer report.
    const std::size_t capacity = FragmentCapacity(app.output, length);
    std::unique_ptr<char[]> buffer(new char[capacity]());
    const std::size_t written =
        WriteGradientHtml(app.output, app.selection, app.display, app.scanner, text.data(), length,
                          count, buffer.get());
    Check(written < capacity, "the fragment fills its buffer");
    for (std::size_t i = written; i < capacity; ++i) Check(buffer[i] == '\0', "non-zero tail");
    const std::string whole(buffer.get(), written);
    if (modelled) {
        Check(written <= 30 * length, "the fragment is longer than 30 bytes a byte");
        Check(whole == reference::Build(app, text).html, "the fragment differs from the model");
    }
    if (format != OutputFormat::Template) {
        Check(whole == format_reference::Render(units, format, app.output.mergeRuns,
                                                app.output.humanReadable, app.output.ignoreSpaces),
              "the output is not its units in the format");
    }

    // The same text in pieces of random sizes, each into a block of its documented size.
    ColouringPass pass{};
    BeginColouringPass(app.output, app.selection, app.display, app.scanner, pass, count);
    std::string pieced;
    for (std::size_t at = 0; at < length;) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t want = 1 + (seed >> 16) % (seed & 0x100 ? 7 : 300);
        const std::size_t piece = want < length - at ? want : length - at;
        std::unique_ptr<char[]> out(new char[MaxPieceOutput(pass, piece)]);
        pieced.append(out.get(), ColourPiece(app.output, app.display, app.scanner, pass,
                                             text.data() + at, piece, out.get()));
        at += piece;
    }
    std::unique_ptr<char[]> tail(new char[MaxFinishOutput(pass)]);
    const std::size_t last =
        FinishColouringPass(app.output, app.display, app.scanner, pass, tail.get());
    Check(last <= MaxFinishOutput(pass), "the end of the pass writes more than its bound");
    pieced.append(tail.get(), last);
    Check(pieced == whole, "pieces give another fragment than the whole text");
    Check(pass.k == count, "the colouring pass coloured another number of units");

    // One byte at a time, which takes every multi-byte character, entity and tag through the
    // per-character path: the runs, the characters that stand apart and the counting pass's
    // windows must give the same.
    BeginColouringPass(app.output, app.selection, app.display, app.scanner, pass, count);
    std::string byBytes;
    std::unique_ptr<char[]> one(new char[MaxPieceOutput(pass, 1)]);
    for (std::size_t at = 0; at < length; ++at) {
        byBytes.append(one.get(), ColourPiece(app.output, app.display, app.scanner, pass,
                                              text.data() + at, 1, one.get()));
    }
    byBytes.append(tail.get(),
                   FinishColouringPass(app.output, app.display, app.scanner, pass, tail.get()));
    Check(byBytes == whole, "bytes one at a time give another fragment than the whole text");
    Check(pass.k == count, "the counting pass disagrees with the per-character colouring");

    // Chunks of 1 to 64 bytes on 1 to 4 threads, each from its checkpoint, in every format,
    // unit rule and merging, as the format itself or in the preview page's form.
    const ChunkSettings settings{1 + int(data[5] & 3), std::size_t(1 + (data[5] >> 2) % 64)};
    const ChunkPlan plan = PlanChunks(app.output, text.data(), length, settings);
    Check(plan.count == count, "the parallel counting pass disagrees with the serial one");
    const bool previewPage = (data[6] >> 5) & 1;
    std::string expected = whole;
    if (previewPage) {
        std::unique_ptr<char[]> page(
            new char[FragmentCapacity(OutputStyleOf(app.output, true), length)]());
        expected.assign(page.get(),
                        WriteGradientHtml(app.output, app.selection, app.display, app.scanner,
                                          text.data(), length, count, page.get(), true));
    }
    std::string chunked;
    ColourChunks(
        app.output, app.selection, app.display, text.data(), length, plan, settings,
        [&](const char* bytes, std::size_t n) {
            chunked.append(bytes, n);
            return true;
        },
        previewPage);
    Check(chunked == expected, "chunks coloured in parallel give another fragment");
    return 0;
}
