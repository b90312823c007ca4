// How the Windows program encodes the boundary's plain requests for the Win32 API and
// decodes Win32's messages into the shell's terms. Free of <windows.h>, so that the native
// tests can pin the exact values; the files that include <windows.h> check them against it.
#pragma once

#include <string>

#include "platform.h"
#include "shell.h"

namespace win32 {

// The OPENFILENAME flags the program uses, with the Windows values.
constexpr unsigned kOfnOverwritePrompt = 0x2;
constexpr unsigned kOfnHideReadOnly = 0x4;
constexpr unsigned kOfnNoChangeDir = 0x8;
constexpr unsigned kOfnPathMustExist = 0x800;
constexpr unsigned kOfnFileMustExist = 0x1000;
constexpr unsigned kOfnExplorer = 0x80000;
constexpr unsigned kOfnLongNames = 0x200000;

// Every dialog is the Explorer-style one with long names and without the read-only box;
// it leaves the current folder alone and takes only a folder that exists. The request adds
// the rest.
unsigned OpenFileFlags(const platform::FileDialogRequest& request);

// The type list as the common dialogs take it: each label and each pattern list ended by a
// zero, and one more zero after the last.
std::string DoubleZeroFilter(const platform::FileTypeRow* rows, int count);

// The WM_HSCROLL request codes (SB_*), with the Windows values.
constexpr int kSbLineLeft = 0;
constexpr int kSbLineRight = 1;
constexpr int kSbPageLeft = 2;
constexpr int kSbPageRight = 3;
constexpr int kSbThumbPosition = 4;
constexpr int kSbThumbTrack = 5;
constexpr int kSbLeft = 6;
constexpr int kSbRight = 7;
constexpr int kSbEndScroll = 8;

// The shell's action for a WM_HSCROLL request code. A code the program does not know moves
// nothing and only repaints, as the end of a scroll does.
ScrollAction ScrollActionFor(int requestCode);

}  // namespace win32
