// WriteHtmlClipboardBlock: the fixed-width header, so that its offsets are known before the
// page is written.
#include "output/html_clipboard.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kHeader[] =
    "Version:0.9\r\n"
    "StartHTML:%010lu\r\n"
    "EndHTML:%010lu\r\n"
    "StartFragment:%010lu\r\n"
    "EndFragment:%010lu\r\n";
// Each "%010lu" becomes ten digits.
constexpr std::size_t kHeaderLength = sizeof kHeader - 1 - 4 * 6 + 4 * 10;
constexpr char kBefore[] = "<html><body><!--StartFragment-->";
constexpr char kAfter[] = "<!--EndFragment--></body></html>";
static_assert(kHeaderLength + sizeof kBefore + sizeof kAfter < kHtmlClipboardOverhead);

}  // namespace

std::size_t HtmlClipboardBlockSize(std::size_t fragmentLength) {
    return kHeaderLength + (sizeof kBefore - 1) + fragmentLength + sizeof kAfter;
}

std::size_t WriteHtmlClipboardBlock(const char* fragment, std::size_t length, char* out) {
    const std::size_t startHtml = kHeaderLength;
    const std::size_t startFragment = startHtml + sizeof kBefore - 1;
    const std::size_t endFragment = startFragment + length;
    const std::size_t endHtml = endFragment + sizeof kAfter - 1;
    using Offset = unsigned long;  // %lu reads the same on every C library we build with
    std::snprintf(out, kHeaderLength + 1, kHeader, Offset(startHtml), Offset(endHtml),
                  Offset(startFragment), Offset(endFragment));
    std::memcpy(out + startHtml, kBefore, sizeof kBefore - 1);
    std::memcpy(out + startFragment, fragment, length);
    std::memcpy(out + endFragment, kAfter, sizeof kAfter);  // with its zero
    return endHtml;
}
