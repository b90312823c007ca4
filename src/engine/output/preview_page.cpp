// The preview page: the fragment inside a minimal HTML page with the background colour.
#include "output/preview_page.h"

#include "app_state.h"

namespace {

// Lines end in a single line feed on every system. The fragment is UTF-8; without the META
// line a browser may read a local page in the system's code page.
std::string PageHead(const AppState& app) {
    char body[40];
    std::snprintf(body, sizeof body, "<BODY BGCOLOR=\"#%02x%02x%02x\">\n", app.backColor.red,
                  app.backColor.green, app.backColor.blue);
    return std::string("<HTML>\n<HEAD>\n<META charset=\"utf-8\">\n"
                       "<TITLE>Lumora Temporary HTML View</TITLE>\n</HEAD>\n") +
           body;
}

constexpr const char* kPageTail = "</BODY>\n</HTML>\n";

}  // namespace

void WritePreviewPageHead(const AppState& app, std::FILE* file) {
    std::fputs(PageHead(app).c_str(), file);
}

void WritePreviewPageTail(std::FILE* file) { std::fputs(kPageTail, file); }

void WritePreviewPage(const AppState& app, std::FILE* file, const char* fragment) {
    WritePreviewPageHead(app, file);
    std::fputs(fragment, file);
    WritePreviewPageTail(file);
}

std::string PreviewPageText(const AppState& app, const char* fragment) {
    return PageHead(app) + fragment + kPageTail;
}
