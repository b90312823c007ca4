// The preview page: the fragment inside a minimal HTML page with the background colour.
#include "output/preview_page.h"

#include "palette/palette.h"

namespace {

// Lines end in a single line feed on every system. The fragment is UTF-8; without the META
// line a browser may read a local page in the system's code page.
std::string PageHead(Rgb backColor) {
    char body[40];
    std::snprintf(body, sizeof body, "<BODY BGCOLOR=\"#%02x%02x%02x\">\n", backColor.red,
                  backColor.green, backColor.blue);
    return std::string("<HTML>\n<HEAD>\n<META charset=\"utf-8\">\n"
                       "<TITLE>Lumora Temporary HTML View</TITLE>\n</HEAD>\n") +
           body;
}

constexpr const char* kPageTail = "</BODY>\n</HTML>\n";

}  // namespace

void WritePreviewPageHead(Rgb backColor, std::FILE* file) {
    std::fputs(PageHead(backColor).c_str(), file);
}

void WritePreviewPageTail(std::FILE* file) { std::fputs(kPageTail, file); }

void WritePreviewPage(Rgb backColor, std::FILE* file, const char* fragment) {
    WritePreviewPageHead(backColor, file);
    std::fputs(fragment, file);
    WritePreviewPageTail(file);
}

std::string PreviewPageText(Rgb backColor, const char* fragment) {
    return PageHead(backColor) + fragment + kPageTail;
}
