/*
 * Compiles the request rules into a filter and adds it to the content manager, trying one store
 * folder after another. install_request_filter() builds a single Attempt, which try_next() hands
 * to WebKit and saved() takes back; a failure goes round again with the next folder. The chain
 * ends by calling `ready` once, either with the filter added or with the folders used up.
 */
#include "request_filter.hpp"

#include <webkit2/webkit2.h>

#include <memory>

#include "gobject_ptr.hpp"
#include "lorvane/shell/request_rules.hpp"
#include "page_scheme.hpp"

namespace lorvane::shell::gtk {
namespace {

constexpr const char* filter_id = "requests";

struct FilterUnref {
    void operator()(WebKitUserContentFilter* filter) const { webkit_user_content_filter_unref(filter); }
};

struct Attempt {
    GObjectPtr<WebKitUserContentManager> manager;
    GBytesPtr rules;
    std::vector<std::string> folders;  // still to try, first last
    std::string failures;
    std::function<void()> ready;
};

void try_next(std::unique_ptr<Attempt> attempt);

void saved(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Attempt> attempt(static_cast<Attempt*>(data));
    auto* store = WEBKIT_USER_CONTENT_FILTER_STORE(source);
    ErrorSlot error;
    std::unique_ptr<WebKitUserContentFilter, FilterUnref> filter(
        webkit_user_content_filter_store_save_finish(store, result, error.out()));
    if (!filter) {
        attempt->failures +=
            std::string("\n  ") + webkit_user_content_filter_store_get_path(store) + ": " + error.message();
        try_next(std::move(attempt));
        return;
    }
    webkit_user_content_manager_add_filter(attempt->manager.get(), filter.get());
    attempt->ready();
}

void try_next(std::unique_ptr<Attempt> attempt) {
    if (attempt->folders.empty()) {
        g_printerr("cannot put up the web view's request filter; the page loads without it:%s\n",
                   attempt->failures.c_str());
        attempt->ready();
        return;
    }
    // The list was stored reversed so that popping the back yields the caller's order: {"a", "b"}
    // is kept as {"b", "a"}, and "a" is tried first.
    const std::string folder = std::move(attempt->folders.back());
    attempt->folders.pop_back();
    auto store = GObjectPtr<WebKitUserContentFilterStore>::adopt(webkit_user_content_filter_store_new(folder.c_str()));
    // Fetched before the save call because argument evaluation has no fixed order: release() could
    // empty `attempt` before its rules were read. From then on saved() owns the attempt.
    GBytes* rules = attempt->rules.get();
    // The store keeps itself alive while it works.
    webkit_user_content_filter_store_save(store.get(), filter_id, rules, nullptr, saved, attempt.release());
}

}  // namespace

void install_request_filter(WebKitUserContentManager* manager, std::span<const std::string_view> remote_origins,
                            std::vector<std::string> store_folders, std::function<void()> ready) {
    const std::string json = request_rules_json(page_origin, remote_origins);
    auto attempt = std::make_unique<Attempt>();
    attempt->manager = GObjectPtr<WebKitUserContentManager>::add_ref(manager);
    attempt->rules.reset(g_bytes_new(json.data(), json.size()));
    attempt->folders.assign(store_folders.rbegin(), store_folders.rend());
    attempt->ready = std::move(ready);
    // With no folders at all, `ready` runs before this function returns, so the caller must be
    // prepared for that.
    try_next(std::move(attempt));
}

}  // namespace lorvane::shell::gtk
