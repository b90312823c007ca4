// The writer run as its callers run it, for the writer's tests: the whole text into a buffer
// of exactly the documented size, the text in pieces and in chunks on several threads.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../support/engine_records.h"
#include "output/gradient_writer.h"
#include "output/parallel_render.h"
#include "palette/palette.h"

namespace writer_runs {

// UTF-8 text over a palette whose channels differ, with stepped colours: neighbouring units
// differ, and where units start and end is what the writer's tests look at.
inline std::unique_ptr<Records> SteppedApp() {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    for (int p = 0; p < 256; ++p) {
        app->display.displayPalette[p] =
            Rgb{std::uint8_t(p), std::uint8_t((3 * p + 1) & 0xff), std::uint8_t(255 - p)};
    }
    app->output.utf8Text = 1;
    app->output.smooth = 0;
    app->selection.primary = 5;
    app->selection.secondary = 200;
    std::strcpy(app->output.outputTemplate, "{{{r}|{text}|{hex}}}");
    return app;
}

// The whole-text form, into a buffer of exactly the documented size.
inline std::string Whole(Records& app, const std::string& text, long long* countOut = nullptr) {
    const long long count = CountVisibleUnits(app.output, app.scanner, text.data(), text.size());
    if (countOut) *countOut = count;
    if (count == 0) return "";
    std::vector<char> buffer(FragmentCapacity(app.output, text.size()), '\0');
    const std::size_t n = WriteGradientHtml(app.output, app.selection, app.display, app.scanner,
                                            text.data(), text.size(), count, buffer.data());
    EXPECT_LT(n, buffer.size());
    for (std::size_t i = n; i < buffer.size(); ++i) {
        if (buffer[i] != '\0') {
            ADD_FAILURE() << "byte " << i << " behind the fragment is not zero";
            break;
        }
    }
    return std::string(buffer.data(), n);
}

// The piecewise form, with the piece sizes repeated until the text is used up.
inline std::string Pieces(Records& app, const std::string& text,
                          const std::vector<std::size_t>& sizes,
                          long long* unitsColoured = nullptr) {
    const long long count = CountVisibleUnits(app.output, app.scanner, text.data(), text.size());
    if (unitsColoured) *unitsColoured = 0;
    if (count == 0) return "";  // nothing is written, as mirvo-cli and the shell do
    ColouringPass pass{};
    BeginColouringPass(app.output, app.selection, app.display, app.scanner, pass, count);
    std::string html;
    std::size_t at = 0;
    for (std::size_t i = 0; at < text.size(); ++i) {
        const std::size_t length = std::min(sizes[i % sizes.size()], text.size() - at);
        std::vector<char> out(MaxPieceOutput(pass, length));
        const std::size_t n = ColourPiece(app.output, app.display, app.scanner, pass,
                                          text.data() + at, length, out.data());
        EXPECT_LE(n, out.size());
        html.append(out.data(), n);
        at += length;
    }
    std::vector<char> tail(MaxFinishOutput(pass));
    const std::size_t n =
        FinishColouringPass(app.output, app.display, app.scanner, pass, tail.data());
    EXPECT_LE(n, tail.size());
    html.append(tail.data(), n);
    if (unitsColoured) *unitsColoured = pass.k;
    return html;
}

// The chunked form: counted for its checkpoints, then coloured on the settings' threads.
inline std::string Chunked(Records& app, const std::string& text, const ChunkSettings& settings) {
    const ChunkPlan plan = PlanChunks(app.output, text.data(), text.size(), settings);
    std::string chunked;
    ColourChunks(app.output, app.selection, app.display, text.data(), text.size(), plan, settings,
                 [&](const char* bytes, std::size_t n) {
                     chunked.append(bytes, n);
                     return true;
                 });
    return chunked;
}

}  // namespace writer_runs
