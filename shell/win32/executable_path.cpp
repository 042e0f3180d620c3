#include "executable_path.hpp"

#include <windows.h>

namespace lorvane::shell::win32 {

Result<std::wstring> executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return make_error("cannot determine the executable's path");
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        // Cut short: the path is longer than the buffer.
        path.resize(path.size() * 2);
    }
}

}  // namespace lorvane::shell::win32
