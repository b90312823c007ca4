// A hook library that the driver loads into the program under test to do what only the
// program's own thread may: read its menu, which Wine keeps private to the owning process
// (written to menu.txt in the harness's folder), and put the keyboard focus on a control.
#include <windows.h>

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

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeHook(int code, WPARAM removed, LPARAM lParam) {
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    static const UINT probe = RegisterWindowMessageA("MirvoTestProbeMenu");
    static const UINT focus = RegisterWindowMessageA("MirvoTestProbeFocus");
    if (code == HC_ACTION && removed == PM_REMOVE && message->message == focus)
        SetFocus(GetDlgItem(message->hwnd, static_cast<int>(message->wParam)));
    if (code == HC_ACTION && removed == PM_REMOVE && message->message == probe) {
        std::string out;
        DescribeMenu(GetMenu(message->hwnd), out);
        char folder[1024];
        const DWORD n = GetEnvironmentVariableA("MIRVO_TEST_STATE", folder, sizeof folder);
        if (n && n < sizeof folder) {
            std::string base = std::string("Z:") + folder;
            for (char& c : base)
                if (c == '/') c = '\\';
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
