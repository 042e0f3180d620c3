#pragma once

// Where the running instance of this user's session is found on the session bus, and how a
// toggle's platform data is written: what the instance service offers and what the front's
// hand-over calls, in one place.

#include <gio/gio.h>

#include <string>

#include "lorvane/shell/startup_id.hpp"

namespace lorvane::shell::gtk {

inline constexpr const char* toggle_method = "Toggle";

// The object and interface that carry the toggle, named after the application identifier
// (which is also the bus name the instance holds).
std::string object_path_for(const std::string& identifier);
std::string interface_for(const std::string& identifier);

// The toggle's one argument, a{sv}, with the keys other desktop programs use.
GVariant* platform_data(const Activation& activation);
Activation activation_from(GVariant* data);

// What the desktop gave this process for the focus, from its environment.
Activation activation_from_environment();

}  // namespace lorvane::shell::gtk
