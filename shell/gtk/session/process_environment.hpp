#pragma once

// The web view's profile folders, and the process environment settled once, at the start,
// before any library runs a thread of its own (setenv races every getenv on other threads).

#include <string>
#include <vector>

namespace lorvane::shell::gtk {

struct ProfileFolders {
    std::string data;   // local storage and the like, under the user's data folder
    std::string cache;  // the web view's caches, under the user's cache folder
};

// The folders named after the application identifier, made private to the user (0700),
// whether they are new or left by an earlier run. A folder that cannot be made is left to
// the web view, which then keeps that part of its profile in memory.
ProfileFolders profile_folders(const std::string& identifier);

// Makes the profile folders and every folder in them 0700 again: the web view makes its own
// subfolders 0755. Run at the start and on the way out.
void make_private(const ProfileFolders& profile);

// Sets what the graphics stack and the web view read from the environment. Call before GTK.
void settle_environment(const ProfileFolders& profile);

// The variables settle_environment set (never one the user had set already). They are for
// this process and its web view only: programs started for the user go without them.
const std::vector<std::string>& own_environment();

// Where the web view may keep its compiled request filter, in order of preference.
std::vector<std::string> request_filter_folders(const ProfileFolders& profile);

}  // namespace lorvane::shell::gtk
