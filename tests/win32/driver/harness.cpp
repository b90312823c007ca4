// The Wine test driver's tools over Win32: processes, windows, pixels, dialogs, clipboard.
#include "harness.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace harness {

namespace {
// Counts failed checks for the whole driver; nothing here throws, so a scenario goes on after a
// failure and the total is read at the end. A Program is launched, attached to its main window and
// then driven by window messages, while its state is read back through the screen, the settings
// file, the clipboard or a probe library hooked into its thread. Host tools run through RunHost,
// which, like the probe calls, uses files in the state folder to learn that the other side has
// finished. Steps that depend on another process poll with WaitFor instead of assuming an
// immediate result.
int g_failures = 0;
}

void Fail(const char* file, int line, const std::string& what) {
    ++g_failures;
    const char* name = std::strrchr(file, '/');
    // Only the last path component is printed, so tests/win32/driver/harness.cpp shows as
    // harness.cpp; a path without a slash is printed whole.
    std::printf("FAILED %s:%d: %s\n", name ? name + 1 : file, line, what.c_str());
    // Flushed at once so that the report is not lost in the buffer if the driver later dies or
    // hangs.
    std::fflush(stdout);
}

int FailureCount() { return g_failures; }

std::string Format(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    // The size limit cuts longer results to 2047 characters plus the terminator.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// ---- Text --------------------------------------------------------------------------------

std::wstring Wide(const std::string& utf8) {
    // The first call only measures, the second fills. Passing the length instead of -1 leaves the
    // terminator out of the count and carries embedded zeros across. An empty or failed conversion
    // gives n = 0 and so an empty string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

namespace {
// Measures and then fills, as Wide does. The null default-character arguments leave it to Windows
// to replace what the code page cannot hold, so an ANSI result may have lost characters.
std::string Narrow(UINT codePage, const std::wstring& wide) {
    const int n = WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}
}  // namespace

std::string Utf8(const std::wstring& wide) { return Narrow(CP_UTF8, wide); }
// Goes through UTF-16, since Windows has no direct conversion between two byte encodings.
std::string Ansi(const std::string& utf8) { return Narrow(CP_ACP, Wide(utf8)); }

std::string AnsiToUtf8(const std::string& ansi) {
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    std::wstring wide(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), wide.data(), n);
    return Utf8(wide);
}

std::size_t CodePoints(const std::wstring& wide) {
    std::size_t count = 0;
    // Low surrogates are skipped, so a pair counts once through its high half: U+1F600 is stored
    // as D83D DE00 and adds 1, not 2.
    for (wchar_t c : wide) count += !(c >= 0xDC00 && c <= 0xDFFF);
    return count;
}

// ---- Paths -------------------------------------------------------------------------------

std::string WindowsPath(const std::string& unixPath) {
    // A path that already has a drive letter passes through unchanged, so converting twice does no
    // harm. Otherwise /tmp/a becomes Z:\tmp\a.
    if (unixPath.size() > 1 && unixPath[1] == ':') return unixPath;
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string StateFolder() {
    char value[1024];
    DWORD n = GetEnvironmentVariableA("MIRVO_TEST_STATE", value, sizeof value);
    // The call returns 0 for an unset variable and the needed size, at least 1024 here, when the
    // value does not fit. Both cases give an empty string rather than a cut path.
    return n && n < sizeof value ? WindowsPath(value) : std::string();
}

std::string SettingsPath() {
    char directory[MAX_PATH];
    GetWindowsDirectoryA(directory, MAX_PATH);
    return std::string(directory) + "\\tintforg.ini";
}

std::string TempFolder() {
    char folder[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, folder);
    // On success n excludes the terminator, and the folder ends in a backslash, so a file name can
    // be appended directly.
    return std::string(folder, n);
}

bool FileExists(const std::string& path) {
    // Folders count as existing too, and a failed query of whatever cause reads as absent.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::string bytes;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    std::fclose(f);
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        Fail(__FILE__, __LINE__, "cannot write " + path);
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void DeleteFileIfAny(const std::string& path) {
    // DeleteFileA refuses read-only files, so the attribute is cleared first. For a missing file
    // both calls fail and the results are ignored.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

// ---- Colours -----------------------------------------------------------------------------

std::string Describe(Rgb c) { return Format("(%d, %d, %d)", c.r, c.g, c.b); }

Palette AsymmetricPalette() {
    Palette p(256);
    // Red rises by one per entry, green falls by one every second entry and blue steps by 7 modulo
    // 256. Entry 0 is (0, 187, 13), entry 1 is (1, 187, 20) and entry 255 is (255, 60, 6).
    for (int i = 0; i < 256; ++i) p[i] = Rgb{i, (255 - i) / 2 + 60, (i * 7 + 13) % 256};
    return p;
}

// ---- Settings file -----------------------------------------------------------------------

void WriteSettings(const Palette& palette, const std::vector<std::string>& extraLines) {
    // Lines end in CR LF because ReadSettingBytes looks for exactly that pair around a key. The
    // previous settings file is replaced, not merged.
    std::string text = "[Mirvo]\r\n";
    for (const std::string& line : extraLines) text += line + "\r\n";
    for (int i = 0; i < static_cast<int>(palette.size()); ++i)
        text += Format("PColor%03d=%d %d %d\r\n", i, palette[i].r, palette[i].g, palette[i].b);
    WriteFile(SettingsPath(), text);
}

std::string ReadSetting(const char* key) {
    char value[2048];
    GetPrivateProfileStringA("Mirvo", key, "<absent>", value, sizeof value, SettingsPath().c_str());
    return value;
}

std::string ReadSettingBytes(const char* key) {
    const std::string bytes = ReadFile(SettingsPath());
    const std::string start = std::string("\r\n") + key + "=";
    // A line break is put in front so that a key on the very first line matches like the others,
    // while a key that merely ends in the same letters does not.
    const std::size_t at = ("\r\n" + bytes).find(start);
    if (at == std::string::npos) return "<absent>";
    // The position counts the two bytes added in front, so they are taken off again. With
    // "[Mirvo]\r\nA=1", at is 9 and start has 4 bytes, giving 11, the index of the 1. A last line
    // without a line break runs to the end of the file.
    const std::size_t from = at + start.size() - 2;
    return bytes.substr(from, bytes.find("\r\n", from) - from);
}

Palette PaletteFromSettings() {
    // Channels start at -1, which no valid colour holds. A missing key reads as "<absent>", sscanf
    // then stores nothing, and the entry stays recognisable as unset.
    Palette p(256, Rgb{-1, -1, -1});
    for (int i = 0; i < 256; ++i) {
        std::string v = ReadSetting(Format("PColor%03d", i).c_str());
        std::sscanf(v.c_str(), "%d %d %d", &p[i].r, &p[i].g, &p[i].b);
    }
    return p;
}

// ---- The program ------------------------------------------------------------------------

namespace {

// Carries the search terms into the EnumWindows callback and the matches back out, through its
// single LPARAM.
struct FindContext {
    DWORD processId;
    const char* className;
    const char* caption;  // nullptr: any
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
    auto* find = reinterpret_cast<FindContext*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // Returning TRUE means "go on to the next window"; FALSE would end the enumeration and lose
    // later matches.
    if (pid != find->processId || !IsWindowVisible(window)) return TRUE;
    char name[256];
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, find->className) != 0) return TRUE;
    if (find->caption) {
        GetWindowTextA(window, name, sizeof name);
        if (std::strcmp(name, find->caption) != 0) return TRUE;
    }
    find->found.push_back(window);
    return TRUE;
}

// Gives visible top-level windows of one process whose class and caption match exactly. The list
// is empty when there is none, so callers check before taking front().
std::vector<HWND> FindWindows(DWORD pid, const char* className, const char* caption) {
    FindContext find{pid, className, caption, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// A window's client area as it stands on the screen, row by row.
std::vector<COLORREF> Grab(HWND window, int width, int height) {
    std::vector<COLORREF> pixels(static_cast<std::size_t>(width) * height);
    if (pixels.empty()) return pixels;
    HDC windowDc = GetDC(window);
    HDC memory = CreateCompatibleDC(windowDc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so its first row is the window's top row. At 32
    // bits a pixel the rows have no padding, which lets Grab walk them as one run.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
    // GDI may batch drawing; the flush makes sure the copy has reached the bitmap before its
    // memory is read directly.
    GdiFlush();
    const auto* bgra = static_cast<const std::uint8_t*>(bits);
    // Each pixel is stored as blue, green, red and an unused byte, so offsets 2, 1 and 0 put the
    // channels into RGB order.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = RGB(bgra[4 * i + 2], bgra[4 * i + 1], bgra[4 * i]);
    // A bitmap still selected into a device context cannot be deleted, so the old object goes back
    // first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, windowDc);
    return pixels;
}

}  // namespace

bool Program::Start(const std::string& exePath, const std::string& arguments) {
    if (!Launch(exePath, arguments)) return false;
    // The result is not needed: this only gives the program time to start, and AttachWindow does
    // the real waiting.
    WaitForInputIdle(info_.hProcess, 10000);
    return AttachWindow();
}

bool Program::Launch(const std::string& exePath, const std::string& arguments) {
    // The program path is quoted so that spaces in it do not split it. CreateProcessA may write to
    // the command line, so it needs this modifiable string.
    std::string commandLine = "\"";
    commandLine += WindowsPath(exePath);
    commandLine += '"';
    if (!arguments.empty()) commandLine += " " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info_)) {
        Fail(__FILE__, __LINE__, "cannot start " + commandLine);
        return false;
    }
    processId_ = info_.dwProcessId;
    return true;
}

bool Program::AttachWindow(int timeoutMs) {
    const bool found = WaitFor([&] {
        // Matched by class alone, since the caption may vary. Windows of other running copies are
        // kept out by the process id.
        auto windows = FindWindows(processId_, "Mirvo", nullptr);
        if (windows.empty()) return false;
        window_ = windows.front();
        return true;
    }, timeoutMs);
    if (!found) {
        Fail(__FILE__, __LINE__, "the main window did not appear");
        return false;
    }
    // The thread id is kept for the focus query and the probe hooks, which work on one thread.
    threadId_ = GetWindowThreadProcessId(window_, nullptr);
    RECT client;
    // A client rectangle starts at 0, 0, so right and bottom are its width and height. They are
    // read once here, and Capture and the pixel lookups use these stored values.
    GetClientRect(window_, &client);
    width_ = client.right;
    height_ = client.bottom;
    Paint();
    return true;
}

Program::~Program() {
    if (info_.hProcess) {
        // A program still running is ended here, so a scenario that stops early leaves none
        // behind. When nothing was launched the handle is null and there is nothing to close.
        if (Running()) Kill();
        CloseHandle(info_.hProcess);
        CloseHandle(info_.hThread);
    }
}

int Program::WaitForExit(int timeoutMs) {
    if (WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<int>(code);
}

bool Program::Running() const {
    // A timeout of zero asks for the state without waiting; a live process is one whose handle is
    // not yet signalled.
    return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

void Program::Kill() {
    TerminateProcess(info_.hProcess, 99);
    // TerminateProcess only starts the ending, so this waits until the process is really gone, for
    // up to five seconds.
    WaitForSingleObject(info_.hProcess, 5000);
}

LRESULT Program::Command(int id) {
    // A button passes its own handle along with its notification. For an id without a control this
    // is null and, as BN_CLICKED is 0, the message equals one from a menu.
    HWND control = GetDlgItem(window_, id);
    return SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(control));
}

void Program::PostCommand(int id) {
    HWND control = GetDlgItem(window_, id);
    // The same message as in Command, but queued: a sent one would block the driver until the
    // dialog it opens was closed.
    PostMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void Program::Scroll(int barId, int code, int thumb) {
    SendMessageA(window_, WM_HSCROLL, MAKEWPARAM(code, thumb),
                 reinterpret_cast<LPARAM>(GetDlgItem(window_, barId)));
}

void Program::Click(int x, int y, bool right) {
    const LPARAM at = MAKELPARAM(x, y);
    SendMessageA(window_, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, at);
    SendMessageA(window_, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, at);
}

void Program::RightPress(int x, int y) {
    SendMessageA(window_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
}

void Program::RightRelease(int x, int y) {
    // Posted: the release may open the modal colour chooser.
    PostMessageA(window_, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
}

int Program::ScrollPos(int barId) const { return GetScrollPos(GetDlgItem(window_, barId), SB_CTL); }

bool Program::Checked(int controlId) const {
    return SendMessageA(GetDlgItem(window_, controlId), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::string Program::ControlText(int controlId) const {
    static char text[8192];
    // Cleared first so that a failed send gives an empty text and not the one left in the static
    // buffer by an earlier call.
    text[0] = '\0';
    SendMessageA(GetDlgItem(window_, controlId), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

std::wstring Program::ControlTextW(int controlId) const {
    // Messages, not GetWindowTextW, which reads only captions of another process's windows.
    HWND control = GetDlgItem(window_, controlId);
    // One extra place holds the terminator. The reported length may exceed the real one, so the
    // text is then cut to the count WM_GETTEXT returns.
    std::wstring text(std::size_t(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(std::size_t(SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

void Program::SetTextW(int controlId, const std::string& utf8) {
    const std::wstring text = Wide(utf8);
    SendMessageW(GetDlgItem(window_, controlId), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

HWND Program::Focused() const {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    // GetFocus would report only the driver's own thread, so the program's thread is queried
    // instead.
    if (!GetGUIThreadInfo(threadId_, &gui)) return nullptr;
    return gui.hwndFocus;
}

int Program::FocusedControlId() const {
    HWND focus = Focused();
    return focus ? GetDlgCtrlID(focus) : -1;
}

namespace {

HOOKPROC ProbeHook(HMODULE& probe) {
    probe = LoadLibraryA("mirvo-wine-probe.dll");
    // The @12 suffix is the 32-bit stdcall decoration for three arguments of 4 bytes each.
    auto hook = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(probe, "ProbeHook@12")));
    if (!hook) Fail(__FILE__, __LINE__, "mirvo-wine-probe.dll is missing");
    return hook;
}

}  // namespace

void Program::FocusControl(int controlId) {
    HMODULE probe;
    HOOKPROC hook = ProbeHook(probe);
    if (!hook) return;
    // The hook must be in place before the message is posted, because it sees messages as the
    // program's thread takes them from its queue. It is removed only after the wait, for the same
    // reason. A registered name gives the same message number in both processes.
    HHOOK installed = SetWindowsHookExA(WH_GETMESSAGE, hook, probe, threadId_);
    PostMessageA(window_, RegisterWindowMessageA("MirvoTestProbeFocus"), controlId, 0);
    if (!WaitFor([&] { return FocusedControlId() == controlId; }, 3000))
        Fail(__FILE__, __LINE__, Format("cannot put the focus on control %d", controlId));
    UnhookWindowsHookEx(installed);
}

void Program::DropFile(const std::string& path) {
    HMODULE probe;
    HOOKPROC hook = ProbeHook(probe);
    if (!hook) return;
    // This file carries the path to drop and doubles as the handshake: it is written before the
    // message is posted, and its disappearance means the request was taken.
    const std::string request = StateFolder() + "\\drop.txt";
    WriteFile(request, path);
    HHOOK installed = SetWindowsHookExA(WH_GETMESSAGE, hook, probe, threadId_);
    PostMessageA(window_, RegisterWindowMessageA("MirvoTestProbeDrop"), 0, 0);
    if (!WaitFor([&] { return !FileExists(request); }, 5000)) Fail(__FILE__, __LINE__, "the drop was not taken");
    UnhookWindowsHookEx(installed);
}

std::string Program::MenuDump() const {
    // Wine keeps menus private to their process: the probe library reads it from inside.
    HMODULE probe;
    HOOKPROC hook = ProbeHook(probe);
    if (!hook) return {};
    const std::string done = StateFolder() + "\\menu.txt";
    // An answer left by an earlier call would satisfy the wait at once and give a stale menu.
    DeleteFileA(done.c_str());
    HHOOK installed = SetWindowsHookExA(WH_GETMESSAGE, hook, probe, threadId_);
    PostMessageA(window_, RegisterWindowMessageA("MirvoTestProbeMenu"), 0, 0);
    std::string dump;
    WaitFor([&] { return FileExists(done); }, 5000);
    dump = ReadFile(done);
    UnhookWindowsHookEx(installed);
    if (dump.empty()) Fail(__FILE__, __LINE__, "the menu probe gave no answer");
    return dump;
}

std::vector<std::string> Program::FileMenuItems() const {
    std::vector<std::string> items;
    std::string dump = MenuDump();
    std::size_t at = dump.find('\n');  // past the File popup itself
    if (at == std::string::npos) return items;
    int depth = 0;  // of popups inside the File menu, whose items are listed too
    for (++at; at < dump.size();) {
        std::size_t end = dump.find('\n', at);
        std::string line = dump.substr(at, end - at);
        // The decrement happens only on "end" lines. At depth 0 this one closes the File menu and
        // stops the loop; deeper, it closes an inner popup and is listed as an item. So
        // "101:Open", "popup 7:Recent", "201:a", "end", "end" gives 101:Open, popup:Recent, 201:a
        // and end.
        if (line == "end" && depth-- == 0) break;
        // A popup's id is whatever handle the menu gave it: the text is what counts.
        if (line.rfind("popup ", 0) == 0) {
            ++depth;
            line = "popup:" + line.substr(line.find(':') + 1);
        }
        items.push_back(line);
        at = end + 1;
    }
    return items;
}

namespace {

// Whether the menu dump's line of that command carries the mark; false when it has no line.
bool MenuLineHas(const std::string& dump, int commandId, const char* mark) {
    // The line break in front keeps command 12 from matching inside "112:".
    const std::string key = Format("\n%d:", commandId);
    std::size_t at = dump.find(key);
    if (at == std::string::npos) return false;
    // The search is limited to this one line, so a mark on a following item is not taken for this
    // command's.
    return dump.substr(at + 1, dump.find('\n', at + 1) - at - 1).find(mark) != std::string::npos;
}

}  // namespace

bool Program::MenuChecked(int commandId) const { return MenuLineHas(MenuDump(), commandId, "[checked]"); }

bool Program::MenuGreyed(int commandId) const { return MenuLineHas(MenuDump(), commandId, "[greyed]"); }

void Program::Paint() {
    // No invalidate flag is given, so only areas already waiting for paint are drawn, and a
    // repaint the program forgot stays visible to the tests.
    RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    DWORD_PTR ignored;
    // An empty message that returns once the window's thread has handled it; the time limit keeps
    // a hung program from hanging the driver.
    SendMessageTimeoutA(window_, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
}

// Takes the screen as it stands, without painting first: call Paint before it when changes may be
// pending. CaptureClient does that itself.
std::vector<COLORREF> Program::Capture() { return Grab(window_, width_, height_); }

std::vector<COLORREF> Program::CaptureClient(HWND window, int* width, int* height) {
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    DWORD_PTR ignored;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
    RECT client;
    GetClientRect(window, &client);
    *width = client.right;
    *height = client.bottom;
    return Grab(window, client.right, client.bottom);
}

std::vector<HWND> Program::Windows(const char* className, const char* caption) const {
    return FindWindows(processId_, className, caption);
}

Rgb Program::Pixel(int x, int y) {
    auto pixels = Capture();
    // Rows follow one another in the capture, so x and y must lie inside the client area.
    COLORREF c = pixels[static_cast<std::size_t>(y) * width_ + x];
    return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
}

Palette Program::ShownPalette() {
    auto pixels = Capture();
    Palette shown(256);
    for (int k = 0; k < 256; ++k) {
        // Cells are 16 pixels apart, 32 to a row, starting at (9, 5), and are sampled 7 pixels in,
        // away from their edges. Cell 33 is read at (32, 28) and cell 255 at (512, 124).
        const int x = 9 + 16 * (k % 32) + 7, y = 5 + 16 * (k / 32) + 7;
        COLORREF c = pixels[static_cast<std::size_t>(y) * width_ + x];
        shown[k] = Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
    }
    return shown;
}

std::vector<HWND> Program::Dialogs(const char* caption) const {
    return FindWindows(processId_, "#32770", caption);
}

HWND Program::WaitForDialog(const char* caption, int timeoutMs) const {
    // Stays null on a timeout. No failure is reported here, so the caller has to check the result.
    HWND dialog = nullptr;
    WaitFor([&] {
        auto found = Dialogs(caption);
        if (found.empty()) return false;
        dialog = found.front();
        return true;
    }, timeoutMs);
    return dialog;
}

// ---- Dialog answering --------------------------------------------------------------------

void PressButton(HWND dialog, int id) {
    // Posted, so the driver is not held up if the button's handler opens another box.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void AnswerFileDialog(HWND dialog, const std::string& path) {
    // The name field (cmb13): in explorer-style dialogs an edit inside a combo box inside a
    // ComboBoxEx; the dialog reads the innermost edit.
    HWND field = GetDlgItem(dialog, 0x47c);
    // Steps down through first children until there are none, leaving field at the innermost
    // window. With no name field the loop does not run and the failure below is reported.
    for (HWND inner = field; inner; inner = FindWindowExA(inner, nullptr, nullptr, nullptr)) field = inner;
    if (!field) {
        Fail(__FILE__, __LINE__, "file dialog has no name field");
        return;
    }
    // Sent as wide text, so a path outside the ANSI code page survives, and finished before the
    // button press is queued.
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(path).c_str()));
    PressButton(dialog, IDOK);
}

void AnswerColourDialog(HWND dialog, Rgb colour) {
    const int ids[3] = {706, 707, 708};  // the Red, Green and Blue fields
    const int values[3] = {colour.r, colour.g, colour.b};
    for (int i = 0; i < 3; ++i) {
        HWND field = GetDlgItem(dialog, ids[i]);
        if (!field) {
            Fail(__FILE__, __LINE__, "colour dialog has no channel field");
            return;
        }
        SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Format("%d", values[i]).c_str()));
        // The dialog takes a channel over when its field reports the change.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(ids[i], EN_UPDATE), reinterpret_cast<LPARAM>(field));
    }
    PressButton(dialog, IDOK);
}

// ---- Clipboard and X ---------------------------------------------------------------------

std::string ClipboardText() {
    std::string text;
    // Only one window can hold the clipboard open at a time, so opening is retried for up to three
    // seconds. Giving up looks the same to the caller as no text.
    if (!WaitFor([] { return OpenClipboard(nullptr) != FALSE; }, 3000)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

std::string ClipboardBytes(UINT format, bool* present) {
    std::string bytes;
    if (present) *present = false;
    if (!WaitFor([] { return OpenClipboard(nullptr) != FALSE; }, 3000)) return bytes;
    if (HANDLE data = GetClipboardData(format)) {
        if (present) *present = true;
        if (const char* start = static_cast<const char*>(GlobalLock(data))) {
            // The block may be larger than the data put in it, so the bytes end at the first zero;
            // the size bounds the search when there is none.
            const std::size_t size = GlobalSize(data);
            std::size_t length = 0;
            while (length < size && start[length] != '\0') ++length;
            bytes.assign(start, length);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return bytes;
}

std::size_t ClipboardBlockSize(UINT format) {
    std::size_t size = 0;
    if (!WaitFor([] { return OpenClipboard(nullptr) != FALSE; }, 3000)) return size;
    if (HANDLE data = GetClipboardData(format)) size = GlobalSize(data);
    CloseClipboard();
    return size;
}

std::string ClipboardUnicodeText() {
    std::wstring text;
    if (!WaitFor([] { return OpenClipboard(nullptr) != FALSE; }, 3000)) return {};
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = wide;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return Utf8(text);
}

void SetClipboardUnicodeText(const std::string& utf8) {
    const std::wstring text = Wide(utf8);
    if (!WaitFor([] { return OpenClipboard(nullptr) != FALSE; }, 3000)) return;
    EmptyClipboard();
    // The clipboard requires a movable block. The extra character is the terminator, so "ab" takes
    // 6 bytes. After SetClipboardData the system owns the block, which is why it is not freed
    // here.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

std::string HostClipboardText() {
    const std::string out = StateFolder() + "\\xclip.out";
    // Removing the old output first makes a failed xclip read as empty instead of returning the
    // previous text.
    DeleteFileIfAny(out);
    RunHost("xclip -o -selection clipboard > \"$MIRVO_TEST_STATE/xclip.out\"");
    return ReadFile(out);
}

void SetClipboardText(const std::string& text) {
    if (!WaitFor([] { return OpenClipboard(nullptr) != FALSE; }, 3000)) return;
    // Emptying drops the other formats too, so a Unicode text set earlier cannot stand beside this
    // one.
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

void RunHost(const std::string& commandLine) {
    // Wine starts a host program without a process handle to wait on, so the command runs
    // from a script that leaves a mark when it is done.
    static int runs = 0;
    char folder[1024];
    const DWORD n = GetEnvironmentVariableA("MIRVO_TEST_STATE", folder, sizeof folder);
    if (!n || n >= sizeof folder) {
        Fail(__FILE__, __LINE__, "MIRVO_TEST_STATE is not set");
        return;
    }
    // The counter gives each run its own pair of names, host-0.sh with host-0.done and so on. They
    // stay in Unix form for the shell and go through WindowsPath for the driver's own file calls.
    const std::string script = Format("%s/host-%d.sh", folder, runs), mark = Format("%s/host-%d.done", folder, runs);
    ++runs;
    // The first line sends the script's output and errors to a shared log. The mark is a separate
    // last command, so it is written even when the command before it returns an error.
    WriteFile(WindowsPath(script), "exec >>'" + std::string(folder) + "/host.log' 2>&1\n" + commandLine + "\n: > '" + mark + "'\n");
    // A mark left by an earlier driver run would end the wait at once, so it is removed before the
    // script starts.
    DeleteFileIfAny(WindowsPath(mark));
    std::string line = "/bin/sh " + script;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        Fail(__FILE__, __LINE__, "cannot run " + commandLine);
        return;
    }
    if (!WaitFor([&] { return FileExists(WindowsPath(mark)); }, 15000))
        Fail(__FILE__, __LINE__, "no end of " + commandLine);
    DeleteFileIfAny(WindowsPath(script));
    DeleteFileIfAny(WindowsPath(mark));
}

void Activate(HWND window) {
    // Without a window manager the X keyboard focus has to be put on a window of the
    // program by hand; Wine then hands each key to the window that is active in Windows'
    // terms, which the driver chooses here.
    // Done every time: the X focus does not always stay where it was put.
    RunHost("/usr/bin/xdotool search --limit 1 --name \"^Tintforge$\" windowfocus --sync");
    SetForegroundWindow(window);
    if (!WaitFor([&] { return GetForegroundWindow() == window; }, 3000))
        Fail(__FILE__, __LINE__, "cannot make the window active for the keyboard");
    DWORD_PTR ignored;
    // Waits until the window's thread has answered, so that the activation is dealt with before
    // keys arrive.
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
}

void Keys(HWND window, const std::string& keys) {
    Activate(window);
    // The keys stand unquoted in the shell command, so several names separated by spaces are
    // pressed in turn, 40 ms apart.
    RunHost("/usr/bin/xdotool key --delay 40 " + keys);
}

void ClickScreen(int x, int y) {
    // A moment between the move and the press, as a hand gives, lets Wine see the pointer
    // over its target before it tracks the button.
    RunHost(Format("/usr/bin/xdotool mousemove %d %d sleep 0.2 mousedown 1 sleep 0.1 mouseup 1", x, y));
}

}  // namespace harness
