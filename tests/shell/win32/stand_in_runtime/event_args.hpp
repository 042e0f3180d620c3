#pragma once

// The stand-in runtime's small objects: settings, the event arguments it hands the program,
// and the request and response of a resource. Each records what the program did with it.

#include <cstdint>
#include <string>
#include <vector>

#include "com_face.hpp"

namespace stand_in {

std::string utf8(LPCWSTR text);
std::wstring wide(const std::string& text);
// A copy of `text` the caller frees with CoTaskMemFree, as the runtime's texts are.
LPWSTR co_text(const std::wstring& text);

class Settings final : public Object {
public:
    Settings();

private:
    Face face_{};
};

class WebResourceResponse final : public Object {
public:
    WebResourceResponse(IStream* content, int status, const std::wstring& reason, const std::wstring& headers);
    // The body as the program gave it (the stream read to its end) and its parts.
    std::vector<std::uint8_t> read_body();
    int status() const { return status_; }
    const std::wstring& reason() const { return reason_; }
    const std::wstring& headers() const { return headers_; }

private:
    ~WebResourceResponse() override;
    Face face_{};
    IStream* content_;
    int status_;
    std::wstring reason_;
    std::wstring headers_;
};

class WebResourceRequestedArgs final : public Object {
public:
    WebResourceRequestedArgs(std::wstring uri, std::wstring method, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
    // The response the program put, if any (a new reference).
    WebResourceResponse* response() const;

private:
    ~WebResourceRequestedArgs() override;
    class Request;
    Face face_{};
    Object* request_;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
    ICoreWebView2WebResourceResponse* response_ = nullptr;
};

class NavigationStartingArgs final : public Object {
public:
    NavigationStartingArgs(std::wstring uri, bool user_initiated, std::uint64_t id);
    bool cancelled() const { return cancel_; }

private:
    Face face_{};
    std::wstring uri_;
    bool user_initiated_;
    std::uint64_t id_;
    bool cancel_ = false;
};

class NewWindowRequestedArgs final : public Object {
public:
    explicit NewWindowRequestedArgs(std::wstring uri);
    bool handled() const { return handled_; }
    bool given_window() const { return given_window_; }

private:
    Face face_{};
    std::wstring uri_;
    bool handled_ = false;
    bool given_window_ = false;
};

class WebMessageReceivedArgs final : public Object {
public:
    // `text` is set when the page posted a string; `json` is the message as JSON either way.
    WebMessageReceivedArgs(std::wstring source, std::wstring json, bool is_text, std::wstring text);

private:
    Face face_{};
    std::wstring source_;
    std::wstring json_;
    bool is_text_;
    std::wstring text_;
};

class ContentLoadingArgs final : public Object {
public:
    explicit ContentLoadingArgs(std::uint64_t id);

private:
    Face face_{};
    std::uint64_t id_;
};

class NavigationCompletedArgs final : public Object {
public:
    NavigationCompletedArgs(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, std::uint64_t id);

private:
    Face face_{};
    bool success_;
    COREWEBVIEW2_WEB_ERROR_STATUS status_;
    std::uint64_t id_;
};

class ProcessFailedArgs final : public Object {
public:
    explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

private:
    Face face_{};
    COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// Handlers whose Invoke takes (sender, args) or (sender, nullptr), kept under their tokens.
template <typename Handler>
class Handlers {
public:
    HRESULT add(Handler* handler, EventRegistrationToken* token, const char* what) {
        check_thread(what);
        if (handler == nullptr || token == nullptr) return E_POINTER;
        handler->lpVtbl->AddRef(handler);
        token->value = ++next_;
        entries_.push_back({token->value, handler});
        journal(std::string("call ") + what);
        return S_OK;
    }
    HRESULT remove(EventRegistrationToken token, const char* what) {
        check_thread(what);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->token == token.value) {
                it->handler->lpVtbl->Release(it->handler);
                entries_.erase(it);
                break;
            }
        }
        return S_OK;
    }
    template <typename Sender, typename Args>
    void raise(Sender* sender, Args* args) {
        std::vector<Held<Handler>> now;
        for (const Entry& entry : entries_) now.emplace_back(entry.handler);
        for (const auto& handler : now) handler.get()->lpVtbl->Invoke(handler.get(), sender, args);
    }
    bool empty() const { return entries_.empty(); }
    void clear() {
        for (const Entry& entry : entries_) entry.handler->lpVtbl->Release(entry.handler);
        entries_.clear();
    }
    ~Handlers() { clear(); }

private:
    struct Entry {
        std::int64_t token;
        Handler* handler;
    };
    std::vector<Entry> entries_;
    std::int64_t next_ = 0;
};

}  // namespace stand_in
