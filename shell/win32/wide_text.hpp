#pragma once

// UTF-8, as the platform-free code keeps text, to and from the UTF-16 of the Win32 API.

#include <string>
#include <string_view>

#include "lorvane/shell/result.hpp"

namespace lorvane::shell::win32 {

// Fails for text that is not valid UTF-8 (or UTF-16) rather than replacing what is broken.
Result<std::wstring> to_wide(std::string_view text);
Result<std::string> to_utf8(std::wstring_view text);

}  // namespace lorvane::shell::win32
