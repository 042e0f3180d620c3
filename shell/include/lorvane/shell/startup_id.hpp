#pragma once

// What a desktop hands a program it starts on the user's behalf so that the program's window
// may take the focus: an activation token on Wayland, a startup notification id on X11.

#include <cstdint>
#include <string>
#include <string_view>

namespace lorvane::shell {

struct Activation {
    std::string activation_token;  // Wayland (xdg-activation), empty when none was given
    std::string startup_id;        // X11 startup notification, empty when none was given
};

// The X server time of the user's input that an X11 startup notification id carries (its
// "_TIME<decimal>" ending, as launchers write it), or 0 when it carries none.
std::uint32_t startup_id_time(std::string_view startup_id);

}  // namespace lorvane::shell
