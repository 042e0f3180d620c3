// A second program for the hot-key test: tries to register Ctrl+` for itself and answers
// with its exit code: 0 registered, 1 held by another program, 2 any other failure.
#include <string>

#include "hot_key.hpp"

int main() {
    const auto accelerator = lorvane::shell::parse_accelerator("Ctrl+`");
    if (!accelerator) return 2;
    auto registration =
        lorvane::shell::win32::HotKeyRegistration::create(nullptr, 1, *accelerator, GetKeyboardLayout(0));
    if (registration) return 0;
    return registration.error().message.find("held by another program") != std::string::npos ? 1 : 2;
}
