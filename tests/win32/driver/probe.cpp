// A hook library that the driver loads into the program under test to do what only the
// program's own thread may: read its menu, which Wine keeps private to the owning process
// (written to menu.txt in the harness's folder), and put the keyboard focus on a control.
#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

void DescribeMenu(HMENU menu, std::string& out) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // Wide, so that names beyond the code page come out whole, written as UTF-8.
        wchar_t wide[600] = L"";
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_SUBMENU;
        item.dwTypeData = wide;
        item.cch = sizeof wide / sizeof wide[0];
        GetMenuItemInfoW(menu, i, TRUE, &item);
        char text[1800] = "";
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        char line[800];
        if (item.fType & MFT_SEPARATOR) std::snprintf(line, sizeof line, "-\n");
        else
            std::snprintf(line, sizeof line, "%s%u:%s%s%s\n", item.hSubMenu ? "popup " : "", item.wID,
                          text, (item.fState & MFS_CHECKED) ? " [checked]" : "",
                          (item.fState & MFS_GRAYED) ? " [greyed]" : "");
        out += line;
        if (item.hSubMenu) {
            DescribeMenu(item.hSubMenu, out);
            out += "end\n";
        }
    }
}

// The state folder as the program sees it, or empty.
std::string StateBase() {
    char folder[1024];
    const DWORD n = GetEnvironmentVariableA("MIRVO_TEST_STATE", folder, sizeof folder);
    if (!n || n >= sizeof folder) return {};
    std::string base = std::string("Z:") + folder;
    for (char& c : base)
        if (c == '/') c = '\\';
    return base;
}

// Drops the file named in drop.txt (UTF-8) on the window, as the shell's drag and drop does:
// a DROPFILES block of this process, which only the process itself can hand over.
void DropNamedFile(HWND window) {
    const std::string request = StateBase() + "\\drop.txt";
    std::string path;
    if (std::FILE* f = std::fopen(request.c_str(), "rb")) {
        char buffer[2048];
        path.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    const int units = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), int(path.size()), nullptr, 0);
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + (units + 2) * sizeof(wchar_t));
    if (auto* files = static_cast<DROPFILES*>(GlobalLock(block))) {
        files->pFiles = sizeof(DROPFILES);
        files->fWide = TRUE;
        auto* names = reinterpret_cast<wchar_t*>(files + 1);
        MultiByteToWideChar(CP_UTF8, 0, path.c_str(), int(path.size()), names, units);
        GlobalUnlock(block);
        PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
    }
    DeleteFileA(request.c_str());
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeHook(int code, WPARAM removed, LPARAM lParam) {
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    static const UINT probe = RegisterWindowMessageA("MirvoTestProbeMenu");
    static const UINT focus = RegisterWindowMessageA("MirvoTestProbeFocus");
    static const UINT drop = RegisterWindowMessageA("MirvoTestProbeDrop");
    if (code == HC_ACTION && removed == PM_REMOVE && message->message == drop)
        DropNamedFile(message->hwnd);
    if (code == HC_ACTION && removed == PM_REMOVE && message->message == focus)
        SetFocus(GetDlgItem(message->hwnd, static_cast<int>(message->wParam)));
    if (code == HC_ACTION && removed == PM_REMOVE && message->message == probe) {
        std::string out;
        DescribeMenu(GetMenu(message->hwnd), out);
        const std::string base = StateBase();
        if (!base.empty()) {
            const std::string partial = base + "\\menu.partial", done = base + "\\menu.txt";
            if (std::FILE* f = std::fopen(partial.c_str(), "wb")) {
                std::fwrite(out.data(), 1, out.size(), f);
                std::fclose(f);
                MoveFileExA(partial.c_str(), done.c_str(), MOVEFILE_REPLACE_EXISTING);
            }
        }
    }
    return CallNextHookEx(nullptr, code, removed, lParam);
}
