// The "HTML Format" block: every offset of its header against the bytes it points at.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "output/html_clipboard.h"

namespace {

// The leading CR LF ties the name to the start of a header line. The digits begin 3 + strlen(name)
// bytes later, past CR, LF and the colon: 12 for StartHTML. The number is ten decimal digits wide.
std::size_t Offset(const std::string& block, const char* name) {
    const std::size_t at = block.find(std::string("\r\n") + name + ":");
    EXPECT_NE(at, std::string::npos) << name;
    const std::string digits = block.substr(at + 3 + std::strlen(name), 10);
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << name << " " << digits;
    return std::stoul(digits);
}

TEST(HtmlClipboardBlock, EveryOffsetPointsWhereItSays) {
    // The empty fragment puts both fragment offsets at one place, the two-byte \xC3\xA9 tells
    // bytes from characters, and the 61170 x's give end offsets of more digits.
    const std::string fragments[] = {
        "",
        "<font color=\"#ff0000\">A</font>",
        "<b><font\ncolor=\"#00ff00\">\xC3\xA9</font></b> &amp;",
        std::string(2039 * 30, 'x'),
    };
    for (const std::string& fragment : fragments) {
        std::string block(HtmlClipboardCapacity(fragment.size()), '\0');
        const std::size_t length = WriteHtmlClipboardBlock(fragment.data(), fragment.size(), block.data());
        // The length leaves out the closing NUL, so it must stay below the capacity; this also
        // keeps block[length] in range.
        ASSERT_LT(length, block.size());
        EXPECT_EQ(block[length], '\0');
        // Cut to the written length, so that block.size() is the end of the page below.
        block.resize(length);
        EXPECT_EQ(block.rfind("Version:0.9\r\nStartHTML:", 0), 0u);
        const std::size_t startHtml = Offset(block, "StartHTML");
        const std::size_t endHtml = Offset(block, "EndHTML");
        const std::size_t startFragment = Offset(block, "StartFragment");
        const std::size_t endFragment = Offset(block, "EndFragment");
        EXPECT_EQ(block.substr(startHtml, 32), "<html><body><!--StartFragment-->");
        EXPECT_EQ(block.substr(startHtml - 2, 2), "\r\n") << "the page follows the header";
        EXPECT_EQ(block.substr(startFragment - 20, 20), "<!--StartFragment-->");
        EXPECT_EQ(block.substr(startFragment, endFragment - startFragment), fragment);
        EXPECT_EQ(block.substr(endFragment), "<!--EndFragment--></body></html>");
        EXPECT_EQ(endHtml, block.size());
    }
}

}  // namespace
