#pragma once

// Where this executable lives: start at login records it, and the web view's loader is taken
// from its folder.

#include <string>

#include "lorvane/shell/result.hpp"

namespace lorvane::shell::win32 {

// The full path of the running executable, however long.
Result<std::wstring> executable_path();

}  // namespace lorvane::shell::win32
