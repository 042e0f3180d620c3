#pragma once

// What the desktop gave a command that toggles the bar, put where the next focus request of
// this process's window finds it: on Wayland the activation token, which GDK's next focus
// request hands to the compositor (without one the compositor may leave the focus where it
// is); on X11 the input time of the startup notification id, returned here for the window's
// activation request, and the launch feedback of that id is ended.

#include <cstdint>

#include "lorvane/shell/startup_id.hpp"

namespace lorvane::shell::gtk {

// Call on the loop thread, with the display open. Returns the X time of the user's input
// the id carries; 0 where there is none (and always on Wayland).
std::uint32_t use_activation_for_next_focus(const Activation& activation);

}  // namespace lorvane::shell::gtk
