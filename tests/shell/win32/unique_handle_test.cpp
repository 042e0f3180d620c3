// The owner of Win32 handles: every handle it is given is freed exactly once, at the moment
// its owner lets go of it; and each kind's deleter really frees that kind, as the system sees.
#include "unique_handle.hpp"

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lorvane::shell::win32 {
namespace {

// A handle kind of our own whose frees are written down, so a leak shows as a handle missing
// from the log and a double free as one that is there twice.
struct Token {};
std::vector<Token*> freed;
struct LoggingDeleter {
    void operator()(Token* token) const noexcept { freed.push_back(token); }
};
using Owner = UniqueHandle<Token*, LoggingDeleter>;

Token a_token;
Token b_token;
Token* const a = &a_token;
Token* const b = &b_token;

struct Case {
    std::string name;
    // Runs with the log empty; `during` is the log where the test looks before the end.
    std::function<void(std::vector<Token*>& during)> run;
    std::vector<Token*> during;  // freed while the owners were still in scope
    std::vector<Token*> after;   // freed once all of them went
};

TEST(UniqueHandle_Ownership, EachHandleIsFreedOnceWhenItsLastOwnerLetsGo) {
    const std::vector<Case> cases{
        {"an owner going frees its handle",
         [](auto& during) {
             Owner owner(a), none;
             during = freed;
         },
         {},
         {a}},
        {"an empty owner frees nothing",
         [](auto& during) {
             Owner owner;
             during = freed;
         },
         {},
         {}},
        {"a moved handle is freed by the new owner only",
         [](auto& during) {
             Owner first(a);
             Owner second(std::move(first));
             EXPECT_FALSE(first);
             EXPECT_EQ(second.get(), a);
             during = freed;
         },
         {},
         {a}},
        {"moving onto an owner frees what it held at once",
         [](auto& during) {
             Owner first(a);
             Owner second(b);
             second = std::move(first);
             EXPECT_EQ(second.get(), a);
             during = freed;
         },
         {b},
         {b, a}},
        {"moving an owner onto itself keeps its handle",
         [](auto& during) {
             Owner owner(a);
             Owner& same = owner;
             owner = std::move(same);
             EXPECT_EQ(owner.get(), a);
             during = freed;
         },
         {},
         {a}},
        {"reset frees the old handle and owns the new one",
         [](auto& during) {
             Owner owner(a);
             owner.reset(b);
             during = freed;
         },
         {a},
         {a, b}},
        {"a released handle is the caller's to free",
         [](auto& during) {
             Owner owner(a);
             EXPECT_EQ(owner.release(), a);
             EXPECT_FALSE(owner);
             during = freed;
         },
         {},
         {}},
        {"lending the place to an out-parameter frees what it held first",
         [](auto& during) {
             Owner owner(a);
             *owner.out() = b;
             during = freed;
         },
         {a},
         {a, b}},
    };
    for (const Case& c : cases) {
        freed.clear();
        std::vector<Token*> during;
        c.run(during);
        EXPECT_EQ(during, c.during) << c.name;
        EXPECT_EQ(freed, c.after) << c.name;
    }
}

// Each kind as the system keeps it: alive while owned, also after a move, gone once its owner
// went. `alive` asks the system without freeing anything.
template <typename Handle, typename Deleter>
void expect_freed_with_owner(Handle handle, bool (*alive)(Handle), const char* kind) {
    ASSERT_NE(handle, Handle{}) << kind << " could not be made (error " << GetLastError() << ")";
    {
        UniqueHandle<Handle, Deleter> owner(handle);
        ASSERT_TRUE(alive(handle)) << kind;
        UniqueHandle<Handle, Deleter> moved(std::move(owner));
        EXPECT_TRUE(alive(handle)) << kind << " freed by a move";
    }
    EXPECT_FALSE(alive(handle)) << kind << " outlived its owner";
}

HICON make_test_icon() {
    const BYTE and_mask[4 * 4 / 8 * 4]{};
    const BYTE xor_mask[4 * 4 / 8 * 4]{};
    return CreateIcon(GetModuleHandleW(nullptr), 4, 4, 1, 1, and_mask, xor_mask);
}

HKEY open_test_key() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

LRESULT CALLBACK pass_on(int code, WPARAM wparam, LPARAM lparam) {
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Sees every block the COM allocator frees while it is registered.
class FreeSpy final : public IMallocSpy {
public:
    std::vector<void*> freed;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid != IID_IUnknown && riid != IID_IMallocSpy) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        return S_OK;
    }
    // Lives on the test's stack, beyond its registration.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
    void* STDMETHODCALLTYPE PostAlloc(void* actual) override { return actual; }
    void* STDMETHODCALLTYPE PreFree(void* request, BOOL) override {
        freed.push_back(request);
        return request;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* request, SIZE_T size, void** new_request, BOOL) override {
        *new_request = request;
        return size;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* actual, BOOL) override { return actual; }
    void* STDMETHODCALLTYPE PreGetSize(void* request, BOOL) override { return request; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T size, BOOL) override { return size; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* request, BOOL) override { return request; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}
};

TEST(UniqueHandle_Kinds, EachDeleterFreesItsKind) {
    expect_freed_with_owner<HICON, IconDeleter>(
        make_test_icon(),
        [](HICON icon) {
            ICONINFO info{};
            if (!GetIconInfo(icon, &info)) return false;
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
            return true;
        },
        "icon");
    expect_freed_with_owner<HBITMAP, GdiObjectDeleter>(
        CreateBitmap(4, 4, 1, 32, nullptr), [](HBITMAP bitmap) { return GetObjectType(bitmap) == OBJ_BITMAP; },
        "bitmap");
    expect_freed_with_owner<HMENU, MenuDeleter>(
        CreatePopupMenu(), [](HMENU menu) { return IsMenu(menu) != FALSE; }, "menu");
    expect_freed_with_owner<HKEY, RegistryKeyDeleter>(
        open_test_key(),
        [](HKEY key) {
            DWORD values = 0;
            return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                                    nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        },
        "registry key");
    expect_freed_with_owner<HANDLE, KernelHandleDeleter>(
        CreateEventW(nullptr, TRUE, FALSE, nullptr),
        [](HANDLE event) {
            DWORD flags = 0;
            return GetHandleInformation(event, &flags) != FALSE;
        },
        "event");

    // A hook: once its owner went, removing it again finds nothing to remove.
    HHOOK hook = SetWindowsHookExW(WH_CBT, &pass_on, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    { UniqueHook owner(hook); }
    EXPECT_FALSE(UnhookWindowsHookEx(hook)) << "hook outlived its owner";
}

TEST(UniqueHandle_Kinds, CoTaskTextIsFreedOnceByTheComAllocator) {
    FreeSpy spy;
    ASSERT_EQ(CoRegisterMallocSpy(&spy), S_OK);
    auto* text = static_cast<PWSTR>(CoTaskMemAlloc(4 * sizeof(wchar_t)));
    ASSERT_NE(text, nullptr);
    std::wcscpy(text, L"abc");
    {
        CoTaskText owner(text);
        CoTaskText moved(std::move(owner));
        EXPECT_EQ(text_of(moved), L"abc");
        EXPECT_EQ(text_of(owner), L"");
        EXPECT_TRUE(spy.freed.empty());
    }
    EXPECT_EQ(spy.freed, std::vector<void*>{text});
    EXPECT_EQ(CoRevokeMallocSpy(), S_OK);
}

}  // namespace
}  // namespace lorvane::shell::win32
