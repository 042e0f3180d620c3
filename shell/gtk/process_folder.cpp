/*
 * Names the folders this process may use for its own files and clears up the sandbox records left
 * under its process id. The id in each name keeps running instances apart.
 */
#include "process_folder.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <unistd.h>

#include "gobject_ptr.hpp"

namespace lorvane::shell::gtk {

std::vector<std::string> process_folder_candidates(std::string_view app_id) {
    const std::string name = std::string(app_id) + "-" + std::to_string(getpid());
    std::vector<std::string> candidates;
    // The runtime folder is preferred; a relative path there is ignored. With id "app" and process
    // 42 the candidates are "<runtime>/app-42", then "<cache>/app/run/app-42".
    if (const char* runtime = g_getenv("XDG_RUNTIME_DIR"); runtime != nullptr && g_path_is_absolute(runtime)) {
        candidates.push_back(std::string(runtime) + "/" + name);
    }
    // Our cache folder is ours alone (0700), so a fixed name in it is safe.
    candidates.push_back(std::string(g_get_user_cache_dir()) + "/" + std::string(app_id) + "/run/" + name);
    return candidates;
}

void remove_sandbox_records() {
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr) return;
    const std::string records = std::string(runtime) + "/.flatpak";
    // The closing dash matters: without it process 12 would also match "webkit-123-", a record of
    // another process.
    const std::string ours = "webkit-" + std::to_string(getpid()) + "-";
    GDirPtr dir(g_dir_open(records.c_str(), 0, nullptr));
    if (!dir) return;
    while (const char* name = g_dir_read_name(dir.get())) {
        if (!g_str_has_prefix(name, ours.c_str())) continue;
        const std::string folder = records + "/" + name;
        g_remove((folder + "/bwrapinfo.json").c_str());
        // Removes only an empty folder, so one holding anything else stays.
        g_rmdir(folder.c_str());
    }
    g_rmdir(records.c_str());  // only when no other process has records there
}

std::string make_temporary_process_folder(std::string_view app_id) {
    const std::string pattern = std::string(app_id) + "-" + std::to_string(getpid()) + "-XXXXXX";
    GCharPtr made(g_dir_make_tmp(pattern.c_str(), nullptr));
    // An empty string means that no folder could be made; callers must check for it.
    return made ? std::string(made.get()) : std::string();
}

}  // namespace lorvane::shell::gtk
