#include "composition_root.hpp"

#include <cstdio>
#include <string>

namespace lorvane::shell::win32 {
namespace {

std::string failure(const char* what, HRESULT result) {
    char text[96];
    std::snprintf(text, sizeof text, "%s (0x%08lX)", what, static_cast<unsigned long>(result));
    return text;
}

}  // namespace

Result<CompositionRoot> CompositionRoot::create(HWND window) {
    CompositionRoot root;
    // No rendering device: the tree holds only visuals, and the view brings its own surfaces.
    HRESULT result = DCompositionCreateDevice2(nullptr, __uuidof(IDCompositionDevice),
                                               reinterpret_cast<void**>(root.device_.GetAddressOf()));
    if (FAILED(result)) return make_error(failure("cannot start DirectComposition for the window", result));
    // Topmost: above anything the window itself might draw (it draws nothing).
    result = root.device_->CreateTargetForHwnd(window, TRUE, &root.target_);
    if (FAILED(result)) return make_error(failure("cannot compose into the window", result));
    result = root.device_->CreateVisual(&root.visual_);
    if (FAILED(result)) return make_error(failure("cannot make the window's visual", result));
    result = root.target_->SetRoot(root.visual_.Get());
    if (SUCCEEDED(result)) result = root.device_->Commit();
    if (FAILED(result)) return make_error(failure("cannot put the visual on the window", result));
    return root;
}

}  // namespace lorvane::shell::win32
