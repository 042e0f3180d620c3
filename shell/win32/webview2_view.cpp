#include "webview2_view.hpp"

#include <WebView2.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <shlobj.h>
#include <shlwapi.h>
#include <span>
#include <string>
#include <utility>
#include <vector>
#include <wrl/client.h>

#include "bridge_script.hpp"
#include "composition_root.hpp"
#include "executable_path.hpp"
#include "lorvane/shell/asset_server.hpp"
#include "lorvane/shell/page_address.hpp"
#include "lorvane/shell/reload_pacing.hpp"
#include "mouse_input.hpp"
#include "unique_handle.hpp"
#include "wide_text.hpp"

namespace lorvane::shell::win32 {
namespace {

using Microsoft::WRL::ComPtr;

// Notices go to stderr through stdio: an iostream here would link the whole locale machinery.
void print_notice(std::string_view line) { std::fwrite(line.data(), 1, line.size(), stderr); }

constexpr wchar_t loader_file[] = L"WebView2Loader.dll";
using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                   ICoreWebView2EnvironmentOptions* options,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

std::string hresult_text(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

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
    CoTaskText base;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, base.out()))) {
        return make_error("cannot find the local application-data folder");
    }
    const std::wstring folder(text_of(base));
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

// Our page, and what else the page may fetch: the core's request wall, asked in UTF-8.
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

// What a failed web-view process asks of us.
enum class Recovery { None, Reload, Recreate };

struct ProcessFailure {
    Recovery recovery;
    const char* what;
};

ProcessFailure describe_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
        // The web view is closed for good; only a new one brings the page back.
        return {Recovery::Recreate, "the web view's browser process ended"};
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
        return {Recovery::Reload, "the page's process ended"};
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
        return {Recovery::Reload, "the page's process stopped answering"};
    default:
        // Frames, utilities and the GPU process are started again by the runtime itself.
        return {Recovery::None, "a helper process of the web view ended"};
    }
}

// Thread messages of the view, posted to its window.
constexpr UINT answer_message = WM_APP + 0x57;  // an answer for the page, from another thread
constexpr UINT_PTR recovery_timer = 0x5703;     // the paced reload or rebuild

// An answer on its way to the loop thread: the text, and the web view it was asked in.
struct PendingAnswer {
    unsigned generation;
    std::wstring text;
};

class WebView2View : public PageView {
public:
    WebView2View(HWND window, const AppContext& context, PageChannel& channel, CreateEnvironment create_environment)
        : window_(window),
          loop_thread_(GetCurrentThreadId()),
          context_(context),
          channel_(channel),
          create_environment_(create_environment) {}
    ~WebView2View() override {
        KillTimer(window_, recovery_timer);
        if (controller_) controller_->Close();
    }

    // Makes the first web view, running the loop until its page is on the way.
    Result<void> build();

    void fit(SIZE client) override {
        client_ = client;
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
    void set_visible(bool visible) override {
        visible_ = visible;
        if (controller_) controller_->put_IsVisible(visible ? TRUE : FALSE);
    }
    void window_moved() override {
        if (controller_) controller_->NotifyParentWindowPositionChanged();
    }
    std::optional<LRESULT> take_window_message(UINT message, WPARAM wparam, LPARAM lparam) override;
    void on_page_focused(std::function<void()> gained) override { page_focused_ = std::move(gained); }

private:
    using Finished = std::function<void(Result<void>)>;

    // Environment, composition controller, settings and handlers, script, page: each step
    // starts the next from its completion, and `finished` hears how it ended.
    void start(Finished finished);
    void make_controller(Finished finished);
    Result<void> configure();
    void add_script_then_navigate(Finished finished);
    bool current(unsigned generation) const { return generation == generation_; }

    void on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
    void recover();
    void post_answer(unsigned generation, std::wstring text);
    bool forward_mouse(UINT message, WPARAM wparam, LPARAM lparam);

    HRESULT answer_request(ICoreWebView2WebResourceRequestedEventArgs* args);
    HRESULT take_message(ICoreWebView2WebMessageReceivedEventArgs* args);

    HWND window_;
    DWORD loop_thread_;
    const AppContext& context_;
    PageChannel& channel_;
    CreateEnvironment create_environment_;
    std::wstring user_data_folder_;
    std::optional<CompositionRoot> composition_;
    // Each web view made in this window has its own generation; completions and answers of
    // an earlier one are dropped.
    unsigned generation_ = 0;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2CompositionController> composition_controller_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> web_view_;

    // What the window last told the view, applied again to a new web view.
    SIZE client_{0, 0};
    bool visible_ = false;
    HCURSOR cursor_ = nullptr;
    bool tracking_leave_ = false;
    std::function<void()> page_focused_;

    ReloadPacing pacing_;
    Recovery pending_ = Recovery::None;  // the recovery the timer will run

    // Answers reach the view through this, so that one given after the view is gone finds
    // nothing instead of a dangling pointer.
    std::shared_ptr<WebView2View*> self_ = std::make_shared<WebView2View*>(this);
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

Result<void> WebView2View::build() {
    auto folder = user_data_folder(context_.identity.identifier);
    if (!folder) return folder.error();
    user_data_folder_ = std::move(folder).value();

    bool done = false;
    Result<void> outcome;
    start([&](Result<void> result) {
        outcome = std::move(result);
        done = true;
    });
    pump_until(done);
    if (!done) return make_error("the loop ended before the web view was made");
    return outcome;
}

void WebView2View::start(Finished finished) {
    const unsigned generation = ++generation_;
    auto environment_made =
        callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
            [this, generation, finished](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
                if (!current(generation)) return S_OK;
                if (FAILED(result) || environment == nullptr) {
                    finished(make_error("the web view cannot be created (" +
                                        hresult_text(FAILED(result) ? result : E_FAIL) + ")"));
                    return S_OK;
                }
                environment_ = environment;
                make_controller(finished);
                return S_OK;
            });
    const HRESULT started = create_environment_(nullptr, user_data_folder_.c_str(), nullptr, environment_made.Get());
    if (started == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return finished(make_error("the WebView2 runtime is not installed"));
    }
    if (FAILED(started)) finished(make_error("the WebView2 runtime cannot start (" + hresult_text(started) + ")"));
}

void WebView2View::make_controller(Finished finished) {
    // The view renders into the window's composition tree, not into a child window: only
    // there does the page's transparency reach the desktop.
    if (!composition_) {
        auto root = CompositionRoot::create(window_);
        if (!root) return finished(root.error());
        composition_.emplace(std::move(root).value());
    }
    ComPtr<ICoreWebView2Environment3> environment3;
    if (FAILED(environment_->QueryInterface(IID_ICoreWebView2Environment3, as_out(environment3)))) {
        return finished(make_error("the WebView2 runtime is too old to compose its view into a window"));
    }
    const unsigned generation = generation_;
    auto controller_made = callback<ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler, HRESULT,
                                    ICoreWebView2CompositionController*>(
        IID_ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler,
        [this, generation, finished](HRESULT made, ICoreWebView2CompositionController* controller) -> HRESULT {
            if (!current(generation)) return S_OK;
            if (FAILED(made) || controller == nullptr) {
                finished(
                    make_error("the web view cannot be created (" + hresult_text(FAILED(made) ? made : E_FAIL) + ")"));
                return S_OK;
            }
            composition_controller_ = controller;
            if (FAILED(controller->QueryInterface(IID_ICoreWebView2Controller, as_out(controller_))) ||
                FAILED(controller_->get_CoreWebView2(&web_view_))) {
                finished(make_error("the web view has no content"));
                return S_OK;
            }
            if (auto configured = configure(); !configured) {
                finished(configured);
                return S_OK;
            }
            add_script_then_navigate(finished);
            return S_OK;
        });
    const HRESULT started = environment3->CreateCoreWebView2CompositionController(window_, controller_made.Get());
    if (FAILED(started)) finished(make_error("the web view cannot be created (" + hresult_text(started) + ")"));
}

Result<void> WebView2View::configure() {
    if (FAILED(composition_controller_->put_RootVisualTarget(composition_->visual())) ||
        FAILED(composition_->commit())) {
        return make_error("cannot put the web view into the window's composition");
    }
    // The window is hidden (or minimised) until summoned: the view is told so before it
    // loads anything, and told each change after.
    controller_->put_IsVisible(visible_ ? TRUE : FALSE);
    if (client_.cx > 0 && client_.cy > 0) controller_->put_Bounds(RECT{0, 0, client_.cx, client_.cy});

    // Transparent where the page draws nothing; the window has no surface of its own.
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
    // The pointer's shape over the page is the page's; the window shows it.
    composition_controller_->add_CursorChanged(
        callback<ICoreWebView2CursorChangedEventHandler, ICoreWebView2CompositionController*, IUnknown*>(
            IID_ICoreWebView2CursorChangedEventHandler,
            [this](ICoreWebView2CompositionController* sender, IUnknown*) -> HRESULT {
                HCURSOR cursor = nullptr;
                if (SUCCEEDED(sender->get_Cursor(&cursor)) && cursor != nullptr) cursor_ = cursor;
                POINT at{};
                if (GetCursorPos(&at) && WindowFromPoint(at) == window_) SetCursor(cursor_);
                return S_OK;
            })
            .Get(),
        &token);

    controller_->add_GotFocus(callback<ICoreWebView2FocusChangedEventHandler, ICoreWebView2Controller*, IUnknown*>(
                                  IID_ICoreWebView2FocusChangedEventHandler,
                                  [this](ICoreWebView2Controller*, IUnknown*) -> HRESULT {
                                      if (page_focused_) page_focused_();
                                      return S_OK;
                                  })
                                  .Get(),
                              &token);

    web_view_->add_ProcessFailed(
        callback<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>(
            IID_ICoreWebView2ProcessFailedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
                on_process_failed(args);
                return S_OK;
            })
            .Get(),
        &token);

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
                CoTaskText uri;
                if (FAILED(args->get_Uri(uri.out())) || !is_page_address(text_of(uri))) args->put_Cancel(TRUE);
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
    return {};
}

void WebView2View::add_script_then_navigate(Finished finished) {
    auto script = to_wide(bridge_script_source);
    if (!script) return finished(script.error());
    auto page = to_wide(context_.window.page);
    if (!page) return finished(page.error());
    // The script must be in place before the first document is made, or that document has no
    // bridge: the page is loaded only once the web view confirms it has the script.
    const unsigned generation = generation_;
    auto added = callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
        [this, generation, finished, home = std::wstring(page_origin) + L"/" + *page](HRESULT result,
                                                                                      LPCWSTR) -> HRESULT {
            if (!current(generation)) return S_OK;
            if (FAILED(result)) {
                finished(make_error("cannot put the bridge script into the page (" + hresult_text(result) + ")"));
            } else if (const HRESULT navigated = web_view_->Navigate(home.c_str()); FAILED(navigated)) {
                finished(make_error("cannot load the page (" + hresult_text(navigated) + ")"));
            } else {
                finished({});
            }
            return S_OK;
        });
    const HRESULT started = web_view_->AddScriptToExecuteOnDocumentCreated(script->c_str(), added.Get());
    if (FAILED(started))
        finished(make_error("cannot put the bridge script into the page (" + hresult_text(started) + ")"));
}

void WebView2View::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
    args->get_ProcessFailedKind(&kind);
    const ProcessFailure failure = describe_failure(kind);
    if (failure.recovery == Recovery::None) {
        print_notice(std::string(failure.what) + "; the web view starts it again\n");
        return;
    }
    // One recovery at a time, and a rebuild outranks a reload.
    if (pending_ == Recovery::Recreate || pending_ == failure.recovery) return;
    const bool first = pending_ == Recovery::None;
    pending_ = failure.recovery;
    const auto wait = first ? pacing_.next_wait(ReloadPacing::Clock::now()) : std::chrono::milliseconds{0};
    print_notice(std::string(failure.what) +
                 (pending_ == Recovery::Recreate ? "; making the web view again in " : "; loading the page again in ") +
                 std::to_string(wait.count()) + " ms\n");
    // Never from inside the web view's own event: the timer runs the recovery from the loop.
    SetTimer(window_, recovery_timer, static_cast<UINT>(wait.count()), nullptr);
}

void WebView2View::recover() {
    KillTimer(window_, recovery_timer);
    const Recovery recovery = std::exchange(pending_, Recovery::None);
    if (recovery == Recovery::Reload && web_view_) {
        if (const HRESULT reloaded = web_view_->Reload(); FAILED(reloaded)) {
            print_notice("the page cannot be loaded again (" + hresult_text(reloaded) + ")\n");
        }
        return;
    }
    if (recovery != Recovery::Recreate) return;
    // The old web view is closed for good: a new environment and a new view in this window,
    // with the window's visibility and size, and the page loaded as at start.
    if (controller_) controller_->Close();
    web_view_.Reset();
    controller_.Reset();
    composition_controller_.Reset();
    environment_.Reset();
    cursor_ = nullptr;
    start([this](Result<void> made) {
        if (made) {
            print_notice("the web view is back\n");
            return;
        }
        print_notice("the web view cannot be made again: " + made.error().message + "\n");
        pending_ = Recovery::Recreate;
        const auto wait = pacing_.next_wait(ReloadPacing::Clock::now());
        print_notice("trying again in " + std::to_string(wait.count()) + " ms\n");
        SetTimer(window_, recovery_timer, static_cast<UINT>(wait.count()), nullptr);
    });
}

std::optional<LRESULT> WebView2View::take_window_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_TIMER:
        if (wparam != recovery_timer) return std::nullopt;
        recover();
        return 0;
    case answer_message: {
        std::unique_ptr<PendingAnswer> answer(reinterpret_cast<PendingAnswer*>(lparam));
        post_answer(answer->generation, std::move(answer->text));
        return 0;
    }
    case WM_SETCURSOR:
        if (LOWORD(lparam) != HTCLIENT || cursor_ == nullptr) return std::nullopt;
        SetCursor(cursor_);
        return TRUE;
    default:
        if (forward_mouse(message, wparam, lparam)) return 0;
        return std::nullopt;
    }
}

bool WebView2View::forward_mouse(UINT message, WPARAM wparam, LPARAM lparam) {
    const auto input = mouse_input(window_, message, wparam, lparam);
    if (!input) return false;
    if (!composition_controller_) return true;  // no view yet (or between two): nothing to tell
    switch (message) {
    case WM_MOUSEMOVE:
        // The view hears when the pointer leaves, to end its hover states.
        if (!tracking_leave_) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
            tracking_leave_ = TrackMouseEvent(&track) != FALSE;
        }
        break;
    case WM_MOUSELEAVE:
        tracking_leave_ = false;
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
        // A drag that leaves the window still belongs to the page until the button is up.
        SetCapture(window_);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
        if ((input->keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2)) == 0 &&
            GetCapture() == window_)
            ReleaseCapture();
        break;
    default:
        break;
    }
    // The view's event kinds are the window messages' own numbers.
    composition_controller_->SendMouseInput(static_cast<COREWEBVIEW2_MOUSE_EVENT_KIND>(input->kind),
                                            static_cast<COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS>(input->keys),
                                            input->data, input->point);
    return true;
}

HRESULT WebView2View::answer_request(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    CoTaskText uri;
    if (FAILED(args->get_Request(&request)) || FAILED(request->get_Uri(uri.out()))) return S_OK;
    const std::wstring_view address = text_of(uri);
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
    CoTaskText source;
    if (FAILED(args->get_Source(source.out())) || !is_page_address(text_of(source))) return S_OK;
    CoTaskText message;
    if (FAILED(args->TryGetWebMessageAsString(message.out()))) return S_OK;
    auto text = to_utf8(text_of(message));
    if (!text) return S_OK;
    // "<tag>\n<message>": the answer goes back under the same tag.
    const std::size_t newline = text->find('\n');
    if (newline == std::string::npos) return S_OK;
    // The answer holds no web-view object: it may be made, copied and dropped on any thread,
    // and it reaches the web view only from the loop thread.
    channel_.receive(std::string_view(*text).substr(newline + 1),
                     [view = std::weak_ptr<WebView2View*>(self_), window = window_, loop_thread = loop_thread_,
                      generation = generation_, tag = text->substr(0, newline)](std::string answer) {
                         auto wide = to_wide(tag + "\n" + answer);
                         if (!wide) return;
                         if (GetCurrentThreadId() == loop_thread) {
                             if (auto self = view.lock()) (*self)->post_answer(generation, std::move(*wide));
                             return;
                         }
                         auto pending = std::make_unique<PendingAnswer>(PendingAnswer{generation, std::move(*wide)});
                         if (PostMessageW(window, answer_message, 0, reinterpret_cast<LPARAM>(pending.get())))
                             pending.release();
                     });
    return S_OK;
}

void WebView2View::post_answer(unsigned generation, std::wstring text) {
    // An answer to a web view that is gone has no page left to read it.
    if (current(generation) && web_view_) web_view_->PostWebMessageAsString(text.c_str());
}

}  // namespace

PageViewKind webview2_view_kind() {
    // No redirection bitmap: the window shows only its composition tree, where the web view
    // renders, so what the page leaves transparent shows the desktop. The whole window still
    // takes the pointer, as a window with an alpha channel does on a composited X11 desktop:
    // clicks on the clear part reach the page.
    return {.extended_style = WS_EX_NOREDIRECTIONBITMAP,
            .create = [](HWND window, const AppContext& context,
                         PageChannel& channel) -> Result<std::unique_ptr<PageView>> {
                if (context.assets == nullptr) return make_error("there is no page to show");
                auto create_environment = load_loader();
                if (!create_environment) return create_environment.error();
                auto view = std::make_unique<WebView2View>(window, context, channel, *create_environment);
                if (auto built = view->build(); !built) return built.error();
                return std::unique_ptr<PageView>(std::move(view));
            }};
}

}  // namespace lorvane::shell::win32
