// The stand-in web-view runtime: the loader's environment-creation export, and the
// environment, controllers and web view a program builds from it. The page itself runs in
// the page process (stand_in_page.mjs); this side raises the runtime's events in the program,
// from its loop, and tells the page what the program did.
//
// The test steers it through LORVANE_STAND_IN_FAULT: "no-runtime" (no runtime installed),
// "environment" or "controller" (their creation fails).

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "com_face.hpp"
#include "event_args.hpp"
#include "page_link.hpp"

namespace stand_in {
namespace {

// IDCompositionVisual, which a composition controller's root visual target must be.
constexpr IID visual_iid = {0x4d93059d, 0x097b, 0x4651, {0x9a, 0x60, 0xf0, 0xf2, 0x51, 0x16, 0xe2, 0xf3}};

// The answer of calls made on a view, controller or environment that is already dead or closed.
const HRESULT invalid_state = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// Reads the variable at each call. When it is unset the result is an empty string, which equals
// none of the fault names, so nothing is made to fail.
std::string fault_hook() {
    const char* value = std::getenv("LORVANE_STAND_IN_FAULT");
    return value != nullptr ? value : "";
}

// Writes the left and top edges, then width and height instead of the right and bottom edges: {10,
// 20, 110, 70} becomes "10,20,100x50".
std::string rect_text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

// The origin of an address ("https://host:port"), for the source of the page's messages.
bool filter_matches(const std::wstring& filter, const std::wstring& uri) {
    if (!filter.empty() && filter.back() == L'*')
        return uri.compare(0, filter.size() - 1, filter, 0, filter.size() - 1) == 0;
    return filter == uri;
}

class Environment;
class WebView;

// -- the web view ---------------------------------------------------------------------------

class WebView final : public Object {
public:
    WebView();
    static WebView* current;  // the one whose document the page process shows

    // Runs on the loop thread for a message of the page process while this view is the current
    // one. The caller holds a reference meanwhile.
    void take_page_message(const nlohmann::json& message);
    // Serves both failures: after a render failure the view can navigate again, while after a
    // browser failure die has already run and it cannot.
    void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
    // Ends the view for good without freeing it: references the program still holds stay valid,
    // but navigating, posting and adding scripts then return invalid_state.
    void die();
    bool dead() const { return dead_; }
    // The address of the face is the interface pointer, so a Face has to begin with its vtable
    // pointer as a COM object does. No reference is added for the caller.
    ICoreWebView2* as_interface() { return reinterpret_cast<ICoreWebView2*>(&face_); }

private:
    // Private, so that a view can neither be deleted from outside nor live on the stack; it ends
    // through release.
    ~WebView() override;
    void start_navigation(const std::wstring& uri, bool user_initiated);
    void answer_request(const nlohmann::json& message);

    Face face_{};
    // Held by the reference it is created with, which the destructor gives back. The program may
    // keep the settings longer through a reference of its own.
    Settings* settings_ = new Settings();
    // What get_Source reports until a first navigation is allowed. A cancelled navigation leaves
    // it as it was.
    std::wstring source_ = L"about:blank";
    std::vector<std::pair<std::wstring, std::wstring>> scripts_;  // id, source
    // Only counts up, so the id of a removed script is not given to a later one.
    int next_script_ = 0;
    // Pattern and resource context. The same pair can be present twice; removing it takes out
    // both.
    std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters_;
    // The id of the latest navigation, counted per view and shared by its starting, loading and
    // completed events.
    std::uint64_t navigation_ = 0;
    int document_ = 0;  // the page process's document, 0 while none
    // Set by die and not cleared again; a program that wants to go on needs a new controller.
    bool dead_ = false;

    Handlers<ICoreWebView2NavigationStartingEventHandler> navigation_starting_;
    Handlers<ICoreWebView2ContentLoadingEventHandler> content_loading_;
    Handlers<ICoreWebView2NavigationCompletedEventHandler> navigation_completed_;
    Handlers<ICoreWebView2WebMessageReceivedEventHandler> message_received_;
    Handlers<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested_;
    Handlers<ICoreWebView2WebResourceRequestedEventHandler> resource_requested_;
    Handlers<ICoreWebView2ProcessFailedEventHandler> process_failed_;
    Handlers<ICoreWebView2SourceChangedEventHandler> source_changed_;
    Handlers<ICoreWebView2DocumentTitleChangedEventHandler> title_changed_;
    Handlers<ICoreWebView2WindowCloseRequestedEventHandler> close_requested_;

    // The controller's input window reads document_ to address the keys it forwards.
    friend class Controller;
};

// The view of the last allowed navigation. It holds no reference, so die and the destructor have
// to clear it.
WebView* WebView::current = nullptr;
// Counted across all views, so that a late message about one view's document cannot be taken for
// another's. The first document gets 1, which leaves 0 to mean none.
int last_document = 0;

WebView::~WebView() {
    // Without this the next page message would go to a freed view.
    if (current == this) current = nullptr;
    settings_->release();
}

// A page-process document of this view: the page loads `uri` with the injected scripts.
void WebView::start_navigation(const std::wstring& uri, bool user_initiated) {
    // Counted before the program is asked, so a refused navigation uses up an id as well: if
    // number 1 is refused, the next one is number 2.
    const std::uint64_t id = ++navigation_;
    auto* args = new NavigationStartingArgs(uri, user_initiated, id);
    // The handlers run inside raise and leave their decision in args, so it can be read as soon as
    // raise returns.
    navigation_starting_.raise(as_interface(), reinterpret_cast<ICoreWebView2NavigationStartingEventArgs*>(
                                                   args->face_for(IID_ICoreWebView2NavigationStartingEventArgs)));
    // Read before the release below, which may destroy args.
    const bool cancelled = args->cancelled();
    args->release();
    journal(std::string(cancelled ? "navigation refused " : "navigation allowed ") + utf8(uri.c_str()));
    if (cancelled) {
        // A refused navigation still completes, without success and under the id it started with.
        // The code returns before source_, current and document_ change, so the page shown before
        // stays the current one.
        auto* done = new NavigationCompletedArgs(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, id);
        navigation_completed_.raise(as_interface(), reinterpret_cast<ICoreWebView2NavigationCompletedEventArgs*>(
                                                        done->face_for(IID_ICoreWebView2NavigationCompletedEventArgs)));
        done->release();
        return;
    }
    source_ = uri;
    current = this;
    // From here on messages that carry the previous document's number are stale, and
    // take_page_message drops them.
    document_ = ++last_document;
    // The scripts go out in the order they were added, without their ids. One added after this
    // point is first sent with the next navigation.
    nlohmann::json scripts = nlohmann::json::array();
    for (const auto& script : scripts_) scripts.push_back(utf8(script.second.c_str()));
    send_to_page({{"t", "navigate"}, {"doc", document_}, {"url", utf8(uri.c_str())}, {"scripts", scripts}});
    // The handlers get no args object. They can ask get_Source for the address, which is already
    // the new one because source_ was set above.
    source_changed_.raise(as_interface(), static_cast<ICoreWebView2SourceChangedEventArgs*>(nullptr));
}

// The page process asks for a resource: the program's handler answers it, or the network
// would (which this stand-in has not).
void WebView::answer_request(const nlohmann::json& message) {
    const std::wstring uri = wide(message.value("url", ""));
    const std::string kind = message.value("context", "other");
    static const std::map<std::string, COREWEBVIEW2_WEB_RESOURCE_CONTEXT> contexts{
        {"document", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT},
        {"stylesheet", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET},
        {"image", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE},
        {"script", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT},
        {"fetch", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH},
        {"font", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT}};
    // A kind the table does not name, or a message without one, counts as other and not as an
    // error.
    const auto found = contexts.find(kind);
    const auto context = found != contexts.end() ? found->second : COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;
    // The request's rid goes back unchanged so the page process can pair the two. One answer is
    // sent per request, whether or not a handler supplies a response.
    nlohmann::json answer{{"t", "response"}, {"rid", message.value("rid", 0)}};
    bool filtered = false;
    for (const auto& filter : filters_) {
        // Both the address and the context must fit. Matches only set a flag, so a request that
        // fits three filters still raises the event once.
        if (filter_matches(filter.first, uri) &&
            (filter.second == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.second == context))
            filtered = true;
    }
    // Stays null when no filter matches and also when the handlers put no response; both cases are
    // answered as network.
    WebResourceResponse* response = nullptr;
    if (filtered) {
        auto* args = new WebResourceRequestedArgs(uri, wide(message.value("method", "GET")), context);
        resource_requested_.raise(as_interface(), reinterpret_cast<ICoreWebView2WebResourceRequestedEventArgs*>(
                                                      args->face_for(IID_ICoreWebView2WebResourceRequestedEventArgs)));
        // This is a new reference, so the response outlives args and is released here after its
        // parts have been copied.
        response = args->response();
        args->release();
    }
    if (response == nullptr) {
        answer["network"] = true;
    } else {
        // The body can be any bytes, while JSON text has to be valid UTF-8, so it travels as
        // lower-case hex with the high half first: the byte 0x3c becomes "3c", and an empty body
        // an empty string.
        const auto body = response->read_body();
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(body.size() * 2);
        for (const std::uint8_t byte : body) {
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        answer["status"] = response->status();
        answer["reason"] = utf8(response->reason().c_str());
        answer["headers"] = utf8(response->headers().c_str());
        answer["body"] = hex;
        response->release();
    }
    send_to_page(answer);
}

void WebView::take_page_message(const nlohmann::json& message) {
    const std::string kind = message.value("t", "");
    // Nothing reaches the program's handlers from a dead view.
    if (dead_) return;
    // Requests, navigation requests and new windows are taken before the document check, so they
    // are handled whatever document number they carry.
    if (kind == "request") return answer_request(message);
    // Started directly and not through later, because this code already runs as a task of the
    // loop.
    if (kind == "navigation-request")
        return start_navigation(wide(message.value("url", "")), message.value("user", false));
    if (kind == "new-window") {
        // Only a handler that marks the event handled and gives no window refuses it. An event
        // left alone, or one given a window, is journalled as opened; no window is made here in
        // either case.
        const std::wstring uri = wide(message.value("url", ""));
        auto* args = new NewWindowRequestedArgs(uri);
        new_window_requested_.raise(as_interface(), reinterpret_cast<ICoreWebView2NewWindowRequestedEventArgs*>(
                                                        args->face_for(IID_ICoreWebView2NewWindowRequestedEventArgs)));
        // Unhandled, the runtime would open a window of its own.
        const bool refused = args->handled() && !args->given_window();
        args->release();
        journal(std::string(refused ? "new window refused " : "new window opened ") + utf8(uri.c_str()));
        return;
    }
    // The page process may still report on a document that has been replaced. If document 4 has
    // followed 3, a late "loaded" for 3 must not complete the navigation of 4. After a crash
    // document_ is 0, so any numbered document is stale.
    if (message.value("doc", 0) != document_) {
        journal("note a message of an old document dropped: " + kind);
        return;
    }
    if (kind == "committed") {
        auto* args = new ContentLoadingArgs(navigation_);
        content_loading_.raise(as_interface(), reinterpret_cast<ICoreWebView2ContentLoadingEventArgs*>(
                                                   args->face_for(IID_ICoreWebView2ContentLoadingEventArgs)));
        args->release();
    } else if (kind == "loaded") {
        // A success has no error to name, so it goes with the unknown status.
        auto* args = new NavigationCompletedArgs(true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, navigation_);
        navigation_completed_.raise(as_interface(), reinterpret_cast<ICoreWebView2NavigationCompletedEventArgs*>(
                                                        args->face_for(IID_ICoreWebView2NavigationCompletedEventArgs)));
        args->release();
        journal("page loaded " + utf8(source_.c_str()));
    } else if (kind == "message") {
        // A message may name its own source; without one it is taken to come from the address of
        // the view.
        const std::wstring source = message.contains("source") ? wide(message["source"].get<std::string>()) : source_;
        const bool is_text = message["data"].is_string();
        // The JSON form keeps the quotes of a string and the text form does not: for the data "hi"
        // the JSON is four characters long and the text two. For an object such as {"a":1} only
        // the JSON is filled in.
        auto* args = new WebMessageReceivedArgs(source, wide(message["data"].dump()), is_text,
                                                is_text ? wide(message["data"].get<std::string>()) : L"");
        message_received_.raise(as_interface(), reinterpret_cast<ICoreWebView2WebMessageReceivedEventArgs*>(
                                                    args->face_for(IID_ICoreWebView2WebMessageReceivedEventArgs)));
        args->release();
    }
}

void WebView::process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    // The page is gone with its process: its document answers nothing more.
    if (current == this) send_to_page({{"t", "crash"}, {"doc", document_}});
    // Cleared before the handlers run, so a post made inside one is dropped with success. After a
    // render failure a handler can call Reload, which gives the view a new document from the loop.
    document_ = 0;
    auto* args = new ProcessFailedArgs(kind);
    process_failed_.raise(as_interface(), reinterpret_cast<ICoreWebView2ProcessFailedEventArgs*>(
                                              args->face_for(IID_ICoreWebView2ProcessFailedEventArgs)));
    args->release();
}

void WebView::die() {
    dead_ = true;
    if (current == this) {
        // Sent only by the view whose document is shown; for any other view there is no page to
        // crash.
        send_to_page({{"t", "crash"}, {"doc", document_}});
        // With current cleared, the process_failed call that follows in a browser failure does not
        // send the crash a second time.
        current = nullptr;
    }
    document_ = 0;
}

// Fills the add and remove slots of one event. The lambdas capture nothing because a slot is a
// plain function pointer; they find their view from the interface pointer through owner. The macro
// writes to a local named v, so it works only inside the vtable builder below. The event's name is
// also pasted into the text for the journal, so NavigationStarting is recorded as
// "ICoreWebView2::add_NavigationStarting".
#define EVENT(Name, Member)                                                                  \
    v.add_##Name = [](ICoreWebView2* self, ICoreWebView2##Name##EventHandler* handler,       \
                      EventRegistrationToken* token) -> HRESULT {                            \
        return owner<WebView>(self).Member.add(handler, token, "ICoreWebView2::add_" #Name); \
    };                                                                                       \
    v.remove_##Name = [](ICoreWebView2* self, EventRegistrationToken token) -> HRESULT {     \
        return owner<WebView>(self).Member.remove(token, "ICoreWebView2::remove_" #Name);    \
    };

// The first view builds the vtable and later ones share it, which works because the slots take
// their state from self. Slots not assigned here keep what stub_vtable put into them.
WebView::WebView() {
    static const auto vtable = [] {
        auto v = stub_vtable<ICoreWebView2Vtbl>();
        EVENT(NavigationStarting, navigation_starting_)
        EVENT(ContentLoading, content_loading_)
        EVENT(NavigationCompleted, navigation_completed_)
        EVENT(WebMessageReceived, message_received_)
        EVENT(NewWindowRequested, new_window_requested_)
        EVENT(WebResourceRequested, resource_requested_)
        EVENT(ProcessFailed, process_failed_)
        EVENT(SourceChanged, source_changed_)
        EVENT(DocumentTitleChanged, title_changed_)
        EVENT(WindowCloseRequested, close_requested_)
        v.get_Settings = [](ICoreWebView2* self, ICoreWebView2Settings** settings) -> HRESULT {
            // Each method checks its thread first. A wrong thread leaves a fault in the journal
            // but does not stop the call.
            check_thread("ICoreWebView2::get_Settings");
            journal("call ICoreWebView2::get_Settings");
            return owner<WebView>(self).settings_->query(IID_ICoreWebView2Settings, reinterpret_cast<void**>(settings));
        };
        v.get_Source = [](ICoreWebView2* self, LPWSTR* uri) -> HRESULT {
            // Gives the address of the last allowed navigation; one that is still queued by
            // Navigate does not show yet.
            check_thread("ICoreWebView2::get_Source");
            *uri = co_text(owner<WebView>(self).source_);
            return S_OK;
        };
        v.Navigate = [](ICoreWebView2* self, LPCWSTR uri) -> HRESULT {
            check_thread("ICoreWebView2::Navigate");
            auto& view = owner<WebView>(self);
            // Journalled before the checks, so the record also shows calls that are then refused.
            journal("call ICoreWebView2::Navigate " + utf8(uri));
            if (view.dead_) return invalid_state;
            if (uri == nullptr) return E_INVALIDARG;
            // The caller's string need not outlive this call, so the task carries a copy.
            const std::wstring address(uri);
            // The task captures the view by reference and may run after the program has let go of
            // it. This count keeps it alive until the task's own release.
            view.add_ref();
            // Queued so that the starting event is raised from the loop and not inside the
            // program's call to Navigate. S_OK therefore says only that the navigation was
            // accepted, not that it was allowed.
            later([&view, address] {
                view.start_navigation(address, false);
                view.release();
            });
            return S_OK;
        };
        v.Reload = [](ICoreWebView2* self) -> HRESULT {
            check_thread("ICoreWebView2::Reload");
            auto& view = owner<WebView>(self);
            journal("call ICoreWebView2::Reload");
            if (view.dead_) return invalid_state;
            view.add_ref();
            later([&view] {
                // The address is read when the task runs. After Navigate and then Reload in one
                // go, the reload takes the new address if that navigation was allowed. Here
                // start_navigation assigns source_ to itself, which a string permits.
                view.start_navigation(view.source_, false);
                view.release();
            });
            return S_OK;
        };
        v.Stop = [](ICoreWebView2*) -> HRESULT {
            check_thread("ICoreWebView2::Stop");
            journal("call ICoreWebView2::Stop");
            return S_OK;
        };
        v.AddScriptToExecuteOnDocumentCreated =
            [](ICoreWebView2* self, LPCWSTR script,
               ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) -> HRESULT {
            check_thread("ICoreWebView2::AddScriptToExecuteOnDocumentCreated");
            auto& view = owner<WebView>(self);
            journal("call ICoreWebView2::AddScriptToExecuteOnDocumentCreated");
            if (view.dead_) return invalid_state;
            // The script is stored at once and only its confirmation waits. A navigation still in
            // the queue will therefore carry it, even one asked for before this call. The first id
            // is "1".
            const std::wstring id = std::to_wstring(++view.next_script_);
            view.scripts_.emplace_back(id, script != nullptr ? script : L"");
            // Keeps the handler alive until the task has called it, even if the program releases
            // it straight after this call.
            Held<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> held(handler);
            // The script stays added; there is simply nobody to tell the id to.
            if (handler == nullptr) {
                journal("note script added without a completion handler");
                return S_OK;
            }
            later([held, id] {
                journal("script added and confirmed");
                // The id text belongs to the task and is freed with it, so a handler that needs it
                // later has to copy it.
                held.get()->lpVtbl->Invoke(held.get(), S_OK, id.c_str());
            });
            return S_OK;
        };
        v.RemoveScriptToExecuteOnDocumentCreated = [](ICoreWebView2* self, LPCWSTR id) -> HRESULT {
            check_thread("ICoreWebView2::RemoveScriptToExecuteOnDocumentCreated");
            auto& scripts = owner<WebView>(self).scripts_;
            // A null or unknown id removes nothing and the call still succeeds. A removal counts
            // from the next navigation, since the current document was already sent its scripts.
            std::erase_if(scripts, [&](const auto& script) { return id != nullptr && script.first == id; });
            return S_OK;
        };
        v.PostWebMessageAsString = [](ICoreWebView2* self, LPCWSTR text) -> HRESULT {
            check_thread("ICoreWebView2::PostWebMessageAsString");
            auto& view = owner<WebView>(self);
            if (view.dead_) return invalid_state;
            // Without a document, before the first navigation or after a crash, the text is
            // dropped and the call still succeeds.
            if (view.document_ != 0) send_to_page({{"t", "post"}, {"doc", view.document_}, {"data", utf8(text)}});
            return S_OK;
        };
        v.PostWebMessageAsJson = [](ICoreWebView2* self, LPCWSTR json) -> HRESULT {
            check_thread("ICoreWebView2::PostWebMessageAsJson");
            auto& view = owner<WebView>(self);
            if (view.dead_) return invalid_state;
            // Parsed first, so bad JSON is refused even when there is no document to send it to.
            // The parsed value is embedded as it is: {"a":1} goes out as an object under "data",
            // where PostWebMessageAsString would send a string.
            auto data = nlohmann::json::parse(utf8(json), nullptr, false);
            if (data.is_discarded()) return E_INVALIDARG;
            if (view.document_ != 0) send_to_page({{"t", "post"}, {"doc", view.document_}, {"data", data}});
            return S_OK;
        };
        v.AddWebResourceRequestedFilter = [](ICoreWebView2* self, LPCWSTR uri,
                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) -> HRESULT {
            check_thread("ICoreWebView2::AddWebResourceRequestedFilter");
            journal("call ICoreWebView2::AddWebResourceRequestedFilter " + utf8(uri));
            // Consulted at each request, so a new filter applies at once to the current document
            // too.
            owner<WebView>(self).filters_.emplace_back(uri != nullptr ? uri : L"", context);
            return S_OK;
        };
        v.RemoveWebResourceRequestedFilter = [](ICoreWebView2* self, LPCWSTR uri,
                                                COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) -> HRESULT {
            check_thread("ICoreWebView2::RemoveWebResourceRequestedFilter");
            std::erase_if(owner<WebView>(self).filters_, [&](const auto& filter) {
                return uri != nullptr && filter.first == uri && filter.second == context;
            });
            return S_OK;
        };
        v.get_BrowserProcessId = [](ICoreWebView2*, UINT32* id) -> HRESULT {
            // The browser side runs inside the program's own process here, so that is the id
            // given.
            check_thread("ICoreWebView2::get_BrowserProcessId");
            *id = GetCurrentProcessId();
            return S_OK;
        };
        return v;
    }();
    // The face is given the vtable's address, which is why the vtable is static and not a member
    // or a local of this constructor.
    add_face(face_, &vtable, "ICoreWebView2", {&IID_ICoreWebView2});
}
#undef EVENT

// -- the controller -------------------------------------------------------------------------

// The window the runtime puts into the program's window: it takes the keyboard focus for
// the page and hands typed keys to the page process. It paints nothing; with a composition
// controller the program's window gets the mouse (the window lets it through).
class Controller final : public Object {
public:
    Controller(HWND parent, bool composition);
    // Shared by Close and a browser failure. It ends the view and destroys the input window but
    // leaves the object to its references.
    void die();
    ICoreWebView2Controller* as_controller() { return reinterpret_cast<ICoreWebView2Controller*>(&face_); }
    // A second face of the same object; calls through either one reach the same controller by way
    // of owner.
    ICoreWebView2CompositionController* as_composition() {
        return reinterpret_cast<ICoreWebView2CompositionController*>(&composition_face_);
    }
    // Both faces are registered for every controller, so a plain one has to hide the composition
    // interface here. A query for it then finds no face, and other ids go to the usual lookup.
    Face* face_for(REFIID iid) override {
        if (!composition_ && (iid == IID_ICoreWebView2CompositionController)) return nullptr;
        return Object::face_for(iid);
    }
    // Null while the window is still being created and again once die or the destructor has
    // detached it, so callers have to test the result.
    static Controller* of_window(HWND window);
    bool dead() const { return dead_; }
    // Borrowed: the controller keeps its reference, and a caller that needs the view for longer
    // adds one.
    WebView* web_view() const { return web_view_; }

private:
    ~Controller() override;
    static LRESULT CALLBACK input_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void raise_focus(bool gained);
    void place_input();

    Face face_{};
    Face composition_face_{};
    HWND parent_;
    bool composition_;
    // Null after die, which is how the methods below know that there is no window left to move or
    // focus.
    HWND input_ = nullptr;
    // Made with the controller and released in its destructor. The program can hold the view
    // longer through a reference from get_CoreWebView2.
    WebView* web_view_ = new WebView();
    // Relative to the client area of the parent window, and empty until put_Bounds is called.
    RECT bounds_{};
    BOOL visible_ = TRUE;
    double zoom_ = 1.0;
    double scale_ = 1.0;
    BOOL detect_scale_ = TRUE;
    COREWEBVIEW2_BOUNDS_MODE bounds_mode_ = COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS;
    // Alpha comes first, then red, green and blue, so this is opaque white.
    COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
    // Holds a reference of its own while set, given back when it is replaced or the controller
    // ends.
    IUnknown* visual_ = nullptr;
    // Set by Close alone, while dead_ is also set by a browser failure. The two differ for a
    // controller whose browser process failed before the program closed it: it still hands out its
    // view.
    bool closed_ = false;
    bool dead_ = false;
    int moves_ = 0;

    Handlers<ICoreWebView2FocusChangedEventHandler> got_focus_;
    Handlers<ICoreWebView2FocusChangedEventHandler> lost_focus_;
    Handlers<ICoreWebView2MoveFocusRequestedEventHandler> move_focus_requested_;
    Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator_pressed_;
    Handlers<ICoreWebView2ZoomFactorChangedEventHandler> zoom_changed_;
    Handlers<ICoreWebView2RasterizationScaleChangedEventHandler> scale_changed_;
    Handlers<ICoreWebView2CursorChangedEventHandler> cursor_changed_;
};

// Plain pointers without references. The constructor adds and the destructor removes, so the list
// names just the controllers that exist, dead ones included until they are freed.
std::vector<Controller*> live_controllers;

Controller* Controller::of_window(HWND window) {
    return reinterpret_cast<Controller*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

const wchar_t input_class[] = L"StandInRuntimeInput";

// The key names of the DOM for the keys that type no character.
const char* key_name(WPARAM key) {
    // Any other key gives null. The input procedure then leaves it to the default handling, and if
    // it types a character, that arrives as WM_CHAR.
    switch (key) {
    case VK_TAB:
        return "Tab";
    case VK_RETURN:
        return "Enter";
    case VK_ESCAPE:
        return "Escape";
    case VK_BACK:
        return "Backspace";
    case VK_DELETE:
        return "Delete";
    case VK_LEFT:
        return "ArrowLeft";
    case VK_RIGHT:
        return "ArrowRight";
    case VK_UP:
        return "ArrowUp";
    case VK_DOWN:
        return "ArrowDown";
    case VK_HOME:
        return "Home";
    case VK_END:
        return "End";
    default:
        return nullptr;
    }
}

LRESULT CALLBACK Controller::input_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Controller* self = of_window(window);
    switch (message) {
    case WM_NCHITTEST:
        // Sends the mouse on to the window below, which works only for windows of the same thread.
        // The program's window then gets the mouse and passes it back through SendMouseInput.
        if (self != nullptr && self->composition_) return HTTRANSPARENT;
        break;
    case WM_LBUTTONDOWN:
        // This leads to WM_SETFOCUS below, and so to the event that tells the program.
        SetFocus(window);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Destroying a focused window also takes its focus away. die and the destructor detach the
        // controller first, so self is null then and no event is raised.
        if (self != nullptr) self->raise_focus(message == WM_SETFOCUS);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Taken only when the key has a name and a document can receive it. Otherwise it goes to
        // the default handling, which system keys need for the window menu and for closing with
        // Alt+F4.
        if (const char* name = key_name(wparam);
            name != nullptr && self != nullptr && self->web_view_->document_ != 0) {
            send_to_page({{"t", "key"}, {"doc", self->web_view_->document_}, {"key", name}});
            return 0;
        }
        break;
    case WM_CHAR:
        // Characters come from TranslateMessage in the program's loop; control characters
        // are the named keys above.
        if (wparam >= 0x20 && wparam != 0x7f && self != nullptr && self->web_view_->document_ != 0) {
            // Sent as both key and text: the letter a gives "a" twice, while a named key such as
            // Enter has no text. Enter also produces the character 0x0d, which the test above
            // drops, so it is not sent twice.
            const wchar_t text[2] = {static_cast<wchar_t>(wparam), 0};
            send_to_page(
                {{"t", "key"}, {"doc", self->web_view_->document_}, {"key", utf8(text)}, {"text", utf8(text)}});
        }
        return 0;
    case WM_ERASEBKGND:
        // Says the background is done, so that Windows does not erase it.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // Beginning and ending the paint marks the area as valid. Without the pair Windows would
        // go on sending WM_PAINT.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void Controller::raise_focus(bool gained) {
    // The task uses this object later, so it holds a reference until its own release.
    add_ref();
    // SetFocus sends its messages before it returns. Queuing the event keeps the program's handler
    // from running in the middle of that call.
    later([this, gained] {
        journal(gained ? "page took the focus" : "page lost the focus");
        // Tested when the task runs, so closing the controller between the focus change and this
        // point silences the event. The journal line above is written either way.
        if (!closed_) (gained ? got_focus_ : lost_focus_).raise(as_controller(), static_cast<IUnknown*>(nullptr));
        release();
    });
}

void Controller::place_input() {
    if (input_ == nullptr) return;
    // Bounds hold edges while SetWindowPos wants a size, hence the subtractions. Showing or hiding
    // goes in the same call, and activation is left alone so that moving the page does not disturb
    // the program's active window.
    SetWindowPos(input_, HWND_TOP, bounds_.left, bounds_.top, bounds_.right - bounds_.left,
                 bounds_.bottom - bounds_.top, SWP_NOACTIVATE | (visible_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

Controller::~Controller() {
    // Taken off the list first, so that nothing can find a controller that is being destroyed.
    std::erase(live_controllers, this);
    if (input_ != nullptr) {
        // DestroyWindow calls the window procedure again before it returns. With the pointer
        // cleared, those messages find no controller.
        SetWindowLongPtrW(input_, GWLP_USERDATA, 0);
        DestroyWindow(input_);
    }
    if (visual_ != nullptr) visual_->lpVtbl->Release(visual_);
    web_view_->release();
}

void Controller::die() {
    dead_ = true;
    web_view_->die();
    // die can run twice, when a controller is closed after its browser process failed. The window
    // is gone by then and the view already dead, so the second run changes nothing.
    if (input_ != nullptr) {
        SetWindowLongPtrW(input_, GWLP_USERDATA, 0);
        DestroyWindow(input_);
    }
    input_ = nullptr;
}

// The counterpart of EVENT for controllers. The handler type is a parameter of its own because it
// does not follow from the event's name: GotFocus and LostFocus share one type.
#define CONTROLLER_EVENT(Name, Handler, Member)                                                                     \
    v.add_##Name = [](ICoreWebView2Controller3* self, Handler* handler, EventRegistrationToken* token) -> HRESULT { \
        return owner<Controller>(self).Member.add(handler, token, "ICoreWebView2Controller::add_" #Name);           \
    };                                                                                                              \
    v.remove_##Name = [](ICoreWebView2Controller3* self, EventRegistrationToken token) -> HRESULT {                 \
        return owner<Controller>(self).Member.remove(token, "ICoreWebView2Controller::remove_" #Name);              \
    };

// Builds both faces for either kind of controller; face_for decides which of them a query may
// reach. The view already exists by now, made by its member initialiser.
Controller::Controller(HWND parent, bool composition) : parent_(parent), composition_(composition) {
    live_controllers.push_back(this);
    static const auto vtable = [] {
        // The table of the third interface begins with the slots of the first two, so this one
        // table serves all three ids given to add_face below.
        auto v = stub_vtable<ICoreWebView2Controller3Vtbl>();
        CONTROLLER_EVENT(GotFocus, ICoreWebView2FocusChangedEventHandler, got_focus_)
        CONTROLLER_EVENT(LostFocus, ICoreWebView2FocusChangedEventHandler, lost_focus_)
        CONTROLLER_EVENT(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler, move_focus_requested_)
        CONTROLLER_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler, accelerator_pressed_)
        CONTROLLER_EVENT(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler, zoom_changed_)
        CONTROLLER_EVENT(RasterizationScaleChanged, ICoreWebView2RasterizationScaleChangedEventHandler, scale_changed_)
        v.get_IsVisible = [](ICoreWebView2Controller3* self, BOOL* visible) -> HRESULT {
            check_thread("ICoreWebView2Controller::get_IsVisible");
            *visible = owner<Controller>(self).visible_;
            return S_OK;
        };
        v.put_IsVisible = [](ICoreWebView2Controller3* self, BOOL visible) -> HRESULT {
            check_thread("ICoreWebView2Controller::put_IsVisible");
            auto& controller = owner<Controller>(self);
            journal(std::string("call ICoreWebView2Controller::put_IsVisible ") + (visible ? "1" : "0"));
            if (controller.dead_) return invalid_state;
            // Stores only TRUE or FALSE: a caller that passes 5 reads back 1.
            controller.visible_ = visible != FALSE;
            controller.place_input();
            return S_OK;
        };
        v.get_Bounds = [](ICoreWebView2Controller3* self, RECT* bounds) -> HRESULT {
            check_thread("ICoreWebView2Controller::get_Bounds");
            *bounds = owner<Controller>(self).bounds_;
            return S_OK;
        };
        v.put_Bounds = [](ICoreWebView2Controller3* self, RECT bounds) -> HRESULT {
            check_thread("ICoreWebView2Controller::put_Bounds");
            auto& controller = owner<Controller>(self);
            journal("call ICoreWebView2Controller::put_Bounds " + rect_text(bounds));
            if (controller.dead_) return invalid_state;
            // Used as given: neither the zoom nor the rasterization scale enters into the size of
            // the input window.
            controller.bounds_ = bounds;
            controller.place_input();
            return S_OK;
        };
        v.get_ZoomFactor = [](ICoreWebView2Controller3* self, double* zoom) -> HRESULT {
            check_thread("ICoreWebView2Controller::get_ZoomFactor");
            *zoom = owner<Controller>(self).zoom_;
            return S_OK;
        };
        v.put_ZoomFactor = [](ICoreWebView2Controller3* self, double zoom) -> HRESULT {
            check_thread("ICoreWebView2Controller::put_ZoomFactor");
            // std::to_string writes six decimals, so a zoom of 1.5 is journalled as "1.500000".
            journal("call ICoreWebView2Controller::put_ZoomFactor " + std::to_string(zoom));
            owner<Controller>(self).zoom_ = zoom;
            return S_OK;
        };
        v.MoveFocus = [](ICoreWebView2Controller3* self, COREWEBVIEW2_MOVE_FOCUS_REASON reason) -> HRESULT {
            check_thread("ICoreWebView2Controller::MoveFocus");
            auto& controller = owner<Controller>(self);
            journal("call ICoreWebView2Controller::MoveFocus " + std::to_string(static_cast<int>(reason)));
            if (controller.dead_) return invalid_state;
            // The focus moves at once, but the GotFocus handlers hear of it later, from the loop.
            // The reason appears only in the journal.
            if (controller.input_ != nullptr) SetFocus(controller.input_);
            return S_OK;
        };
        v.get_ParentWindow = [](ICoreWebView2Controller3* self, HWND* parent) -> HRESULT {
            check_thread("ICoreWebView2Controller::get_ParentWindow");
            *parent = owner<Controller>(self).parent_;
            return S_OK;
        };
        v.put_ParentWindow = [](ICoreWebView2Controller3* self, HWND parent) -> HRESULT {
            check_thread("ICoreWebView2Controller::put_ParentWindow");
            journal("call ICoreWebView2Controller::put_ParentWindow");
            auto& controller = owner<Controller>(self);
            controller.parent_ = parent;
            // The bounds are kept and from now on count from the client area of the new parent.
            if (controller.input_ != nullptr) SetParent(controller.input_, parent);
            return S_OK;
        };
        v.NotifyParentWindowPositionChanged = [](ICoreWebView2Controller3* self) -> HRESULT {
            check_thread("ICoreWebView2Controller::NotifyParentWindowPositionChanged");
            ++owner<Controller>(self).moves_;
            journal("call ICoreWebView2Controller::NotifyParentWindowPositionChanged");
            return S_OK;
        };
        v.Close = [](ICoreWebView2Controller3* self) -> HRESULT {
            check_thread("ICoreWebView2Controller::Close");
            auto& controller = owner<Controller>(self);
            journal("call ICoreWebView2Controller::Close");
            // Closing again succeeds and does nothing more than add a journal line.
            if (controller.closed_) return S_OK;
            // Focus events that are already queued look at this flag and raise nothing.
            controller.closed_ = true;
            controller.die();
            return S_OK;
        };
        v.get_CoreWebView2 = [](ICoreWebView2Controller3* self, ICoreWebView2** web_view) -> HRESULT {
            check_thread("ICoreWebView2Controller::get_CoreWebView2");
            auto& controller = owner<Controller>(self);
            // Asks whether the controller was closed, not whether it is dead. After a browser
            // failure the view can still be fetched, though its navigating and posting methods
            // refuse.
            if (controller.closed_) {
                *web_view = nullptr;
                return invalid_state;
            }
            // The query gives the caller a reference of its own, to be released apart from the
            // controller's.
            return controller.web_view_->query(IID_ICoreWebView2, reinterpret_cast<void**>(web_view));
        };
        v.get_DefaultBackgroundColor = [](ICoreWebView2Controller3* self, COREWEBVIEW2_COLOR* colour) -> HRESULT {
            check_thread("ICoreWebView2Controller2::get_DefaultBackgroundColor");
            *colour = owner<Controller>(self).background_;
            return S_OK;
        };
        v.put_DefaultBackgroundColor = [](ICoreWebView2Controller3* self, COREWEBVIEW2_COLOR colour) -> HRESULT {
            check_thread("ICoreWebView2Controller2::put_DefaultBackgroundColor");
            // The channels are written as numbers with alpha first, so opaque red is
            // "255,255,0,0".
            journal("call ICoreWebView2Controller2::put_DefaultBackgroundColor " + std::to_string(colour.A) + "," +
                    std::to_string(colour.R) + "," + std::to_string(colour.G) + "," + std::to_string(colour.B));
            owner<Controller>(self).background_ = colour;
            return S_OK;
        };
        v.get_RasterizationScale = [](ICoreWebView2Controller3* self, double* scale) -> HRESULT {
            check_thread("ICoreWebView2Controller3::get_RasterizationScale");
            *scale = owner<Controller>(self).scale_;
            return S_OK;
        };
        v.put_RasterizationScale = [](ICoreWebView2Controller3* self, double scale) -> HRESULT {
            check_thread("ICoreWebView2Controller3::put_RasterizationScale");
            journal("call ICoreWebView2Controller3::put_RasterizationScale " + std::to_string(scale));
            owner<Controller>(self).scale_ = scale;
            return S_OK;
        };
        v.get_ShouldDetectMonitorScaleChanges = [](ICoreWebView2Controller3* self, BOOL* detect) -> HRESULT {
            check_thread("ICoreWebView2Controller3::get_ShouldDetectMonitorScaleChanges");
            *detect = owner<Controller>(self).detect_scale_;
            return S_OK;
        };
        v.put_ShouldDetectMonitorScaleChanges = [](ICoreWebView2Controller3* self, BOOL detect) -> HRESULT {
            check_thread("ICoreWebView2Controller3::put_ShouldDetectMonitorScaleChanges");
            journal(std::string("call ICoreWebView2Controller3::put_ShouldDetectMonitorScaleChanges ") +
                    (detect ? "1" : "0"));
            owner<Controller>(self).detect_scale_ = detect;
            return S_OK;
        };
        v.get_BoundsMode = [](ICoreWebView2Controller3* self, COREWEBVIEW2_BOUNDS_MODE* mode) -> HRESULT {
            check_thread("ICoreWebView2Controller3::get_BoundsMode");
            *mode = owner<Controller>(self).bounds_mode_;
            return S_OK;
        };
        v.put_BoundsMode = [](ICoreWebView2Controller3* self, COREWEBVIEW2_BOUNDS_MODE mode) -> HRESULT {
            check_thread("ICoreWebView2Controller3::put_BoundsMode");
            journal("call ICoreWebView2Controller3::put_BoundsMode " + std::to_string(static_cast<int>(mode)));
            owner<Controller>(self).bounds_mode_ = mode;
            return S_OK;
        };
        return v;
    }();
    // The composition interface does not extend the controller interface, so it needs a table and
    // a face of its own.
    static const auto composition_vtable = [] {
        auto v = stub_vtable<ICoreWebView2CompositionControllerVtbl>();
        v.get_RootVisualTarget = [](ICoreWebView2CompositionController* self, IUnknown** target) -> HRESULT {
            check_thread("ICoreWebView2CompositionController::get_RootVisualTarget");
            *target = owner<Controller>(self).visual_;
            // The caller receives its own reference, as COM getters do; with no visual set it
            // receives null and success.
            if (*target != nullptr) (*target)->lpVtbl->AddRef(*target);
            return S_OK;
        };
        v.put_RootVisualTarget = [](ICoreWebView2CompositionController* self, IUnknown* target) -> HRESULT {
            check_thread("ICoreWebView2CompositionController::put_RootVisualTarget");
            auto& controller = owner<Controller>(self);
            // Only decides the word in the journal. A target that is not a visual is kept all the
            // same, and null clears the present one.
            bool visual = false;
            if (target != nullptr) {
                IUnknown* as_visual = nullptr;
                visual =
                    SUCCEEDED(target->lpVtbl->QueryInterface(target, visual_iid, reinterpret_cast<void**>(&as_visual)));
                // The query was only a test, so its reference is given back at once. The one that
                // is kept is taken on target itself, in the next line.
                if (as_visual != nullptr) as_visual->lpVtbl->Release(as_visual);
                target->lpVtbl->AddRef(target);
            }
            // The new target was counted before the old one is released. If both are the same
            // object, the count cannot fall to zero in between.
            if (controller.visual_ != nullptr) controller.visual_->lpVtbl->Release(controller.visual_);
            controller.visual_ = target;
            journal(std::string("call ICoreWebView2CompositionController::put_RootVisualTarget ") +
                    (target == nullptr ? "none"
                     : visual          ? "visual"
                                       : "not-a-visual"));
            return S_OK;
        };
        v.SendMouseInput = [](ICoreWebView2CompositionController* self, COREWEBVIEW2_MOUSE_EVENT_KIND kind,
                              COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS keys, UINT32 data, POINT point) -> HRESULT {
            check_thread("ICoreWebView2CompositionController::SendMouseInput");
            auto& controller = owner<Controller>(self);
            (void)keys;
            (void)data;
            // Mouse moves leave no line in the journal. Other events are written as the number of
            // their kind and the point, such as "513 10,20".
            if (kind != COREWEBVIEW2_MOUSE_EVENT_KIND_MOVE)
                journal("call ICoreWebView2CompositionController::SendMouseInput " +
                        std::to_string(static_cast<int>(kind)) + " " + std::to_string(point.x) + "," +
                        std::to_string(point.y));
            // A press into the page gives it the keyboard, as a click into a web view does.
            if (kind == COREWEBVIEW2_MOUSE_EVENT_KIND_LEFT_BUTTON_DOWN && controller.input_ != nullptr)
                SetFocus(controller.input_);
            return S_OK;
        };
        v.get_Cursor = [](ICoreWebView2CompositionController*, HCURSOR* cursor) -> HRESULT {
            check_thread("ICoreWebView2CompositionController::get_Cursor");
            *cursor = LoadCursorW(nullptr, IDC_IBEAM);
            return S_OK;
        };
        v.get_SystemCursorId = [](ICoreWebView2CompositionController*, UINT32* id) -> HRESULT {
            check_thread("ICoreWebView2CompositionController::get_SystemCursorId");
            *id = 32513;  // IDC_IBEAM
            return S_OK;
        };
        v.add_CursorChanged = [](ICoreWebView2CompositionController* self,
                                 ICoreWebView2CursorChangedEventHandler* handler,
                                 EventRegistrationToken* token) -> HRESULT {
            auto& controller = owner<Controller>(self);
            const HRESULT added =
                controller.cursor_changed_.add(handler, token, "ICoreWebView2CompositionController::add_CursorChanged");
            // The page's cursor is the text cursor of its field; tell the program once.
            controller.add_ref();
            // Queued, so the program has its token before the event comes. The event goes to the
            // handlers kept when the task runs, so one removed before then is not called.
            later([&controller] {
                controller.cursor_changed_.raise(controller.as_composition(), static_cast<IUnknown*>(nullptr));
                controller.release();
            });
            return added;
        };
        v.remove_CursorChanged = [](ICoreWebView2CompositionController* self, EventRegistrationToken token) -> HRESULT {
            return owner<Controller>(self).cursor_changed_.remove(
                token, "ICoreWebView2CompositionController::remove_CursorChanged");
        };
        return v;
    }();
    add_face(face_, &vtable, "ICoreWebView2Controller",
             {&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2, &IID_ICoreWebView2Controller3});
    add_face(composition_face_, &composition_vtable, "ICoreWebView2CompositionController",
             {&IID_ICoreWebView2CompositionController});

    // A class name can be registered only once in a process for a module, so the static makes the
    // first controller do it for all.
    static const bool registered = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = input_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
        window_class.lpszClassName = input_class;
        return RegisterClassExW(&window_class) != 0;
    }();
    (void)registered;
    // Created visible but without a size, so it covers nothing until put_Bounds.
    input_ = CreateWindowExW(0, input_class, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent_, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    // Comes after creation, so messages sent while the window is being made find no controller and
    // cannot reach one that is half built.
    SetWindowLongPtrW(input_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}
#undef CONTROLLER_EVENT

// -- the environment ------------------------------------------------------------------------

class Environment final : public Object {
public:
    Environment();
    // Only stops new controllers from being made. The environment's other methods, such as
    // creating a response, go on working.
    void die() { dead_ = true; }
    ICoreWebView2Environment* as_interface() { return reinterpret_cast<ICoreWebView2Environment*>(&face_); }

private:
    // One body for both kinds of controller. Handler is the completion interface, Made the
    // interface its Invoke receives, and iid has to be the id of Made, because the query result is
    // stored in a Made pointer.
    template <typename Handler, typename Made>
    HRESULT make_controller(HWND parent, Handler* handler, bool composition, REFIID iid);

    ~Environment() override;

    Face face_{};
    bool dead_ = false;
    Handlers<ICoreWebView2NewBrowserVersionAvailableEventHandler> new_version_;
};

// Plain pointers without references, kept by the constructor and destructor; a browser failure
// uses them to mark the environments dead.
std::vector<Environment*> live_environments;

template <typename Handler, typename Made>
HRESULT Environment::make_controller(HWND parent, Handler* handler, bool composition, REFIID iid) {
    // Refusals up to here and just below are returned at once and the handler is not called. Once
    // S_OK is returned, the outcome arrives through the handler.
    if (dead_) return invalid_state;
    if (handler == nullptr) return E_POINTER;
    if (!IsWindow(parent)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
    Held<Handler> held(handler);
    // Decided at the time of the call and carried into the task, so a change of the variable in
    // between has no effect.
    const bool fail = fault_hook() == "controller";
    // iid is captured by reference and read after this function has returned. Callers must pass a
    // constant that lives as long as the program, like the IID_ names used below, and not a local.
    later([held, parent, composition, fail, &iid] {
        if (fail) {
            journal("controller creation failed");
            held.get()->lpVtbl->Invoke(held.get(), E_FAIL, nullptr);
            return;
        }
        auto* controller = new Controller(parent, composition);
        Made* made = nullptr;
        // The query adds a reference for made, and the release after it drops the one from
        // construction. From then on made alone keeps the controller alive.
        controller->query(iid, reinterpret_cast<void**>(&made));
        controller->release();
        journal(composition ? "composition controller made" : "controller made");
        held.get()->lpVtbl->Invoke(held.get(), S_OK, made);
        // A handler that wants to keep the controller has to add a reference during Invoke.
        // Otherwise this release is the last one, and the controller and its window end here.
        if (made != nullptr) made->lpVtbl->Release(made);
    });
    return S_OK;
}

Environment::~Environment() { std::erase(live_environments, this); }

Environment::Environment() {
    live_environments.push_back(this);
    static const auto vtable = [] {
        // As with the controller, the newest interface's table begins with the slots of the older
        // ones and serves all three ids.
        auto v = stub_vtable<ICoreWebView2Environment3Vtbl>();
        v.CreateCoreWebView2Controller =
            [](ICoreWebView2Environment3* self, HWND parent,
               ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) -> HRESULT {
            check_thread("ICoreWebView2Environment::CreateCoreWebView2Controller");
            journal("call ICoreWebView2Environment::CreateCoreWebView2Controller");
            // The template arguments, the flag and the id have to agree: a plain handler, the
            // plain interface, false and its id.
            return owner<Environment>(self)
                .make_controller<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, ICoreWebView2Controller>(
                    parent, handler, false, IID_ICoreWebView2Controller);
        };
        v.CreateCoreWebView2CompositionController =
            [](ICoreWebView2Environment3* self, HWND parent,
               ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler) -> HRESULT {
            check_thread("ICoreWebView2Environment3::CreateCoreWebView2CompositionController");
            journal("call ICoreWebView2Environment3::CreateCoreWebView2CompositionController");
            return owner<Environment>(self)
                .make_controller<ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler,
                                 ICoreWebView2CompositionController>(parent, handler, true,
                                                                     IID_ICoreWebView2CompositionController);
        };
        v.CreateWebResourceResponse = [](ICoreWebView2Environment3* self, IStream* content, int status, LPCWSTR reason,
                                         LPCWSTR headers, ICoreWebView2WebResourceResponse** response) -> HRESULT {
            check_thread("ICoreWebView2Environment::CreateWebResourceResponse");
            (void)self;
            if (response == nullptr) return E_POINTER;
            // Null texts become empty ones, since a std::wstring cannot be built from null.
            auto* made = new WebResourceResponse(content, status, reason != nullptr ? reason : L"",
                                                 headers != nullptr ? headers : L"");
            const HRESULT result =
                made->query(IID_ICoreWebView2WebResourceResponse, reinterpret_cast<void**>(response));
            // Drops the reference from construction. The caller is left with the one from the
            // query, and if the query failed the response is freed here.
            made->release();
            return result;
        };
        v.get_BrowserVersionString = [](ICoreWebView2Environment3*, LPWSTR* version) -> HRESULT {
            check_thread("ICoreWebView2Environment::get_BrowserVersionString");
            *version = co_text(L"0.0.0.0 stand-in");
            return S_OK;
        };
        v.add_NewBrowserVersionAvailable = [](ICoreWebView2Environment3* self,
                                              ICoreWebView2NewBrowserVersionAvailableEventHandler* handler,
                                              EventRegistrationToken* token) -> HRESULT {
            return owner<Environment>(self).new_version_.add(
                handler, token, "ICoreWebView2Environment::add_NewBrowserVersionAvailable");
        };
        v.remove_NewBrowserVersionAvailable = [](ICoreWebView2Environment3* self,
                                                 EventRegistrationToken token) -> HRESULT {
            return owner<Environment>(self).new_version_.remove(
                token, "ICoreWebView2Environment::remove_NewBrowserVersionAvailable");
        };
        return v;
    }();
    add_face(face_, &vtable, "ICoreWebView2Environment",
             {&IID_ICoreWebView2Environment, &IID_ICoreWebView2Environment2, &IID_ICoreWebView2Environment3});
}

// -- the page process's requests --------------------------------------------------------------

void take_page_message(const nlohmann::json& message) {
    const std::string kind = message.value("t", "");
    // Handled before the search for a current view, because a browser failure also concerns
    // controllers that have never navigated.
    if (kind == "fail") {
        const std::string process = message.value("process", "");
        journal("the " + process + " process is made to fail");
        if (process == "render") {
            // A render failure reaches only the view whose document is shown. With no such view it
            // leaves just the journal line.
            if (WebView::current != nullptr)
                WebView::current->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
        } else if (process == "browser") {
            // Everything made from the old browser process is gone; its views that were still
            // open say so once.
            std::vector<Controller*> controllers;
            // The handlers called below may close, release or create controllers, which changes
            // live_controllers during the walk. So the live ones are first copied with a reference
            // each. Those already closed or failed are skipped and hear nothing again.
            for (Controller* controller : live_controllers) {
                if (controller->dead()) continue;
                controller->add_ref();
                controllers.push_back(controller);
            }
            // Done before any handler runs, so a handler that tries to rebuild from its old
            // environment gets invalid_state. It needs a new environment, which is not in this
            // list and therefore works.
            for (Environment* environment : live_environments) environment->die();
            for (Controller* controller : controllers) {
                // The controller is dead before its view reports the failure, so a handler already
                // finds it refusing calls such as put_Bounds.
                controller->die();
                controller->web_view()->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
            }
            // Released in a loop of their own, so no controller in the copied list is freed before
            // the last handler has returned.
            for (Controller* controller : controllers) controller->release();
        }
        return;
    }
    if (WebView::current == nullptr) {
        // A request needs an answer even without a view, or the page process would get none for
        // its rid. Other kinds are only noted.
        if (kind == "request") send_to_page({{"t", "response"}, {"rid", message.value("rid", 0)}, {"network", true}});
        journal("note no web view for the page's " + kind);
        return;
    }
    // A handler may close the controller and release the last reference to the view. This one
    // keeps the view alive until the message is dealt with.
    Held<ICoreWebView2> view(WebView::current->as_interface());
    WebView::current->take_page_message(message);
}

}  // namespace
}  // namespace stand_in

// The entry point a program calls to get an environment. It returns before the environment exists;
// the handler receives it later from the calling thread's message loop, so that thread has to pump
// messages.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR browser_folder, PCWSTR user_data_folder,
                                             ICoreWebView2EnvironmentOptions* options,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    using namespace stand_in;
    // Comes first because journal and later depend on it. Calls after the first change nothing, so
    // the thread of the first call remains the loop thread.
    start_loop(take_page_message);
    (void)options;
    journal("call CreateCoreWebView2EnvironmentWithOptions browser=" + utf8(browser_folder) +
            " data=" + utf8(user_data_folder));
    const std::string fault = fault_hook();
    // This fault shows in the return value and the handler is not called. The "environment" fault
    // instead returns S_OK and fails later through the handler.
    if (fault == "no-runtime") return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (handler == nullptr) return E_POINTER;
    Held<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> held(handler);
    // The fault is settled now and copied into the task, and held keeps the handler alive until it
    // is called.
    later([held, fail = fault == "environment"] {
        if (fail) {
            journal("environment creation failed");
            held.get()->lpVtbl->Invoke(held.get(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), nullptr);
            return;
        }
        auto* environment = new Environment();
        journal("environment made");
        held.get()->lpVtbl->Invoke(held.get(), S_OK, environment->as_interface());
        // Drops the reference from construction, so the environment lasts only if the handler
        // added one of its own.
        environment->release();
    });
    return S_OK;
}
