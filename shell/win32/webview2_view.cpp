#include "webview2_view.hpp"

#include <WebView2.h>
#include <dwmapi.h>
#include <cstdio>
#include <functional>
#include <shlobj.h>
#include <shlwapi.h>
#include <span>
#include <string>
#include <vector>
#include <wrl/client.h>

#include "bridge_script.hpp"
#include "executable_path.hpp"
#include "lorvane/shell/asset_server.hpp"
#include "lorvane/shell/page_address.hpp"
#include "wide_text.hpp"

namespace lorvane::shell::win32 {
namespace {

using Microsoft::WRL::ComPtr;

// Notices go to stderr through stdio: an iostream here would link the whole locale machinery.
void print_notice(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
}

constexpr wchar_t loader_file[] = L"WebView2Loader.dll";
using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                   ICoreWebView2EnvironmentOptions* options,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

std::string hresult_text(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

// A text the web view allocated for us, freed with the COM allocator.
class CoText {
public:
    CoText() = default;
    CoText(const CoText&) = delete;
    CoText& operator=(const CoText&) = delete;
    ~CoText() { CoTaskMemFree(text_); }
    LPWSTR* out() { return &text_; }
    std::wstring_view view() const { return text_ != nullptr ? std::wstring_view(text_) : std::wstring_view(); }

private:
    LPWSTR text_ = nullptr;
};

// One of the web view's handler interfaces (each has a single Invoke), made from a function.
template <typename Interface, typename... Args>
class Callback final : public Interface {
public:
    Callback(const IID& iid, std::function<HRESULT(Args...)> body) : iid_(iid), body_(std::move(body)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (riid == IID_IUnknown || riid == iid_) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return body_(args...); }

private:
    ~Callback() = default;
    const IID& iid_;
    std::function<HRESULT(Args...)> body_;
    LONG references_ = 1;
};

template <typename Interface, typename... Args, typename Body>
ComPtr<Interface> callback(const IID& iid, Body body) {
    ComPtr<Interface> handler;
    handler.Attach(new Callback<Interface, Args...>(iid, std::function<HRESULT(Args...)>(std::move(body))));
    return handler;
}

// The folder of this executable, with a trailing backslash.
Result<std::wstring> executable_folder() {
    auto path = executable_path();
    if (!path) return path.error();
    return path->substr(0, path->find_last_of(L'\\') + 1);
}

// The loader comes from beside the executable, by its full path: never from the search
// path, where another folder could offer a library of the same name.
Result<CreateEnvironment> load_loader() {
    auto folder = executable_folder();
    if (!folder) return folder.error();
    const std::wstring path = *folder + loader_file;
    HMODULE loader = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (loader == nullptr) {
        return make_error("cannot load WebView2Loader.dll beside the executable (error " +
                          std::to_string(GetLastError()) + ")");
    }
    auto create = reinterpret_cast<CreateEnvironment>(
        reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
    if (create == nullptr) return make_error("WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions");
    return create;
}

// The web view's profile: "<identifier>" in the user's local application-data folder.
Result<std::wstring> user_data_folder(std::string_view identifier) {
    PWSTR base = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base))) {
        CoTaskMemFree(base);
        return make_error("cannot find the local application-data folder");
    }
    std::wstring folder(base);
    CoTaskMemFree(base);
    auto name = to_wide(identifier);
    if (!name) return name.error();
    return folder + L"\\" + *name;
}

// The out-parameter QueryInterface fills. (ComPtr::As needs __uuidof, which the SDK's
// interfaces do not declare for mingw-w64.)
template <typename Interface>
void** as_out(ComPtr<Interface>& pointer) {
    return reinterpret_cast<void**>(pointer.ReleaseAndGetAddressOf());
}

// Our page, and what else the page may fetch: the core's request wall, on the address in UTF-8.
bool is_page_address(std::wstring_view uri) {
    auto text = to_utf8(uri);
    auto origin = to_utf8(page_origin);
    return text && origin && shell::is_page_address(*text, *origin);
}

bool wall_admits(std::wstring_view uri, std::span<const std::string_view> origins) {
    auto text = to_utf8(uri);
    auto origin = to_utf8(page_origin);
    return text && origin && shell::wall_admits(*text, *origin, origins);
}

// A response made of `bytes`, which the stream copies.
ComPtr<IStream> memory_stream(std::span<const std::uint8_t> bytes) {
    ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
    return stream;
}

class WebView2View : public PageView {
public:
    WebView2View(HWND window, const AppContext& context, PageChannel& channel)
        : window_(window), context_(context), channel_(channel) {}

    Result<void> build(CreateEnvironment create_environment);

    void fit(SIZE client) override {
        if (controller_) controller_->put_Bounds(RECT{0, 0, client.cx, client.cy});
    }
    void focus() override {
        if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
    void deliver(std::string_view message) override {
        // Events share the message channel with the answers, under the tag "event".
        auto text = to_wide("event\n" + std::string(message));
        if (web_view_ && text) web_view_->PostWebMessageAsString(text->c_str());
    }

private:
    Result<void> configure();
    HRESULT answer_request(ICoreWebView2WebResourceRequestedEventArgs* args);
    HRESULT take_message(ICoreWebView2WebMessageReceivedEventArgs* args);

    HWND window_;
    const AppContext& context_;
    PageChannel& channel_;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> web_view_;
};

// Waits, handling the loop's messages, until `done` holds: the web view is made
// asynchronously, and the application is not built until it is there.
void pump_until(const bool& done) {
    MSG message;
    while (!done && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

Result<void> WebView2View::build(CreateEnvironment create_environment) {
    auto folder = user_data_folder(context_.identity.identifier);
    if (!folder) return folder.error();

    bool done = false;
    HRESULT outcome = S_OK;
    auto environment_made =
        callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
            [&](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
                if (FAILED(result) || environment == nullptr) {
                    outcome = FAILED(result) ? result : E_FAIL;
                    done = true;
                    return S_OK;
                }
                environment_ = environment;
                auto controller_made = callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                                ICoreWebView2Controller*>(
                    IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                    [&](HRESULT made, ICoreWebView2Controller* controller) -> HRESULT {
                        outcome = FAILED(made) ? made : (controller == nullptr ? E_FAIL : S_OK);
                        if (SUCCEEDED(outcome)) controller_ = controller;
                        done = true;
                        return S_OK;
                    });
                const HRESULT started = environment->CreateCoreWebView2Controller(window_, controller_made.Get());
                if (FAILED(started)) {
                    outcome = started;
                    done = true;
                }
                return S_OK;
            });
    const HRESULT started = create_environment(nullptr, folder->c_str(), nullptr, environment_made.Get());
    if (started == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return make_error("the WebView2 runtime is not installed");
    }
    if (FAILED(started)) return make_error("the WebView2 runtime cannot start (" + hresult_text(started) + ")");
    pump_until(done);
    if (!done) return make_error("the loop ended before the web view was made");
    if (FAILED(outcome)) return make_error("the web view cannot be created (" + hresult_text(outcome) + ")");
    if (FAILED(controller_->get_CoreWebView2(&web_view_))) return make_error("the web view has no content");
    return configure();
}

Result<void> WebView2View::configure() {
    // Transparent where the page draws nothing; the window behind it is transparent too.
    ComPtr<ICoreWebView2Controller2> controller2;
    if (SUCCEEDED(controller_->QueryInterface(IID_ICoreWebView2Controller2, as_out(controller2))))
        controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0});

    // Nothing of the browser around the page: no dialogs, menus, tools, status bar, zoom or
    // browser keys.
    ComPtr<ICoreWebView2Settings> settings;
    if (FAILED(web_view_->get_Settings(&settings))) return make_error("the web view has no settings");
    settings->put_AreDefaultScriptDialogsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_IsBuiltInErrorPageEnabled(FALSE);
    ComPtr<ICoreWebView2Settings3> settings3;
    if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings3, as_out(settings3))))
        settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);

    EventRegistrationToken token{};
    // Every request passes through here: our page is answered from memory, the listed
    // origins go on, and everything else is refused.
    web_view_->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    web_view_->add_WebResourceRequested(
        callback<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                 ICoreWebView2WebResourceRequestedEventArgs*>(
            IID_ICoreWebView2WebResourceRequestedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) { return answer_request(args); })
            .Get(),
        &token);

    // The page goes nowhere but our own origin and opens no windows.
    web_view_->add_NavigationStarting(
        callback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                 ICoreWebView2NavigationStartingEventArgs*>(
            IID_ICoreWebView2NavigationStartingEventHandler,
            [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                CoText uri;
                if (FAILED(args->get_Uri(uri.out())) || !is_page_address(uri.view())) args->put_Cancel(TRUE);
                return S_OK;
            })
            .Get(),
        &token);
    web_view_->add_NewWindowRequested(
        callback<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                 ICoreWebView2NewWindowRequestedEventArgs*>(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
                args->put_Handled(TRUE);  // handled, and nothing opens
                return S_OK;
            })
            .Get(),
        &token);

    // A new document: the shell forgets the old page's hot keys and token.
    web_view_->add_ContentLoading(
        callback<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>(
            IID_ICoreWebView2ContentLoadingEventHandler,
            [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
                channel_.page_changed();
                return S_OK;
            })
            .Get(),
        &token);

    web_view_->add_WebMessageReceived(
        callback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                 ICoreWebView2WebMessageReceivedEventArgs*>(
            IID_ICoreWebView2WebMessageReceivedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) { return take_message(args); })
            .Get(),
        &token);

    auto script = to_wide(bridge_script_source);
    if (!script) return script.error();
    if (FAILED(web_view_->AddScriptToExecuteOnDocumentCreated(script->c_str(), nullptr))) {
        return make_error("cannot put the bridge script into the page");
    }

    auto page = to_wide(context_.window.page);
    if (!page) return page.error();
    const std::wstring home = std::wstring(page_origin) + L"/" + *page;
    if (FAILED(web_view_->Navigate(home.c_str()))) return make_error("cannot load the page");
    RECT client{};
    GetClientRect(window_, &client);
    fit(SIZE{client.right, client.bottom});
    return {};
}

HRESULT WebView2View::answer_request(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    CoText uri;
    if (FAILED(args->get_Request(&request)) || FAILED(request->get_Uri(uri.out()))) return S_OK;
    const std::wstring_view address = uri.view();
    ComPtr<IStream> body;
    int status = 403;
    const wchar_t* reason = L"Forbidden";
    std::wstring headers;
    if (is_page_address(address)) {
        auto path = to_utf8(address.substr(page_origin.size()));
        auto served = path ? serve_asset(*context_.assets, *path, print_notice) : Result<ServedAsset>(path.error());
        if (served) {
            status = 200;
            reason = L"OK";
            body = memory_stream(served->bytes);
            // Module scripts and stylesheets are fetched in CORS mode even from their own origin.
            headers = L"Content-Type: " + to_wide(served->content_type).value() + L"\r\nAccess-Control-Allow-Origin: " +
                      std::wstring(page_origin);
        } else {
            status = 404;
            reason = L"Not Found";
        }
    } else if (wall_admits(address, context_.remote_origins)) {
        return S_OK;  // on to the network
    }
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment_->CreateWebResourceResponse(body.Get(), status, reason, headers.c_str(), &response))) {
        args->put_Response(response.Get());
    }
    return S_OK;
}

HRESULT WebView2View::take_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
    // Only our page's top document reaches the shell; the token does the rest.
    CoText source;
    if (FAILED(args->get_Source(source.out())) || !is_page_address(source.view())) return S_OK;
    CoText message;
    if (FAILED(args->TryGetWebMessageAsString(message.out()))) return S_OK;
    auto text = to_utf8(message.view());
    if (!text) return S_OK;
    // "<tag>\n<message>": the answer goes back under the same tag.
    const std::size_t newline = text->find('\n');
    if (newline == std::string::npos) return S_OK;
    const std::string tag = text->substr(0, newline);
    ComPtr<ICoreWebView2> web_view = web_view_;
    channel_.receive(std::string_view(*text).substr(newline + 1), [web_view, tag](std::string answer) {
        auto wide = to_wide(tag + "\n" + answer);
        if (wide) web_view->PostWebMessageAsString(wide->c_str());
    });
    return S_OK;
}

}  // namespace

PageViewKind webview2_view_kind() {
    return {.extended_style = 0,
            .create = [](HWND window, const AppContext& context,
                         PageChannel& channel) -> Result<std::unique_ptr<PageView>> {
                if (context.assets == nullptr) return make_error("there is no page to show");
                auto create_environment = load_loader();
                if (!create_environment) return create_environment.error();
                // The window is a sheet of glass for the desktop compositor: where neither the
                // window nor the web view paints, the desktop shows through.
                const MARGINS glass{-1, -1, -1, -1};
                DwmExtendFrameIntoClientArea(window, &glass);
                auto view = std::make_unique<WebView2View>(window, context, channel);
                if (auto built = view->build(*create_environment); !built) return built.error();
                return std::unique_ptr<PageView>(std::move(view));
            }};
}

}  // namespace lorvane::shell::win32
