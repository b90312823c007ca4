// The preview page: the fragment wrapped in a minimal HTML page.
#pragma once

#include <cstdio>
#include <string>

struct Rgb;

// Writes the page around the zero-terminated fragment on a background of backColor.
void WritePreviewPage(Rgb backColor, std::FILE* file, const char* fragment);

// The page in two halves, for writers that stream a fragment too large to hold between them.
void WritePreviewPageHead(Rgb backColor, std::FILE* file);
void WritePreviewPageTail(std::FILE* file);

// The page as bytes, for a writer that replaces the page file whole.
std::string PreviewPageText(Rgb backColor, const char* fragment);
