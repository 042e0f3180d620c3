// The window shell on Windows. The window `main` with its web view is not built yet, and
// without it the application cannot be built: `run` reports that, and the host ends the
// process with 101 as for any failed build. The pieces that stand on their own (start at
// login, opening addresses, hot keys) are classes of their own beside this file.

#include "lorvane/shell/shell.hpp"

namespace lorvane::shell {
namespace {

class Win32Shell : public Shell {
protected:
    Result<void> run_impl(ShellSetup&, const AppContext&) override {
        return make_error("this build of the window shell has no window with a web view yet");
    }
};

}  // namespace

std::unique_ptr<Shell> make_platform_shell() { return std::make_unique<Win32Shell>(); }

}  // namespace lorvane::shell
