// The preview page: the fragment wrapped in a minimal HTML page.
#pragma once

#include <cstdio>
#include <string>

struct AppState;

// Writes the page around the zero-terminated fragment; the background is app.backColor.
void WritePreviewPage(const AppState& app, std::FILE* file, const char* fragment);

// The page in two halves, for writers that stream a fragment too large to hold between them.
void WritePreviewPageHead(const AppState& app, std::FILE* file);
void WritePreviewPageTail(std::FILE* file);

// The page as bytes, for a writer that replaces the page file whole.
std::string PreviewPageText(const AppState& app, const char* fragment);
