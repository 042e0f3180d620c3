#pragma once

// The texts a desktop portal's global shortcuts speak, free of any bus library: where the
// portal will answer a call (the request object path it builds from the caller's unique bus
// name and a handle token) and how a shortcut's trigger is written (modifiers and an
// xkbcommon key name joined by "+", e.g. "CTRL+grave").

#include <string>
#include <string_view>

#include "lorvane/shell/accelerator.hpp"
#include "lorvane/shell/result.hpp"

namespace lorvane::shell {

// The object path under which the portal exports Request and Session objects.
inline constexpr std::string_view portal_object_path = "/org/freedesktop/portal/desktop";

// A token is one object path element: ASCII letters, digits and '_', at least one.
bool is_valid_portal_token(std::string_view token);

// "/org/freedesktop/portal/desktop/request/SENDER/TOKEN", SENDER being the caller's unique
// name without its leading ':' and with every '.' made '_' (":1.42" -> "1_42"). Fails for a
// name that is not a unique name or a token that is not one path element.
Result<std::string> portal_request_path(std::string_view unique_name, std::string_view token);

// The same under ".../session/" for the session a caller creates with `token`.
Result<std::string> portal_session_path(std::string_view unique_name, std::string_view token);

// The portal's trigger text for an accelerator: modifiers as CTRL, SHIFT, ALT, LOGO, then the
// key's xkbcommon name ("a", "grave", "Return", "Page_Up", "F5").
std::string portal_trigger(const Accelerator& accelerator);

}  // namespace lorvane::shell
