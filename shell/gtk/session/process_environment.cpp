#include "session/process_environment.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdint>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "glib/gobject_ptr.hpp"
#include "web_view/paint_path.hpp"

namespace lorvane::shell::gtk {
namespace {

constexpr int private_mode = 0700;

// The graphics stack maps its shader cache files into memory and writes through the mapping:
// on a disk without room that write kills the web process (SIGBUS) and the page never paints.
// The cache only saves compile time, so it is kept only where there is room to spare.
constexpr std::uint64_t shader_cache_room = 64ull * 1024 * 1024;

bool has_room_for_shader_cache(const std::string& folder) {
    if (access(folder.c_str(), W_OK) != 0) return false;
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) != 0) return false;
    return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize >= shader_cache_room;
}

// Makes `folder` and every folder inside it 0700: earlier runs may have left them more open.
void make_folder_private(const std::string& folder) {
    g_chmod(folder.c_str(), private_mode);
    GDirPtr dir(g_dir_open(folder.c_str(), 0, nullptr));
    if (!dir) return;
    while (const char* name = g_dir_read_name(dir.get())) {
        const std::string child = folder + "/" + name;
        GStatBuf info;
        if (g_lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) make_folder_private(child);
    }
}

std::string private_folder(const char* parent, const std::string& identifier) {
    GCharPtr path(g_build_filename(parent, identifier.c_str(), nullptr));
    const std::string folder(path.get());
    if (g_mkdir_with_parents(folder.c_str(), private_mode) == 0) make_folder_private(folder);
    return folder;
}

// The names settle_environment set, kept for the programs this one starts for the user.
std::vector<std::string>& set_names() {
    static std::vector<std::string> names;
    return names;
}

// Sets `name` unless the user has set it already, whose choice then stands.
void set_own(const char* name, const char* value) {
    if (g_getenv(name) != nullptr) return;
    g_setenv(name, value, TRUE);
    set_names().emplace_back(name);
}

}  // namespace

ProfileFolders profile_folders(const std::string& identifier) {
    return {private_folder(g_get_user_data_dir(), identifier), private_folder(g_get_user_cache_dir(), identifier)};
}

void make_private(const ProfileFolders& profile) {
    make_folder_private(profile.data);
    make_folder_private(profile.cache);
}

void settle_environment(const ProfileFolders& profile) {
    // The graphics stack keeps its shader cache (in a folder of its own) with the rest of the
    // web view's cache, or none at all where the disk has no room for it.
    if (has_room_for_shader_cache(profile.cache)) {
        set_own("MESA_SHADER_CACHE_DIR", profile.cache.c_str());
    } else if (g_getenv("MESA_SHADER_CACHE_DIR") == nullptr) {
        g_printerr(
            "warning: %s cannot take the graphics shader cache (not writable or nearly full); "
            "painting goes on without it\n",
            profile.cache.c_str());
        set_own("MESA_SHADER_CACHE_DISABLE", "true");
    }
    // Without a GPU the web view's graphics run on a software renderer, which spends seconds
    // compiling shaders for GPU painting before the first frame; painting on the processor
    // is faster there.
    // The web process still opens a GL display there, though it never draws with it: the
    // plain software driver is enough for that, and leaves the shader compiler of the default
    // one unstarted, with the memory it takes.
    if (paint_path() == PaintPath::Uncomposited) {
        set_own("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");
        set_own("GALLIUM_DRIVER", "softpipe");
    }
    // The page is a few kilobytes of script that runs on key presses: the interpreter is quick
    // enough, and the compilers' code and memory are not needed.
    set_own("JSC_useJIT", "0");
}

const std::vector<std::string>& own_environment() { return set_names(); }

std::vector<std::string> request_filter_folders(const ProfileFolders& profile) {
    return {profile.cache + "/content-filters", profile.data + "/content-filters"};
}

}  // namespace lorvane::shell::gtk
