#include "web_view/request_filter.hpp"

#include <glib/gstdio.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <sys/statvfs.h>
#include <unistd.h>

#include "glib/gobject_ptr.hpp"
#include "lorvane/shell/request_rules.hpp"
#include "web_view/page_scheme.hpp"

namespace lorvane::shell::gtk {
namespace {

// Every compiled filter of ours is stored under this prefix followed by the digest of the
// rule text it was compiled from, so rules that change (another origin, a new build) never
// meet a filter compiled from older ones, and older ones can be told apart and removed.
constexpr std::string_view filter_prefix = "requests-";
// The web view keeps a compiled filter in its store folder under this prefix and the id.
constexpr std::string_view stored_file_prefix = "ContentRuleList-";
// Next to it, the digest of the compiled file as we saved it: the web view checks only the
// stored file's header and length when loading it, so a file damaged inside would otherwise
// be trusted as the wall.
constexpr std::string_view digest_suffix = ".sha256";
// The last resort when neither folder of the profile can hold the compiled filter: a fresh
// private folder under the system's temporary folder, for this start only.
constexpr std::string_view scratch_pattern = "lorvane-requests-XXXXXX";
// What a folder must have free to take the compiled filter (a few kilobytes) and its digest.
constexpr std::uint64_t filter_room = 256 * 1024;

struct FilterUnref {
    void operator()(WebKitUserContentFilter* filter) const { webkit_user_content_filter_unref(filter); }
};
using FilterPtr = std::unique_ptr<WebKitUserContentFilter, FilterUnref>;

std::string sha256_hex(const void* data, gsize size) {
    GCharPtr hex(g_compute_checksum_for_data(G_CHECKSUM_SHA256, static_cast<const guchar*>(data), size));
    return hex.get();
}

struct Attempt {
    GObjectPtr<WebKitUserContentManager> manager;
    GBytesPtr rules;
    std::string id;
    std::vector<std::string> folders;  // still to try, first last
    std::string folder;                // the one being tried
    std::string failures;
    std::function<void(Wall)> ready;
    bool scratch_tried = false;
    bool in_scratch = false;  // `folder` is ours alone and goes once the wall is up

    std::string stored_file() const { return folder + "/" + std::string(stored_file_prefix) + id; }
    std::string digest_file() const { return folder + "/" + id + std::string(digest_suffix); }
};

// The digest of the compiled file in the folder, or "" when it cannot be read.
std::string stored_file_digest(const std::string& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return {};
    GCharPtr owned(contents);
    return sha256_hex(contents, length);
}

// Whether the folder holds a compiled filter for these rules that is, byte for byte, the one
// we saved there.
bool stored_filter_intact(const Attempt& attempt) {
    gchar* recorded = nullptr;
    if (!g_file_get_contents(attempt.digest_file().c_str(), &recorded, nullptr, nullptr)) return false;
    GCharPtr owned(recorded);
    const std::string actual = stored_file_digest(attempt.stored_file());
    return !actual.empty() && actual == g_strstrip(recorded);
}

// Empties and removes the scratch folder. The web view holds the compiled filter in memory
// once it has handed it over, so nothing is read from the folder afterwards.
void remove_scratch(const std::string& folder) {
    if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
        while (const gchar* name = g_dir_read_name(dir)) g_remove((folder + "/" + name).c_str());
        g_dir_close(dir);
    }
    if (g_rmdir(folder.c_str()) != 0)
        g_printerr("cannot remove the request filter's temporary folder %s: %s\n", folder.c_str(), g_strerror(errno));
}

// Drops the filters compiled from older rules, and their digests, once the wall is up.
void removed(GObject* source, GAsyncResult* result, gpointer) {
    ErrorSlot error;
    webkit_user_content_filter_store_remove_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, error.out());
}

void fetched(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::string> current(static_cast<std::string*>(data));
    auto* store = WEBKIT_USER_CONTENT_FILTER_STORE(source);
    std::unique_ptr<gchar*, decltype(&g_strfreev)> ids(
        webkit_user_content_filter_store_fetch_identifiers_finish(store, result), g_strfreev);
    if (!ids) return;
    const std::string folder = webkit_user_content_filter_store_get_path(store);
    for (gchar** id = ids.get(); *id != nullptr; ++id) {
        const std::string_view name = *id;
        if (name == *current || !(name == "requests" || name.starts_with(filter_prefix))) continue;
        g_remove((folder + "/" + std::string(name) + std::string(digest_suffix)).c_str());
        webkit_user_content_filter_store_remove(store, *id, nullptr, removed, nullptr);
    }
}

void remove_older_filters(WebKitUserContentFilterStore* store, const std::string& current) {
    webkit_user_content_filter_store_fetch_identifiers(store, nullptr, fetched, new std::string(current));
}

void put_up(Attempt& attempt, WebKitUserContentFilterStore* store, WebKitUserContentFilter* filter) {
    webkit_user_content_manager_add_filter(attempt.manager.get(), filter);
    if (attempt.in_scratch) {
        remove_scratch(attempt.folder);
        g_printerr(
            "the web view's request filter was compiled in a temporary folder, now removed; it is "
            "compiled again at every start until the cache or data folder can keep it:%s\n",
            attempt.failures.c_str());
    } else {
        remove_older_filters(store, attempt.id);
    }
    attempt.ready(Wall::Up);
}

// A fresh folder only we can enter, or "" (with the reason added to the failures).
std::string make_scratch_folder(Attempt& attempt) {
    ErrorSlot error;
    GCharPtr made(g_dir_make_tmp(std::string(scratch_pattern).c_str(), error.out()));
    if (!made) {
        attempt.failures += std::string("\n  a temporary folder: ") + error.message();
        return {};
    }
    return made.get();
}

void try_next(std::unique_ptr<Attempt> attempt);

void saved(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Attempt> attempt(static_cast<Attempt*>(data));
    auto* store = WEBKIT_USER_CONTENT_FILTER_STORE(source);
    ErrorSlot error;
    FilterPtr filter(webkit_user_content_filter_store_save_finish(store, result, error.out()));
    if (!filter) {
        attempt->failures += "\n  " + attempt->folder + ": " + error.message();
        if (attempt->in_scratch) remove_scratch(attempt->folder);
        try_next(std::move(attempt));
        return;
    }
    // Without its digest the file is compiled again at the next start; that costs time, not
    // the wall, so a folder that took the filter but not the digest is still used now.
    const std::string digest = attempt->in_scratch ? std::string() : stored_file_digest(attempt->stored_file());
    if (digest.empty() || !g_file_set_contents_full(attempt->digest_file().c_str(), digest.c_str(), -1,
                                                    G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr))
        g_remove(attempt->digest_file().c_str());
    g_debug("request filter compiled into %s", attempt->folder.c_str());
    put_up(*attempt, store, filter.get());
}

// Why the folder cannot take a freshly compiled filter, or "" when it can. The web view
// compiles into a file in the system's temporary folder and then moves it into the store; when
// the move fails it leaves that file behind, so a folder that cannot take the file is not
// handed to it at all.
std::string cannot_take_filter(const std::string& folder) {
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return g_strerror(errno);
    if (access(folder.c_str(), W_OK) != 0) return g_strerror(errno);
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) == 0 && static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize < filter_room)
        return "no room for the filter";
    return {};
}

void compile(std::unique_ptr<Attempt> attempt, WebKitUserContentFilterStore* store) {
    if (const std::string problem = attempt->in_scratch ? std::string() : cannot_take_filter(attempt->folder);
        !problem.empty()) {
        attempt->failures += "\n  " + attempt->folder + ": " + problem;
        try_next(std::move(attempt));
        return;
    }
    // A digest left from an earlier file must not vouch for the one about to be written.
    g_remove(attempt->digest_file().c_str());
    // The store keeps itself alive while it works; the attempt lives until `saved`.
    Attempt* owned = attempt.release();
    webkit_user_content_filter_store_save(store, owned->id.c_str(), owned->rules.get(), nullptr, saved, owned);
}

void loaded(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Attempt> attempt(static_cast<Attempt*>(data));
    auto* store = WEBKIT_USER_CONTENT_FILTER_STORE(source);
    ErrorSlot error;
    FilterPtr filter(webkit_user_content_filter_store_load_finish(store, result, error.out()));
    if (!filter) {
        compile(std::move(attempt), store);
        return;
    }
    g_debug("request filter loaded from %s", attempt->folder.c_str());
    put_up(*attempt, store, filter.get());
}

void try_next(std::unique_ptr<Attempt> attempt) {
    if (attempt->folders.empty() && !attempt->scratch_tried) {
        attempt->scratch_tried = true;
        std::string scratch = make_scratch_folder(*attempt);
        if (!scratch.empty()) {
            attempt->folder = std::move(scratch);
            attempt->in_scratch = true;
            auto store = GObjectPtr<WebKitUserContentFilterStore>::adopt(
                webkit_user_content_filter_store_new(attempt->folder.c_str()));
            compile(std::move(attempt), store.get());
            return;
        }
    }
    if (attempt->folders.empty()) {
        g_printerr(
            "cannot put up the web view's request filter, so the page is not loaded (it would reach "
            "the network unchecked); the tray still works:%s\n",
            attempt->failures.c_str());
        attempt->ready(Wall::Down);
        return;
    }
    attempt->in_scratch = false;
    attempt->folder = std::move(attempt->folders.back());
    attempt->folders.pop_back();
    auto store =
        GObjectPtr<WebKitUserContentFilterStore>::adopt(webkit_user_content_filter_store_new(attempt->folder.c_str()));
    if (stored_filter_intact(*attempt)) {
        Attempt* owned = attempt.release();
        webkit_user_content_filter_store_load(store.get(), owned->id.c_str(), nullptr, loaded, owned);
        return;
    }
    compile(std::move(attempt), store.get());
}

}  // namespace

void close_connections_ahead_of_requests(WebKitSettings* settings) {
    std::unique_ptr<WebKitFeatureList, decltype(&webkit_feature_list_unref)> features(
        webkit_settings_get_all_features(), webkit_feature_list_unref);
    for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
        const std::string_view name = webkit_feature_get_identifier(feature);
        if (name == "LinkPreconnect" || name == "LinkDNSPrefetch" || name == "LinkPreconnectEarlyHints")
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
}

void install_request_filter(WebKitUserContentManager* manager, std::span<const std::string_view> remote_origins,
                            std::vector<std::string> store_folders, std::function<void(Wall)> ready) {
    g_debug("putting up the request filter");
    const std::string json = request_rules_json(page_origin, remote_origins);
    auto attempt = std::make_unique<Attempt>();
    attempt->manager = GObjectPtr<WebKitUserContentManager>::add_ref(manager);
    attempt->rules.reset(g_bytes_new(json.data(), json.size()));
    attempt->id = std::string(filter_prefix) + sha256_hex(json.data(), json.size());
    attempt->folders.assign(store_folders.rbegin(), store_folders.rend());
    attempt->ready = std::move(ready);
    try_next(std::move(attempt));
}

}  // namespace lorvane::shell::gtk
