#include "session/process_folder.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "glib/gobject_ptr.hpp"

namespace lorvane::shell::gtk {

std::vector<std::string> process_folder_candidates(std::string_view app_id) {
    const std::string name = std::string(app_id) + "-" + std::to_string(getpid());
    std::vector<std::string> candidates;
    if (const char* runtime = g_getenv("XDG_RUNTIME_DIR"); runtime != nullptr && g_path_is_absolute(runtime)) {
        candidates.push_back(std::string(runtime) + "/" + name);
    }
    // Our cache folder is ours alone (0700), so a fixed name in it is safe.
    candidates.push_back(std::string(g_get_user_cache_dir()) + "/" + std::string(app_id) + "/run/" + name);
    return candidates;
}

namespace {

// Whether no process has this id any more (one that we may not signal is still there).
bool process_gone(long pid) { return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// The number that `name` carries right after `prefix`, up to `end` (or the name's end when
// `end` is 0); nullopt when the name has another form.
std::optional<long> number_after(std::string_view name, std::string_view prefix, char end) {
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    const auto stop = end == 0 ? name.size() : name.find(end);
    if (stop == 0 || stop == std::string_view::npos) return std::nullopt;
    long value = 0;
    for (const char c : name.substr(0, stop)) {
        if (c < '0' || c > '9' || value > 10'000'000) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Removes the files directly in `folder` (never following a link) and then the folder.
void remove_flat_folder(const std::string& folder) {
    if (GDirPtr dir(g_dir_open(folder.c_str(), 0, nullptr)); dir) {
        while (const char* name = g_dir_read_name(dir.get())) {
            const std::string child = folder + "/" + name;
            GStatBuf info;
            if (g_lstat(child.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) g_remove(child.c_str());
        }
    }
    g_rmdir(folder.c_str());
}

std::string sandbox_records_folder() {
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr ? std::string(runtime) + "/.flatpak" : std::string();
}

// The process that a sandbox's record stands for: the "child-pid" of the record's
// "bwrapinfo.json", as the sandbox wrote it; nullopt until it is there and reads.
std::optional<long> sandbox_process(const std::string& record) {
    gchar* text = nullptr;
    if (!g_file_get_contents((record + "/bwrapinfo.json").c_str(), &text, nullptr, nullptr)) return std::nullopt;
    GCharPtr owned(text);
    const auto info = nlohmann::json::parse(text, nullptr, false);
    if (!info.is_object() || !info.contains("child-pid") || !info["child-pid"].is_number_integer()) return std::nullopt;
    return info["child-pid"].get<long>();
}

// Which of a process's sandbox records go.
enum class Records { All, OfEndedSandboxes };

void remove_sandbox_records_of(long pid, Records which = Records::All) {
    const std::string records = sandbox_records_folder();
    if (records.empty()) return;
    const std::string ours = "webkit-" + std::to_string(pid) + "-";
    GDirPtr dir(g_dir_open(records.c_str(), 0, nullptr));
    if (!dir) return;
    while (const char* name = g_dir_read_name(dir.get())) {
        if (!g_str_has_prefix(name, ours.c_str())) continue;
        const std::string record = records + "/" + name;
        if (which == Records::OfEndedSandboxes) {
            const auto sandbox = sandbox_process(record);
            if (!sandbox || !process_gone(*sandbox)) continue;
        }
        remove_flat_folder(record);
    }
    if (which == Records::All) g_rmdir(records.c_str());  // only when no other process has records there
}

}  // namespace

void remove_sandbox_records() { remove_sandbox_records_of(getpid()); }

void remove_records_of_ended_sandboxes() { remove_sandbox_records_of(getpid(), Records::OfEndedSandboxes); }

void remove_leftovers_of_ended_instances(std::string_view app_id) {
    const std::string prefix = std::string(app_id) + "-";
    std::vector<std::string> parents;
    for (const std::string& candidate : process_folder_candidates(app_id)) {
        parents.push_back(candidate.substr(0, candidate.rfind('/')));
    }
    for (const std::string& parent : parents) {
        GDirPtr dir(g_dir_open(parent.c_str(), 0, nullptr));
        if (!dir) continue;
        while (const char* name = g_dir_read_name(dir.get())) {
            const auto pid = number_after(name, prefix, 0);
            if (!pid || !process_gone(*pid)) continue;
            remove_flat_folder(parent + "/" + name);
            // The records of the sandbox are named after the process alone; that the process
            // was one of ours is known from its folder here.
            remove_sandbox_records_of(*pid);
        }
    }
    // The last-resort folders under the temporary folder: "<app id>-<pid>-XXXXXX".
    const std::string temporary = g_get_tmp_dir();
    if (GDirPtr dir(g_dir_open(temporary.c_str(), 0, nullptr)); dir) {
        while (const char* name = g_dir_read_name(dir.get())) {
            const auto pid = number_after(name, prefix, '-');
            if (!pid || !process_gone(*pid)) continue;
            const std::string folder = temporary + "/" + name;
            GStatBuf info;
            // Only a folder of this user's: the temporary folder is shared.
            if (g_lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) continue;
            remove_flat_folder(folder);
            remove_sandbox_records_of(*pid);
        }
    }
}

std::string make_temporary_process_folder(std::string_view app_id) {
    const std::string pattern = std::string(app_id) + "-" + std::to_string(getpid()) + "-XXXXXX";
    GCharPtr made(g_dir_make_tmp(pattern.c_str(), nullptr));
    return made ? std::string(made.get()) : std::string();
}

}  // namespace lorvane::shell::gtk
