// The Wine test driver's tools: starting and finding the real program, sending it messages
// and input, reading back its window, clipboard, settings file and dialogs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace harness {

// ---- Checks ------------------------------------------------------------------------------
// A failed check is reported with its place and the scenario goes on; the driver's exit code
// says whether any failed.
void Fail(const char* file, int line, const std::string& what);
int FailureCount();
std::string Format(const char* format, ...);
#define EXPECT_TRUE(cond) \
    do { if (!(cond)) harness::Fail(__FILE__, __LINE__, "expected: " #cond); } while (0)
#define EXPECT_EQ_STR(actual, expected) \
    do { std::string a_ = (actual), e_ = (expected); \
         if (a_ != e_) harness::Fail(__FILE__, __LINE__, "\n  " #actual " = [" + a_ + "]\n  expected  [" + e_ + "]"); } while (0)
#define EXPECT_EQ_INT(actual, expected) \
    do { long long a_ = (actual), e_ = (expected); \
         if (a_ != e_) harness::Fail(__FILE__, __LINE__, harness::Format(#actual " = %lld, expected %lld", a_, e_)); } while (0)

// Polls cond every 20 ms until it holds or timeoutMs passed; true when it held.
template <typename Cond>
bool WaitFor(Cond cond, int timeoutMs = 5000) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (cond()) return true;
        if (GetTickCount() - start > static_cast<DWORD>(timeoutMs)) return false;
        Sleep(20);
    }
}

// ---- Text --------------------------------------------------------------------------------
// UTF-8 and UTF-16 through Windows' own conversions, and the ANSI code page's form of a text.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
std::string Ansi(const std::string& utf8);
std::string AnsiToUtf8(const std::string& ansi);
std::size_t CodePoints(const std::wstring& wide);

// ---- Paths -------------------------------------------------------------------------------
std::string WindowsPath(const std::string& unixPath);  // through drive Z:
std::string StateFolder();                              // the harness's folder, Windows form
std::string SettingsPath();                             // tintforg.ini in the Windows directory
std::string TempFolder();                               // the user's temporary folder
bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);          // empty when missing
void WriteFile(const std::string& path, const std::string& bytes);
void DeleteFileIfAny(const std::string& path);

// ---- Colours -----------------------------------------------------------------------------
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::string Describe(Rgb c);
using Palette = std::vector<Rgb>;  // 256 entries
// A palette whose channels all differ from one another and from the entry's neighbours, so
// that a swapped channel, a reversed order or an off-by-one shows.
Palette AsymmetricPalette();

// ---- Settings file -----------------------------------------------------------------------
// Writes a settings file with this palette and these extra "Key=Value" lines.
void WriteSettings(const Palette& palette, const std::vector<std::string>& extraLines);
std::string ReadSetting(const char* key);  // through the real GetPrivateProfileStringA
// The value's bytes as they stand in the settings file, "<absent>" when the key is missing.
std::string ReadSettingBytes(const char* key);
Palette PaletteFromSettings();

// ---- The program ------------------------------------------------------------------------
class Program {
public:
    // Launch, then waits for the main window. arguments: what follows the program on its
    // command line, as given.
    bool Start(const std::string& exePath, const std::string& arguments = "");
    // Starts the process only, for a program that shows a box before its window.
    bool Launch(const std::string& exePath, const std::string& arguments = "");
    // Waits for the main window of a launched program.
    bool AttachWindow(int timeoutMs = 15000);
    ~Program();
    HWND window() const { return window_; }
    DWORD thread() const { return threadId_; }
    DWORD process() const { return processId_; }
    // Waits for the process to end; its exit code, or -1 when it did not end in time.
    int WaitForExit(int timeoutMs = 10000);
    bool Running() const;
    void Kill();

    // Synchronous: the command has been handled when this returns.
    LRESULT Command(int id);
    // For commands that open a modal dialog: returns at once.
    void PostCommand(int id);
    void Scroll(int barId, int code, int thumb = 0);
    void Click(int x, int y, bool right = false);  // press and release at client coordinates
    void RightPress(int x, int y);
    void RightRelease(int x, int y);
    int ScrollPos(int barId) const;
    bool Checked(int controlId) const;
    std::string ControlText(int controlId) const;
    std::wstring ControlTextW(int controlId) const;
    // As the driver sets a text: through the control's wide WM_SETTEXT.
    void SetTextW(int controlId, const std::string& utf8);
    int FocusedControlId() const;
    void FocusControl(int controlId);  // as a click into it would
    void DropFile(const std::string& path);  // as dragging it from a file manager would
    HWND Focused() const;
    std::string MenuDump() const;  // the whole menu bar, one item a line
    std::vector<std::string> FileMenuItems() const;  // "id:text", separators as "-"
    bool MenuChecked(int commandId) const;
    bool MenuGreyed(int commandId) const;

    // Makes the window paint what is pending and returns its client area's pixels.
    void Paint();
    std::vector<COLORREF> Capture();
    Rgb Pixel(int x, int y);
    Palette ShownPalette();  // the 256 cell fills, by display position

    // Visible top-level windows of this program of a window class, with this caption.
    std::vector<HWND> Windows(const char* className, const char* caption) const;
    // Any window's client area, painted up to date first, row by row.
    std::vector<COLORREF> CaptureClient(HWND window, int* width, int* height);

    // Windows of this program that are dialogs (#32770) with this caption.
    std::vector<HWND> Dialogs(const char* caption) const;
    HWND WaitForDialog(const char* caption, int timeoutMs = 8000) const;

private:
    PROCESS_INFORMATION info_{};
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    DWORD processId_ = 0;
    int width_ = 0, height_ = 0;
};

// ---- Dialog answering --------------------------------------------------------------------
void PressButton(HWND dialog, int id);
// Puts a path (UTF-8) into a file dialog's name field and confirms it.
void AnswerFileDialog(HWND dialog, const std::string& path);
// Sets red, green and blue in the colour chooser and confirms it.
void AnswerColourDialog(HWND dialog, Rgb colour);

// ---- Clipboard and X ---------------------------------------------------------------------
std::string ClipboardText();            // CF_TEXT, empty when none
// The bytes of a clipboard format up to its first zero (the whole block when it has none);
// *present says whether the clipboard held the format at all.
std::string ClipboardBytes(UINT format, bool* present = nullptr);
std::size_t ClipboardBlockSize(UINT format);  // the block's GlobalSize; 0 when none
std::string ClipboardUnicodeText();     // CF_UNICODETEXT as UTF-8, empty when none
void SetClipboardText(const std::string& text);
void SetClipboardUnicodeText(const std::string& utf8);
// The host's clipboard, as other programs of the desktop read it (through xclip).
std::string HostClipboardText();
// Runs a program of the host system (xdotool, xclip) and waits for it.
void RunHost(const std::string& commandLine);
void Activate(HWND window);                       // active, with the X keyboard focus
void Keys(HWND window, const std::string& keys);  // xdotool key names, e.g. "Tab", "alt+F4"
// A real click of the left button at screen coordinates.
void ClickScreen(int x, int y);

}  // namespace harness
