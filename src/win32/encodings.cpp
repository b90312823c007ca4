// The Win32 encodings of file dialog requests and scroll messages.
#include "encodings.h"

namespace win32 {

unsigned OpenFileFlags(const platform::FileDialogRequest& request) {
    unsigned flags = kOfnHideReadOnly | kOfnNoChangeDir | kOfnPathMustExist | kOfnExplorer |
                     kOfnLongNames;
    if (request.fileMustExist) flags |= kOfnFileMustExist;
    if (request.confirmReplace) flags |= kOfnOverwritePrompt;
    return flags;
}

// The zeros are part of the string's length, so a caller must pass on the whole buffer, not copy
// it as a C string. A row "Text", "*.txt" becomes Text, zero, *.txt, zero, and then the closing
// zero.
std::string DoubleZeroFilter(const platform::FileTypeRow* rows, int count) {
    std::string filter;
    for (int i = 0; i < count; ++i) {
        // An empty label or pattern list would put two zeros in a row, which the dialog reads as
        // the end of the list.
        filter += rows[i].label;
        filter += '\0';
        filter += rows[i].patterns;
        filter += '\0';
    }
    filter += '\0';
    return filter;
}

namespace {

struct ScrollCodeRow {
    int requestCode;
    ScrollAction action;
};
constexpr ScrollCodeRow kScrollCodes[] = {
    {kSbLineLeft, ScrollAction::LineLeft},
    {kSbLineRight, ScrollAction::LineRight},
    {kSbPageLeft, ScrollAction::PageLeft},
    {kSbPageRight, ScrollAction::PageRight},
    {kSbThumbPosition, ScrollAction::ThumbPosition},
    {kSbThumbTrack, ScrollAction::ThumbTrack},
    {kSbLeft, ScrollAction::ToLeft},
    {kSbRight, ScrollAction::ToRight},
    {kSbEndScroll, ScrollAction::End},
};

}  // namespace

// Rows are matched by code, not by position, so their order is free: 5 gives ThumbTrack, while 9
// matches no row and falls through to End.
ScrollAction ScrollActionFor(int requestCode) {
    for (const ScrollCodeRow& row : kScrollCodes)
        if (row.requestCode == requestCode) return row.action;
    return ScrollAction::End;
}

}  // namespace win32
