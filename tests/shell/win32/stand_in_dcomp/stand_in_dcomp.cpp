// A stand-in for DirectComposition (dcomp.dll) for the tests under Wine, whose own
// DirectComposition only reports that it is not implemented. It gives a program the device,
// window target and visuals a composition-hosted web view is set up with, keeps the tree they
// form, and draws nothing: the stand-in web view paints its own window. Every other call
// fails with E_NOTIMPL, as nothing of ours should make it.
//
// The tree is checked by the program's own checks (the web view's runtime stand-in asks the
// root visual target for IDCompositionVisual); here, with LORVANE_STAND_IN_DCOMP_LOG set, each
// call is also written, one line each, to that file.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <dcomp.h>
#include <string>

namespace {

// Appends one line with the calling thread's id. The variable is read and the file opened and
// closed on every call, so no handle is kept between calls and earlier lines are already in the
// file if the program ends abruptly. With the variable unset or empty, or the file not openable,
// the line is dropped and the COM call being logged goes on unaffected.
void journal(const std::string& line) {
    const char* path = std::getenv("LORVANE_STAND_IN_DCOMP_LOG");
    if (path == nullptr || *path == '\0') return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s thread=%lu\n", line.c_str(), GetCurrentThreadId());
        std::fclose(file);
    }
}

// The interfaces' identifiers, as mingw-w64 declares __uuidof for the device only.
constexpr IID device_iid = {0xc37ea93a, 0xe7aa, 0x450d, {0xb1, 0x6f, 0x97, 0x46, 0xcb, 0x04, 0x07, 0xf3}};
constexpr IID target_iid = {0xeacdd04c, 0x117e, 0x4e17, {0x88, 0xf4, 0xd1, 0xb1, 0x2b, 0x0e, 0x3d, 0x89}};
constexpr IID visual_iid = {0x4d93059d, 0x097b, 0x4651, {0x9a, 0x60, 0xf0, 0xf2, 0x51, 0x16, 0xe2, 0xf3}};

// Reference counting and identity for the three classes below. Each object answers for IUnknown
// and for the one identifier given as own_iid, with the same pointer for both. The identifier is a
// reference template argument, so it has to name an object with static storage, as the constants
// above do.
template <typename Interface, const IID& own_iid>
class Unknown : public Interface {
public:
    // Virtual so that "delete this" in Release reaches the derived destructor, which Target needs
    // to give back its root. It is declared here, after the interface's own methods, so the slots
    // COM callers use keep their positions.
    virtual ~Unknown() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == own_iid) {
            *out = static_cast<Interface*>(this);
            // The pointer handed out carries its own reference, which the caller must release.
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The decision rests on the value the decrement returned and not on a second read of the
        // member: once the count is lowered, another thread's Release may already have deleted the
        // object.
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return left;
    }

private:
    // A new object starts with one reference, the creator's. The creating calls below hand that
    // one to their caller and so do not call AddRef.
    LONG references_ = 1;
};

// A visual that accepts the calls for content and children but stores nothing from them, so it
// takes no reference to what it is passed. Calls that would change how it looks, such as offsets,
// clips and effects, fail with E_NOTIMPL.
class Visual final : public Unknown<IDCompositionVisual, visual_iid> {
public:
    HRESULT STDMETHODCALLTYPE SetOffsetX(IDCompositionAnimation*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOffsetX(float) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOffsetY(IDCompositionAnimation*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOffsetY(float) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTransform(IDCompositionTransform*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTransform(const D2D_MATRIX_3X2_F&) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTransformParent(IDCompositionVisual*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetEffect(IDCompositionEffect*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBitmapInterpolationMode(DCOMPOSITION_BITMAP_INTERPOLATION_MODE) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetBorderMode(DCOMPOSITION_BORDER_MODE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetClip(IDCompositionClip*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetClip(const D2D_RECT_F&) override { return E_NOTIMPL; }
    // The web view puts its own content under the root it is given.
    HRESULT STDMETHODCALLTYPE SetContent(IUnknown*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddVisual(IDCompositionVisual*, BOOL, IDCompositionVisual*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveVisual(IDCompositionVisual*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveAllVisuals() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetCompositeMode(DCOMPOSITION_COMPOSITE_MODE) override { return E_NOTIMPL; }
};

// Holds the one link of the tree that is stored here, from a target to its root visual, and owns
// one reference to that root until it is replaced or the target is destroyed.
class Target final : public Unknown<IDCompositionTarget, target_iid> {
public:
    explicit Target(HWND window) : window_(window) {}
    ~Target() override {
        if (root_ != nullptr) root_->Release();
    }
    HRESULT STDMETHODCALLTYPE SetRoot(IDCompositionVisual* visual) override {
        // The new root is referenced before the old one is released, because both may be the same
        // visual. If the target holds its last reference, the count goes 1, 2, 1; the other order
        // would take it to 0 and delete the visual about to be stored.
        if (visual != nullptr) visual->AddRef();
        if (root_ != nullptr) root_->Release();
        root_ = visual;
        // A null visual is a valid argument: it clears the root and is journalled as "target root
        // none".
        journal(std::string("target root ") + (visual != nullptr ? "visual" : "none"));
        return S_OK;
    }

private:
    HWND window_;
    IDCompositionVisual* root_ = nullptr;
};

// Hands out targets and visuals, each with a single reference owned by the caller. The device
// keeps no list of them, so they may outlive it.
class Device final : public Unknown<IDCompositionDevice, device_iid> {
public:
    HRESULT STDMETHODCALLTYPE Commit() override {
        // Nothing is queued between commits: SetRoot takes effect at once, and a commit only
        // leaves its line in the journal.
        journal("commit");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE WaitForCommitCompletion() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFrameStatistics(DCOMPOSITION_FRAME_STATISTICS*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateTargetForHwnd(HWND window, BOOL topmost, IDCompositionTarget** target) override {
        if (target == nullptr) return E_POINTER;
        *target = nullptr;
        // The out pointer was cleared above, so a caller that gets this error for a destroyed or
        // null window holds null and not a stale pointer.
        if (!IsWindow(window)) return E_INVALIDARG;
        // A window with a redirection bitmap cannot show a composition tree of its own.
        const bool redirected = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_NOREDIRECTIONBITMAP) == 0;
        // A redirected window is reported, not refused: the target is still made and the journal
        // tells the two apart. A topmost target on a window with the style gives "target for
        // window topmost no-redirection-bitmap".
        journal(std::string("target for window") + (topmost ? " topmost" : "") +
                (redirected ? " redirected" : " no-redirection-bitmap"));
        *target = new Target(window);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateVisual(IDCompositionVisual** visual) override {
        if (visual == nullptr) return E_POINTER;
        *visual = new Visual();
        journal("visual");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateSurface(UINT, UINT, DXGI_FORMAT, DXGI_ALPHA_MODE, IDCompositionSurface**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateVirtualSurface(UINT, UINT, DXGI_FORMAT, DXGI_ALPHA_MODE,
                                                   IDCompositionVirtualSurface**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateSurfaceFromHandle(HANDLE, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateSurfaceFromHwnd(HWND, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateTranslateTransform(IDCompositionTranslateTransform**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateScaleTransform(IDCompositionScaleTransform**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateRotateTransform(IDCompositionRotateTransform**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateSkewTransform(IDCompositionSkewTransform**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateMatrixTransform(IDCompositionMatrixTransform**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateTransformGroup(IDCompositionTransform**, UINT, IDCompositionTransform**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateTranslateTransform3D(IDCompositionTranslateTransform3D**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateScaleTransform3D(IDCompositionScaleTransform3D**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateRotateTransform3D(IDCompositionRotateTransform3D**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateMatrixTransform3D(IDCompositionMatrixTransform3D**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateTransform3DGroup(IDCompositionTransform3D**, UINT,
                                                     IDCompositionTransform3D**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateEffectGroup(IDCompositionEffectGroup**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateRectangleClip(IDCompositionRectangleClip**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateAnimation(IDCompositionAnimation**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CheckDeviceState(BOOL* valid) override {
        // The device always reports itself valid, so a program's handling of a lost device is not
        // exercised here. A null pointer is tolerated and still gives S_OK.
        if (valid != nullptr) *valid = TRUE;
        return S_OK;
    }
};

// Shared by both exported entry points; entry is the word that tells them apart in the journal.
// The rendering device is only compared with null and never called, so none is needed to get a
// device.
HRESULT create_device(const char* entry, IUnknown* rendering_device, REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Written before the identifier is checked, so a request that is then refused still shows up
    // in the journal.
    journal(std::string(entry) +
            (rendering_device != nullptr ? " with a rendering device" : " without a rendering device"));
    // Only IDCompositionDevice can be asked for. Even IUnknown is refused at this point, although
    // the finished device answers to it through QueryInterface.
    if (iid != device_iid) return E_NOINTERFACE;
    *out = static_cast<IDCompositionDevice*>(new Device());
    return S_OK;
}

}  // namespace

extern "C" {

// extern "C" keeps the exported name free of C++ mangling, so that it can be found under the name
// the real library uses. The cast is harmless to the call because the pointer is never
// dereferenced.
__declspec(dllexport) HRESULT WINAPI DCompositionCreateDevice(IDXGIDevice* dxgi_device, REFIID iid, void** out) {
    return create_device("device", reinterpret_cast<IUnknown*>(dxgi_device), iid, out);
}

__declspec(dllexport) HRESULT WINAPI DCompositionCreateDevice2(IUnknown* rendering_device, REFIID iid, void** out) {
    return create_device("device2", rendering_device, iid, out);
}

}  // extern "C"
