// Tests of the preview page: its exact bytes around the fragment.
#include "output/preview_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "support/engine_records.h"

namespace {

// Writes the page to a temporary file and returns its bytes. tmpfile opens in binary mode, so line
// ends arrive untranslated, and the file is removed when closed. If none can be opened, the test
// is marked failed and the result is empty.
std::string Page(const Records& app, const char* fragment) {
    std::FILE* file = std::tmpfile();
    if (!file) {
        ADD_FAILURE() << "no temporary file";
        return "";
    }
    WritePreviewPage(app.output.backColor, file, fragment);
    // Writing began at offset 0, so the position now is the page's length; it has to be taken
    // before the rewind, which C also requires between writing and reading one stream.
    std::string bytes(std::size_t(std::ftell(file)), '\0');
    std::rewind(file);
    // A short read shrinks the string instead of leaving zero bytes at its end.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return bytes;
}

TEST(PreviewPageTest, WholePageAroundTheFragment) {
    auto app = std::make_unique<Records>();
    app->output.backColor = Rgb{0, 128, 255};
    EXPECT_EQ(Page(*app, "<font color=\"#ff8000\">A</font>"),
              "<HTML>\n"
              "<HEAD>\n"
              "<META charset=\"utf-8\">\n"
              "<TITLE>Lumora Temporary HTML View</TITLE>\n"
              "</HEAD>\n"
              "<BODY BGCOLOR=\"#0080ff\">\n"
              "<font color=\"#ff8000\">A</font></BODY>\n"
              "</HTML>\n");
}

TEST(PreviewPageTest, BackgroundIsRedGreenBlueInLowerCaseHex) {
    // Three different channels expose a swapped order, and 0x0c must keep its leading zero: ab,
    // 0c, d1.
    const struct {
        Rgb colour;
        const char* line;
    } cases[] = {
        {{255, 255, 255}, "<BODY BGCOLOR=\"#ffffff\">\n"},
        {{0, 0, 0}, "<BODY BGCOLOR=\"#000000\">\n"},
        {{0xab, 0x0c, 0xd1}, "<BODY BGCOLOR=\"#ab0cd1\">\n"},
    };
    for (const auto& c : cases) {
        auto app = std::make_unique<Records>();
        app->output.backColor = c.colour;
        const std::string page = Page(*app, "");
        // With an empty fragment, the closing tag directly follows the BODY line.
        EXPECT_NE(page.find(std::string("</HEAD>\n") + c.line + "</BODY>\n"), std::string::npos)
            << page;
    }
}

// The fragment goes in byte for byte: line feeds stay single, a "%" is no format.
TEST(PreviewPageTest, FragmentIsCopiedUnchanged) {
    auto app = std::make_unique<Records>();
    const std::string fragment = "<font\ncolor=\"#0a0b0c\">%s%d</font>\n\n";
    const std::string page = Page(*app, fragment.c_str());
    EXPECT_NE(page.find("\">\n" + fragment + "</BODY>\n</HTML>\n"), std::string::npos) << page;
    EXPECT_EQ(page.find('\r'), std::string::npos);
}

}  // namespace
