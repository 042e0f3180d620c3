#pragma once

// Where this process keeps the few files that live only as long as it does (the tray icon):
// a folder of its own, private to the user, named after the application and the process.

#include <string>
#include <string_view>
#include <vector>

namespace lorvane::shell::gtk {

// In order of preference: the user's runtime folder, then our own cache folder. Neither may
// be writable (a read-only or missing runtime folder, a full disk), so the caller takes the
// first that accepts what it writes and falls back to the next.
std::vector<std::string> process_folder_candidates(std::string_view app_id);

// The last resort: a fresh folder (0700, a name no one can guess) under the system's temporary
// folder, made now. Empty when even that fails.
std::string make_temporary_process_folder(std::string_view app_id);

// The web view's sandbox records each of this process's sandboxed children in the runtime
// folder ("<runtime>/.flatpak/webkit-<pid>-<n>/") and never removes them; the process does so
// on its way out.
void remove_sandbox_records();

// Removes the records of this process's sandboxes whose process has ended (a web view that was
// renewed or whose process crashed), so that a long-running process does not gather them. A
// record whose process cannot be told yet stays.
void remove_records_of_ended_sandboxes();

// Removes what instances that are no longer running left behind when they could not clean up
// (the display went, a crash, SIGKILL): their process folders and their sandbox records. Only
// folders named after this application and a process that is gone are touched.
void remove_leftovers_of_ended_instances(std::string_view app_id);

}  // namespace lorvane::shell::gtk
