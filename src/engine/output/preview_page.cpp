// The preview page: the fragment inside a minimal HTML page with the background colour.
#include "output/preview_page.h"

#include "app_state.h"

// Binary-mode lines: each ends in a single line feed on every system.
void WritePreviewPageHead(const AppState& app, std::FILE* file) {
    std::fprintf(file, "<HTML>\n");
    std::fprintf(file, "<HEAD>\n");
    std::fprintf(file, "<TITLE>Lumora Temporary HTML View</TITLE>\n");
    std::fprintf(file, "</HEAD>\n");
    std::fprintf(file, "<BODY BGCOLOR=\"#%02x%02x%02x\">\n", app.backColor.red,
                 app.backColor.green, app.backColor.blue);
}

void WritePreviewPageTail(std::FILE* file) {
    std::fprintf(file, "</BODY>\n");
    std::fprintf(file, "</HTML>\n");
}

void WritePreviewPage(const AppState& app, std::FILE* file, const char* fragment) {
    WritePreviewPageHead(app, file);
    std::fprintf(file, "%s", fragment);
    WritePreviewPageTail(file);
}
