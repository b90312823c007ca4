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

#define MIRVO_FIXTURES MIRVO_SOURCE_DIR "/tests/engine/fixtures/"

struct Options {
    int utf8, smooth, humanReadable, ignoreSpaces, primary, secondary, roll, window, level;
    int singleCodePointUnits;
    bool operator==(const Options&) const = default;
};

struct RecordedFragment {
    Options options;
    std::string text;
    std::string fragment;
};

// The fixture's \xHH escapes back into bytes.
std::string Unescape(const std::string& escaped) {
    std::string bytes;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 3 < escaped.size() + 0 && escaped[i + 1] == 'x') {
            bytes += char(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            bytes += escaped[i];
        }
    }
    return bytes;
}

std::istream& operator>>(std::istream& in, Options& o) {
    return in >> o.utf8 >> o.smooth >> o.humanReadable >> o.ignoreSpaces >> o.primary >>
           o.secondary >> o.roll >> o.window >> o.level >> o.singleCodePointUnits;
}

// font_fragments.txt: paragraphs of "options ...", "text ..." and "fragment ..." lines.
std::vector<RecordedFragment> ReadRecorded() {
    std::ifstream in(MIRVO_FIXTURES "font_fragments.txt");
    std::vector<RecordedFragment> rows;
    std::string line;
    auto field = [&](const std::string& name) {
        const std::string prefix = name + " ";
        if (!std::getline(in, line) || line.compare(0, prefix.size(), prefix) != 0) {
            ADD_FAILURE() << "case " << rows.size() << " has no " << name << " line";
            return std::string();
        }
        return line.substr(prefix.size());
    };
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        RecordedFragment row{};
        std::istringstream options(line.substr(line.find(' ') + 1));
        if (line.rfind("options ", 0) != 0 || !(options >> row.options)) {
            ADD_FAILURE() << "not the options of a case: " << line;
            break;
        }
        row.text = Unescape(field("text"));
        row.fragment = Unescape(field("fragment"));
        rows.push_back(row);
    }
    return rows;
}

// The state mirvo-cli starts with, under the row's options.
std::string Fragment(const RecordedFragment& row, int codePointUnits) {
    static Records app;
    const Options& o = row.options;
    app = Records{};
    app.output.utf8Text = o.utf8;
    FillRollTable(app.display);
    RandomFill(app.edit);
    SnapshotUndo(app.edit);
    app.output.smooth = o.smooth;
    app.output.humanReadable = o.humanReadable;
    app.output.ignoreSpaces = o.ignoreSpaces;
    app.selection.primary = o.primary;
    app.selection.secondary = o.secondary;
    app.display.roll = o.roll;
    app.display.window = o.window;
    app.display.level = o.level;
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
            if (codePointUnits == 0 && !row.options.singleCodePointUnits) continue;
            SCOPED_TRACE("text '" + row.text + "' utf8 " + std::to_string(row.options.utf8) +
                         " code point units " + std::to_string(codePointUnits) + " primary " +
                         std::to_string(row.options.primary));
            EXPECT_EQ(Fragment(row, codePointUnits), row.fragment);
        }
    }
}

// The fragments above are those whose lengths and hashes were taken when the older writer
// was still there to make them: a fragment written into the fixture since would show here.
std::uint64_t Fnv1a(const std::string& bytes) {
    std::uint64_t hash = 1469598103934665603ull;
    // Bytes are taken as unsigned, so those from 0x80 up are not sign-extended, and the product
    // wraps modulo 2^64. The recorded hashes depend on both constants.
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

TEST(FontCompat, TheRecordedFragmentsAreTheFirstRecords) {
    const std::vector<RecordedFragment> rows = ReadRecorded();
    std::ifstream in(MIRVO_FIXTURES "font_fragments_before.txt");
    std::string line;
    std::size_t index = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        ASSERT_LT(index, rows.size()) << "more first records than fragments";
        const RecordedFragment& row = rows[index++];
        std::istringstream fields(line);
        Options options;
        std::size_t length;
        std::string hash, text;
        fields >> options >> length >> hash >> text;
        SCOPED_TRACE("case " + std::to_string(index) + ": " + line.substr(0, 120));
        EXPECT_EQ(Unescape(text), row.text);
        EXPECT_TRUE(options == row.options) << "the options differ";
        EXPECT_EQ(row.fragment.size(), length);
        EXPECT_EQ(Fnv1a(row.fragment), std::stoull(hash, nullptr, 16));
    }
    EXPECT_EQ(index, rows.size()) << "fragments without a first record";
}

}  // namespace
