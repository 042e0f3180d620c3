// Waits (at most a minute) for a top-level window with the caption given, prints the text of
// each of its child windows on a line of its own, then presses its default button (IDOK).
// Exits 1 when no such window came.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL CALLBACK print_text(HWND child, LPARAM) {
    wchar_t text[2048] = {};
    GetWindowTextW(child, text, 2048);
    if (text[0] != L'\0') {
        std::string utf8(
            static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr)), '\0');
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
        std::printf("%s\n", utf8.c_str());
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    for (int tries = 0; tries < 600; ++tries) {
        if (HWND dialog = FindWindowW(nullptr, argv[1])) {
            Sleep(200);  // let it fill in its controls
            EnumChildWindows(dialog, print_text, 0);
            std::fflush(stdout);
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            return 0;
        }
        Sleep(100);
    }
    return 1;
}
