#include "url_opener.hpp"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "wide_text.hpp"

namespace lorvane::shell::win32 {
namespace {

// COM for the calling thread, as shell handlers may need it; undone only if we did it.
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }

private:
    HRESULT result_;
};

}  // namespace

Result<void> open_address(const UrlScope& scope, std::string_view address) {
    if (auto allowed = check_address(scope, address); !allowed) return allowed;
    auto wide = to_wide(address);
    if (!wide) return wide.error();

    // The user asked for this in our window, so we may take the foreground; pass that right
    // on, so that a browser already running (which the new one hands the address to) may
    // come to the front instead of flashing in the taskbar.
    AllowSetForegroundWindow(ASFW_ANY);

    ComScope com;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No error dialogs (the program shows none), and done before we return, so that the
    // calling thread may end right after.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = wide->c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        return make_error("opening " + std::string(address) + " failed with error " + std::to_string(GetLastError()));
    }
    return {};
}

}  // namespace lorvane::shell::win32
