// The font format's fragments against those recorded before units became grapheme clusters:
// byte for byte the same for every text of single-code-point units, and for every text with
// code point units (mirvo-cli --units codepoint) or in single-byte mode.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_records.h"
#include "output/gradient_writer.h"
#include "palette/palette.h"
#include "palette/range_ops.h"

namespace {

struct RecordedFragment {
    int utf8, smooth, humanReadable, ignoreSpaces, primary, secondary, roll, window, level;
    int singleCodePointUnits;
    std::size_t length;
    std::uint64_t hash;
    std::string text;
};

std::string Unescape(const std::string& escaped) {
    std::string text;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 3 < escaped.size() + 0 && escaped[i + 1] == 'x') {
            text += char(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            text += escaped[i];
        }
    }
    return text;
}

std::vector<RecordedFragment> ReadRecorded() {
    std::ifstream in(MIRVO_SOURCE_DIR "/tests/engine/fixtures/font_fragments_before.txt");
    std::vector<RecordedFragment> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        RecordedFragment row;
        std::string hash, text;
        fields >> row.utf8 >> row.smooth >> row.humanReadable >> row.ignoreSpaces >> row.primary >>
            row.secondary >> row.roll >> row.window >> row.level >> row.singleCodePointUnits >>
            row.length >> hash >> text;
        row.hash = std::stoull(hash, nullptr, 16);
        row.text = Unescape(text);
        rows.push_back(row);
    }
    return rows;
}

std::uint64_t Fnv1a(const std::string& bytes) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The state mirvo-cli starts with, under the row's options.
std::string Fragment(const RecordedFragment& row, int codePointUnits) {
    static Records app;
    app = Records{};
    app.output.utf8Text = row.utf8;
    FillRollTable(app.display);
    RandomFill(app.edit);
    SnapshotUndo(app.edit);
    app.output.smooth = row.smooth;
    app.output.humanReadable = row.humanReadable;
    app.output.ignoreSpaces = row.ignoreSpaces;
    app.selection.primary = row.primary;
    app.selection.secondary = row.secondary;
    app.display.roll = row.roll;
    app.display.window = row.window;
    app.display.level = row.level;
    app.output.codePointUnits = codePointUnits;
    ComputeDisplayPalette(app.edit.palette, app.display);
    const long long count =
        CountVisibleUnits(app.output, app.scanner, row.text.data(), row.text.size());
    if (count == 0) return "";
    std::vector<char> buffer(FragmentCapacity(app.output, row.text.size()));
    const std::size_t written =
        WriteGradientHtml(app.output, app.selection, app.display, app.scanner, row.text.data(),
                          row.text.size(), count, buffer.data());
    return std::string(buffer.data(), written);
}

TEST(FontCompat, FragmentsStayAsRecorded) {
    const std::vector<RecordedFragment> rows = ReadRecorded();
    ASSERT_FALSE(rows.empty());
    for (const RecordedFragment& row : rows) {
        // Code point units reproduce every row; grapheme units those of single code points.
        for (int codePointUnits : {1, 0}) {
            if (codePointUnits == 0 && !row.singleCodePointUnits) continue;
            const std::string fragment = Fragment(row, codePointUnits);
            SCOPED_TRACE("text '" + row.text + "' utf8 " + std::to_string(row.utf8) +
                         " code point units " + std::to_string(codePointUnits) + " primary " +
                         std::to_string(row.primary));
            EXPECT_EQ(fragment.size(), row.length) << fragment;
            EXPECT_EQ(Fnv1a(fragment), row.hash) << fragment;
        }
    }
}

}  // namespace
