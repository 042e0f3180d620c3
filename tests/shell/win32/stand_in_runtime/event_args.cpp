/*
 * Supplies the objects a web view hands to its host: settings, a resource request and response,
 * and the arguments of the events. Each constructor registers one face whose vtable starts as
 * fault-recording stubs and has the supported slots replaced by captureless lambdas, which get
 * back to the object through owner(). What a handler sets through a put_ method stays in the
 * object after the handler returns. Each implemented slot first checks that it runs on the loop
 * thread, and text is handed out as a fresh COM allocation that the caller frees.
 */
#include "event_args.hpp"

#include <cstring>
#include <map>

namespace stand_in {

// Measures first, then converts. With length -1 the measured size counts the terminator, so L"abc"
// gives 4 and a string of 3. A null pointer, an empty text and a failed conversion (size 0) all
// come back as an empty string.
std::string utf8(LPCWSTR text) {
    if (text == nullptr) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string result(static_cast<std::size_t>(size - 1), '\0');
    // Writes size bytes, one more than the string's length; the extra one is the terminator, which
    // falls on the string's own closing null.
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring wide(const std::string& text) {
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered before
    // the call.
    if (text.empty()) return {};
    // The length is passed explicitly, so no terminator is counted and the size fits the result as
    // it is. It counts UTF-16 units, not bytes or characters: a two-byte UTF-8 letter gives 1, a
    // four-byte one gives a surrogate pair, 2.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

// Text returned through a COM out parameter must come from CoTaskMemAlloc, because the receiver
// frees it with CoTaskMemFree. The terminator is copied too: two letters take three units, 6
// bytes. The result is null when the allocation fails, and the getters below pass that on with
// S_OK.
LPWSTR co_text(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return copy;
}

namespace {

// A settings property: recorded when the program sets it, and read back as set.
#define SETTING(Name)                                                                             \
    vtable.put_##Name = [](ICoreWebView2Settings3* self, BOOL value) -> HRESULT {                 \
        check_thread("ICoreWebView2Settings::put_" #Name);                                        \
        journal(std::string("call ICoreWebView2Settings::put_" #Name " ") + (value ? "1" : "0")); \
        values()[#Name] = value;                                                                  \
        (void)self;                                                                               \
        return S_OK;                                                                              \
    };                                                                                            \
    vtable.get_##Name = [](ICoreWebView2Settings3* self, BOOL* value) -> HRESULT {                \
        check_thread("ICoreWebView2Settings::get_" #Name);                                        \
        (void)self;                                                                               \
        auto found = values().find(#Name);                                                        \
        *value = found == values().end() ? TRUE : found->second;                                  \
        return S_OK;                                                                              \
    };

// One map for the whole process, so every Settings object reads and writes the same values.
// Nothing locks it; its users are the settings slots, which are meant for the loop thread only.
std::map<std::string, BOOL>& values() {
    static std::map<std::string, BOOL> set;
    return set;
}

// Each SETTING line fills a put and a get slot and uses the property's name as the map key.
// Setting IsStatusBarEnabled to FALSE journals "call ICoreWebView2Settings::put_IsStatusBarEnabled
// 0" and stores FALSE under "IsStatusBarEnabled"; a property never set reads as TRUE. A property
// not listed keeps its stub, so using it records a fault.
ICoreWebView2Settings3Vtbl settings_vtable() {
    auto vtable = stub_vtable<ICoreWebView2Settings3Vtbl>();
    SETTING(IsScriptEnabled)
    SETTING(IsWebMessageEnabled)
    SETTING(AreDefaultScriptDialogsEnabled)
    SETTING(IsStatusBarEnabled)
    SETTING(AreDevToolsEnabled)
    SETTING(AreDefaultContextMenusEnabled)
    SETTING(AreHostObjectsAllowed)
    SETTING(IsZoomControlEnabled)
    SETTING(IsBuiltInErrorPageEnabled)
    SETTING(AreBrowserAcceleratorKeysEnabled)
    return vtable;
}
#undef SETTING

}  // namespace

Settings::Settings() {
    // Static because the face stores only the vtable's address: it must outlive every object, and
    // all instances can share it as it holds no state of their own. The argument classes below do
    // the same.
    static const auto vtable = settings_vtable();
    // One face can answer for all three identifiers because each later settings interface extends
    // the earlier one, so the first slots of the newest vtable are those of the older interfaces.
    add_face(face_, &vtable, "ICoreWebView2Settings",
             {&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3});
}

// -- resources ------------------------------------------------------------------------------

WebResourceResponse::WebResourceResponse(IStream* content, int status, const std::wstring& reason,
                                         const std::wstring& headers)
    : content_(content), status_(status), reason_(reason), headers_(headers) {
    // The response keeps its own reference to the stream until its destructor, so the maker may
    // release its reference at once. A null stream means a response without a body.
    if (content_ != nullptr) content_->lpVtbl->AddRef(content_);
    static const auto vtable = [] {
        auto v = stub_vtable<ICoreWebView2WebResourceResponseVtbl>();
        v.get_StatusCode = [](ICoreWebView2WebResourceResponse* self, int* status) -> HRESULT {
            check_thread("ICoreWebView2WebResourceResponse::get_StatusCode");
            *status = owner<WebResourceResponse>(self).status_;
            return S_OK;
        };
        v.get_ReasonPhrase = [](ICoreWebView2WebResourceResponse* self, LPWSTR* reason) -> HRESULT {
            check_thread("ICoreWebView2WebResourceResponse::get_ReasonPhrase");
            *reason = co_text(owner<WebResourceResponse>(self).reason_);
            return S_OK;
        };
        v.get_Content = [](ICoreWebView2WebResourceResponse* self, IStream** content) -> HRESULT {
            check_thread("ICoreWebView2WebResourceResponse::get_Content");
            *content = owner<WebResourceResponse>(self).content_;
            // The caller gets a reference of its own. A response without content gives null and
            // still S_OK.
            if (*content != nullptr) (*content)->lpVtbl->AddRef(*content);
            return S_OK;
        };
        return v;
    }();
    add_face(face_, &vtable, "ICoreWebView2WebResourceResponse", {&IID_ICoreWebView2WebResourceResponse});
}

WebResourceResponse::~WebResourceResponse() {
    if (content_ != nullptr) content_->lpVtbl->Release(content_);
}

// Reads from the stream's current position and does not rewind, so a second call returns only what
// the first left, normally nothing. A null stream gives an empty body.
std::vector<std::uint8_t> WebResourceResponse::read_body() {
    std::vector<std::uint8_t> body;
    if (content_ == nullptr) return body;
    std::uint8_t buffer[16384];
    for (;;) {
        ULONG got = 0;
        const HRESULT read = content_->lpVtbl->Read(content_, buffer, sizeof buffer, &got);
        body.insert(body.end(), buffer, buffer + got);
        // A short read is not taken for the end; only zero bytes or a failure stops the loop. A
        // body of 40000 bytes arrives as 16384, 16384 and 7232, then a read of 0. After a failure
        // the bytes gathered so far are returned.
        if (FAILED(read) || got == 0) break;
    }
    return body;
}

// The request half of the event, an object with its own count, so that a handler may keep it after
// the arguments are gone. Address and method are fixed at construction.
class WebResourceRequestedArgs::Request final : public Object {
public:
    Request(std::wstring uri, std::wstring method) : uri_(std::move(uri)), method_(std::move(method)) {
        static const auto vtable = [] {
            auto v = stub_vtable<ICoreWebView2WebResourceRequestVtbl>();
            v.get_Uri = [](ICoreWebView2WebResourceRequest* self, LPWSTR* uri) -> HRESULT {
                check_thread("ICoreWebView2WebResourceRequest::get_Uri");
                *uri = co_text(owner<Request>(self).uri_);
                return S_OK;
            };
            v.get_Method = [](ICoreWebView2WebResourceRequest* self, LPWSTR* method) -> HRESULT {
                check_thread("ICoreWebView2WebResourceRequest::get_Method");
                *method = co_text(owner<Request>(self).method_);
                return S_OK;
            };
            // Requests never carry a body here, whatever the method: the stream is null and the
            // call succeeds.
            v.get_Content = [](ICoreWebView2WebResourceRequest*, IStream** content) -> HRESULT {
                check_thread("ICoreWebView2WebResourceRequest::get_Content");
                *content = nullptr;
                return S_OK;
            };
            return v;
        }();
        add_face(face_, &vtable, "ICoreWebView2WebResourceRequest", {&IID_ICoreWebView2WebResourceRequest});
    }

private:
    Face face_{};
    std::wstring uri_;
    std::wstring method_;
};

// The new Request starts with one reference, which belongs to these arguments and is given back in
// the destructor.
WebResourceRequestedArgs::WebResourceRequestedArgs(std::wstring uri, std::wstring method,
                                                   COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
    : request_(new Request(std::move(uri), std::move(method))), context_(context) {
    static const auto vtable = [] {
        auto v = stub_vtable<ICoreWebView2WebResourceRequestedEventArgsVtbl>();
        v.get_Request = [](ICoreWebView2WebResourceRequestedEventArgs* self,
                           ICoreWebView2WebResourceRequest** request) -> HRESULT {
            check_thread("ICoreWebView2WebResourceRequestedEventArgs::get_Request");
            // query() adds the reference the caller will release, and reports a null out pointer
            // as E_POINTER, so neither is handled here.
            return owner<WebResourceRequestedArgs>(self).request_->query(IID_ICoreWebView2WebResourceRequest,
                                                                         reinterpret_cast<void**>(request));
        };
        v.get_Response = [](ICoreWebView2WebResourceRequestedEventArgs* self,
                            ICoreWebView2WebResourceResponse** response) -> HRESULT {
            check_thread("ICoreWebView2WebResourceRequestedEventArgs::get_Response");
            *response = owner<WebResourceRequestedArgs>(self).response_;
            if (*response != nullptr) (*response)->lpVtbl->AddRef(*response);
            return S_OK;
        };
        // Stores the handler's answer, replacing any earlier one; null withdraws it.
        v.put_Response = [](ICoreWebView2WebResourceRequestedEventArgs* self,
                            ICoreWebView2WebResourceResponse* response) -> HRESULT {
            check_thread("ICoreWebView2WebResourceRequestedEventArgs::put_Response");
            auto& args = owner<WebResourceRequestedArgs>(self);
            // The new response is referenced before the old one is released, so that setting the
            // same response twice cannot delete it in between.
            if (response != nullptr) response->lpVtbl->AddRef(response);
            if (args.response_ != nullptr) args.response_->lpVtbl->Release(args.response_);
            args.response_ = response;
            return S_OK;
        };
        v.get_ResourceContext = [](ICoreWebView2WebResourceRequestedEventArgs* self,
                                   COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) -> HRESULT {
            check_thread("ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext");
            *context = owner<WebResourceRequestedArgs>(self).context_;
            return S_OK;
        };
        return v;
    }();
    add_face(face_, &vtable, "ICoreWebView2WebResourceRequestedEventArgs",
             {&IID_ICoreWebView2WebResourceRequestedEventArgs});
}

WebResourceRequestedArgs::~WebResourceRequestedArgs() {
    // Released and not deleted, because a handler may still hold the request. Going through
    // release() also puts this step under the loop-thread check.
    request_->release();
    if (response_ != nullptr) response_->lpVtbl->Release(response_);
}

// Gives the answer back as the concrete class, so that its body and status can be read directly,
// or null when no handler set one. The interface pointer is really the address of a Face, whose
// owner is the response object.
WebResourceResponse* WebResourceRequestedArgs::response() const {
    if (response_ == nullptr) return nullptr;
    // Only the environment makes responses, so every one is ours.
    auto* ours = static_cast<WebResourceResponse*>(reinterpret_cast<Face*>(response_)->owner);
    // The caller receives its own reference and must release it; in return the response stays
    // valid after these arguments are destroyed.
    ours->add_ref();
    return ours;
}

// -- navigation and windows -----------------------------------------------------------------

NavigationStartingArgs::NavigationStartingArgs(std::wstring uri, bool user_initiated, std::uint64_t id)
    : uri_(std::move(uri)), user_initiated_(user_initiated), id_(id) {
    // Of these slots only put_Cancel changes anything. The address, the user flag and the
    // navigation id are fixed when the arguments are made.
    static const auto vtable = [] {
        auto v = stub_vtable<ICoreWebView2NavigationStartingEventArgsVtbl>();
        v.get_Uri = [](ICoreWebView2NavigationStartingEventArgs* self, LPWSTR* uri) -> HRESULT {
            check_thread("ICoreWebView2NavigationStartingEventArgs::get_Uri");
            *uri = co_text(owner<NavigationStartingArgs>(self).uri_);
            return S_OK;
        };
        v.get_IsUserInitiated = [](ICoreWebView2NavigationStartingEventArgs* self, BOOL* user) -> HRESULT {
            check_thread("ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated");
            *user = owner<NavigationStartingArgs>(self).user_initiated_;
            return S_OK;
        };
        v.get_IsRedirected = [](ICoreWebView2NavigationStartingEventArgs*, BOOL* redirected) -> HRESULT {
            check_thread("ICoreWebView2NavigationStartingEventArgs::get_IsRedirected");
            *redirected = FALSE;
            return S_OK;
        };
        v.get_Cancel = [](ICoreWebView2NavigationStartingEventArgs* self, BOOL* cancel) -> HRESULT {
            check_thread("ICoreWebView2NavigationStartingEventArgs::get_Cancel");
            *cancel = owner<NavigationStartingArgs>(self).cancel_;
            return S_OK;
        };
        v.put_Cancel = [](ICoreWebView2NavigationStartingEventArgs* self, BOOL cancel) -> HRESULT {
            check_thread("ICoreWebView2NavigationStartingEventArgs::put_Cancel");
            // BOOL is an integer in which any nonzero value means true, so it is compared with
            // FALSE: a 2 is stored as true and read back as 1. The last call wins, and a handler
            // can take its cancellation back.
            owner<NavigationStartingArgs>(self).cancel_ = cancel != FALSE;
            return S_OK;
        };
        v.get_NavigationId = [](ICoreWebView2NavigationStartingEventArgs* self, UINT64* id) -> HRESULT {
            check_thread("ICoreWebView2NavigationStartingEventArgs::get_NavigationId");
            *id = owner<NavigationStartingArgs>(self).id_;
            return S_OK;
        };
        return v;
    }();
    add_face(face_, &vtable, "ICoreWebView2NavigationStartingEventArgs",
             {&IID_ICoreWebView2NavigationStartingEventArgs});
}

// Records how a handler answers a request for a new window. Handled and the given window are kept
// apart, so a request that was merely handled can be told from one that was given a window.
NewWindowRequestedArgs::NewWindowRequestedArgs(std::wstring uri) : uri_(std::move(uri)) {
    static const auto vtable = [] {
        auto v = stub_vtable<ICoreWebView2NewWindowRequestedEventArgsVtbl>();
        v.get_Uri = [](ICoreWebView2NewWindowRequestedEventArgs* self, LPWSTR* uri) -> HRESULT {
            check_thread("ICoreWebView2NewWindowRequestedEventArgs::get_Uri");
            *uri = co_text(owner<NewWindowRequestedArgs>(self).uri_);
            return S_OK;
        };
        v.put_Handled = [](ICoreWebView2NewWindowRequestedEventArgs* self, BOOL handled) -> HRESULT {
            check_thread("ICoreWebView2NewWindowRequestedEventArgs::put_Handled");
            owner<NewWindowRequestedArgs>(self).handled_ = handled != FALSE;
            return S_OK;
        };
        v.get_Handled = [](ICoreWebView2NewWindowRequestedEventArgs* self, BOOL* handled) -> HRESULT {
            check_thread("ICoreWebView2NewWindowRequestedEventArgs::get_Handled");
            *handled = owner<NewWindowRequestedArgs>(self).handled_;
            return S_OK;
        };
        v.put_NewWindow = [](ICoreWebView2NewWindowRequestedEventArgs* self, ICoreWebView2* window) -> HRESULT {
            check_thread("ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow");
            // Only the fact that a window was given is kept. The pointer is not stored and no
            // reference is taken, and a later call with null resets the record to false.
            owner<NewWindowRequestedArgs>(self).given_window_ = window != nullptr;
            return S_OK;
        };
        v.get_IsUserInitiated = [](ICoreWebView2NewWindowRequestedEventArgs*, BOOL* user) -> HRESULT {
            check_thread("ICoreWebView2NewWindowRequestedEventArgs::get_IsUserInitiated");
            *user = TRUE;
            return S_OK;
        };
        return v;
    }();
    add_face(face_, &vtable, "ICoreWebView2NewWindowRequestedEventArgs",
             {&IID_ICoreWebView2NewWindowRequestedEventArgs});
}

// The JSON form and the plain text are passed in separately and neither is derived from the other,
// so the maker of the event has to keep them in agreement. The text is given out only when is_text
// is true.
WebMessageReceivedArgs::WebMessageReceivedArgs(std::wstring source, std::wstring json, bool is_text, std::wstring text)
    : source_(std::move(source)), json_(std::move(json)), is_text_(is_text), text_(std::move(text)) {
    static const auto vtable = [] {
        auto v = stub_vtable<ICoreWebView2WebMessageReceivedEventArgsVtbl>();
        v.get_Source = [](ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* source) -> HRESULT {
            check_thread("ICoreWebView2WebMessageReceivedEventArgs::get_Source");
            *source = co_text(owner<WebMessageReceivedArgs>(self).source_);
            return S_OK;
        };
        v.get_WebMessageAsJson = [](ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* json) -> HRESULT {
            check_thread("ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson");
            *json = co_text(owner<WebMessageReceivedArgs>(self).json_);
            return S_OK;
        };
        v.TryGetWebMessageAsString = [](ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* text) -> HRESULT {
            check_thread("ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString");
            auto& args = owner<WebMessageReceivedArgs>(self);
            // As in WebView2, a message that is not a string, such as a posted object, fails here
            // with E_INVALIDARG. The out pointer is cleared first, so a caller that frees it
            // regardless frees null. The JSON getter works for both kinds.
            if (!args.is_text_) {
                *text = nullptr;
                return E_INVALIDARG;
            }
            *text = co_text(args.text_);
            return S_OK;
        };
        return v;
    }();
    add_face(face_, &vtable, "ICoreWebView2WebMessageReceivedEventArgs",
             {&IID_ICoreWebView2WebMessageReceivedEventArgs});
}

// Carries the navigation id by which a handler can match this event with the start and completion
// of the same navigation. The maker must therefore pass the same id to all three argument objects.
ContentLoadingArgs::ContentLoadingArgs(std::uint64_t id) : id_(id) {
    static const auto vtable = [] {
        auto v = stub_vtable<ICoreWebView2ContentLoadingEventArgsVtbl>();
        v.get_IsErrorPage = [](ICoreWebView2ContentLoadingEventArgs*, BOOL* error) -> HRESULT {
            check_thread("ICoreWebView2ContentLoadingEventArgs::get_IsErrorPage");
            *error = FALSE;
            return S_OK;
        };
        v.get_NavigationId = [](ICoreWebView2ContentLoadingEventArgs* self, UINT64* id) -> HRESULT {
            check_thread("ICoreWebView2ContentLoadingEventArgs::get_NavigationId");
            *id = owner<ContentLoadingArgs>(self).id_;
            return S_OK;
        };
        return v;
    }();
    add_face(face_, &vtable, "ICoreWebView2ContentLoadingEventArgs", {&IID_ICoreWebView2ContentLoadingEventArgs});
}

// Success and error status are stored as given and not checked against each other, so the maker
// must pass a pair that fits. A handler reading only one of them sees just that half.
NavigationCompletedArgs::NavigationCompletedArgs(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, std::uint64_t id)
    : success_(success), status_(status), id_(id) {
    static const auto vtable = [] {
        auto v = stub_vtable<ICoreWebView2NavigationCompletedEventArgsVtbl>();
        v.get_IsSuccess = [](ICoreWebView2NavigationCompletedEventArgs* self, BOOL* success) -> HRESULT {
            check_thread("ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess");
            *success = owner<NavigationCompletedArgs>(self).success_;
            return S_OK;
        };
        v.get_WebErrorStatus = [](ICoreWebView2NavigationCompletedEventArgs* self,
                                  COREWEBVIEW2_WEB_ERROR_STATUS* status) -> HRESULT {
            check_thread("ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus");
            *status = owner<NavigationCompletedArgs>(self).status_;
            return S_OK;
        };
        v.get_NavigationId = [](ICoreWebView2NavigationCompletedEventArgs* self, UINT64* id) -> HRESULT {
            check_thread("ICoreWebView2NavigationCompletedEventArgs::get_NavigationId");
            *id = owner<NavigationCompletedArgs>(self).id_;
            return S_OK;
        };
        return v;
    }();
    add_face(face_, &vtable, "ICoreWebView2NavigationCompletedEventArgs",
             {&IID_ICoreWebView2NavigationCompletedEventArgs});
}

// Only the kind of failure varies between instances. Reason, exit code and description are the
// same for every failure, so code under test can be steered by the kind alone.
ProcessFailedArgs::ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {
    static const auto vtable = [] {
        auto v = stub_vtable<ICoreWebView2ProcessFailedEventArgs2Vtbl>();
        v.get_ProcessFailedKind = [](ICoreWebView2ProcessFailedEventArgs2* self,
                                     COREWEBVIEW2_PROCESS_FAILED_KIND* kind) -> HRESULT {
            check_thread("ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind");
            *kind = owner<ProcessFailedArgs>(self).kind_;
            return S_OK;
        };
        v.get_Reason = [](ICoreWebView2ProcessFailedEventArgs2*,
                          COREWEBVIEW2_PROCESS_FAILED_REASON* reason) -> HRESULT {
            check_thread("ICoreWebView2ProcessFailedEventArgs2::get_Reason");
            *reason = COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED;
            return S_OK;
        };
        v.get_ExitCode = [](ICoreWebView2ProcessFailedEventArgs2*, int* code) -> HRESULT {
            check_thread("ICoreWebView2ProcessFailedEventArgs2::get_ExitCode");
            *code = 1;
            return S_OK;
        };
        v.get_ProcessDescription = [](ICoreWebView2ProcessFailedEventArgs2*, LPWSTR* description) -> HRESULT {
            check_thread("ICoreWebView2ProcessFailedEventArgs2::get_ProcessDescription");
            *description = co_text(L"");
            return S_OK;
        };
        return v;
    }();
    // The vtable is that of the second version of the interface, which begins with the slots of
    // the first, so the one face serves both identifiers. A handler that asks for the newer
    // version therefore gets it, along with the reason and exit code.
    add_face(face_, &vtable, "ICoreWebView2ProcessFailedEventArgs",
             {&IID_ICoreWebView2ProcessFailedEventArgs, &IID_ICoreWebView2ProcessFailedEventArgs2});
}

}  // namespace stand_in
