#pragma once

// One owner for every Win32 handle that is given back by a call of its own kind: it holds the
// handle from the moment it exists, can be moved but not copied, and frees what it holds
// exactly once, when it goes or is given another. Each kind names its free function in a
// deleter; an empty owner holds the null handle and frees nothing.

#include <windows.h>

#include <objbase.h>
#include <string_view>
#include <utility>

namespace lorvane::shell::win32 {

template <typename Handle, typename Deleter>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Handle{}; }

    // Frees what is held and lends the empty place to a call that fills it through an
    // out-parameter (RegOpenKeyExW, SHGetKnownFolderPath); what it puts there is owned.
    Handle* out() noexcept {
        reset();
        return &handle_;
    }
    // Hands the handle to the caller, who frees it from now on.
    [[nodiscard]] Handle release() noexcept { return std::exchange(handle_, Handle{}); }
    // Frees what is held and takes `handle`.
    void reset(Handle handle = Handle{}) noexcept {
        const Handle old = std::exchange(handle_, handle);
        if (old != Handle{}) Deleter{}(old);
    }

private:
    Handle handle_{};
};

struct IconDeleter {
    void operator()(HICON icon) const noexcept { DestroyIcon(icon); }
};
struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const noexcept { DeleteObject(object); }
};
struct RegistryKeyDeleter {
    void operator()(HKEY key) const noexcept { RegCloseKey(key); }
};
struct MenuDeleter {
    void operator()(HMENU menu) const noexcept { DestroyMenu(menu); }
};
struct CoTaskMemDeleter {
    void operator()(void* memory) const noexcept { CoTaskMemFree(memory); }
};
struct KernelHandleDeleter {
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
struct HookDeleter {
    void operator()(HHOOK hook) const noexcept { UnhookWindowsHookEx(hook); }
};

using UniqueIcon = UniqueHandle<HICON, IconDeleter>;
using UniqueBitmap = UniqueHandle<HBITMAP, GdiObjectDeleter>;
using UniqueRegistryKey = UniqueHandle<HKEY, RegistryKeyDeleter>;
using UniqueMenu = UniqueHandle<HMENU, MenuDeleter>;
// A text a COM method or the shell allocated for the caller.
using CoTaskText = UniqueHandle<PWSTR, CoTaskMemDeleter>;
// An event, a process, a thread: what CloseHandle closes (never INVALID_HANDLE_VALUE).
using UniqueKernelHandle = UniqueHandle<HANDLE, KernelHandleDeleter>;
using UniqueHook = UniqueHandle<HHOOK, HookDeleter>;

// The text held, empty when there is none.
inline std::wstring_view text_of(const CoTaskText& text) {
    return text ? std::wstring_view(text.get()) : std::wstring_view();
}

}  // namespace lorvane::shell::win32
