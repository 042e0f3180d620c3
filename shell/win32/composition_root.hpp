#pragma once

// The window's DirectComposition tree: one visual on the window, for a view that renders
// into composition rather than into a child window. The window has no redirection bitmap,
// so what the tree leaves transparent shows the desktop behind it.

#include <windows.h>

#include <dcomp.h>
#include <wrl/client.h>

#include "lorvane/shell/result.hpp"

namespace lorvane::shell::win32 {

class CompositionRoot {
public:
    // The tree on `window`, committed, with its one (empty) visual at the top.
    static Result<CompositionRoot> create(HWND window);

    IDCompositionVisual* visual() const { return visual_.Get(); }
    // Makes what was changed in the tree visible; the view's own content needs no commit.
    HRESULT commit() const { return device_->Commit(); }

private:
    CompositionRoot() = default;

    Microsoft::WRL::ComPtr<IDCompositionDevice> device_;
    Microsoft::WRL::ComPtr<IDCompositionTarget> target_;
    Microsoft::WRL::ComPtr<IDCompositionVisual> visual_;
};

}  // namespace lorvane::shell::win32
