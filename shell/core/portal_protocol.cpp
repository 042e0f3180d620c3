#include "lorvane/shell/portal_protocol.hpp"

#include <array>
#include <utility>

#include "lorvane/shell/key_table.hpp"

namespace lorvane::shell {
namespace {

bool is_token_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A unique bus name is ':' followed by dot-separated elements of [A-Za-z0-9_-]; the portal's
// path element keeps them with '.' made '_'. A '-' cannot stand in an object path, and no
// bus daemon in use hands one out, so a name with one is refused rather than mangled.
// Messages here are built by appending: GCC 12 warns falsely (-Wrestrict) on a chain of
// "literal" + std::string.
Error not_a_unique_name(std::string_view unique_name) {
    std::string message = "\"";
    message.append(unique_name).append("\" is not a unique bus name");
    return make_error(std::move(message));
}

Result<std::string> sender_element(std::string_view unique_name) {
    if (unique_name.size() < 2 || unique_name[0] != ':') {
        return not_a_unique_name(unique_name);
    }
    std::string element;
    bool element_start = true;
    for (const char c : unique_name.substr(1)) {
        if (c == '.') {
            if (element_start) return not_a_unique_name(unique_name);
            element += '_';
            element_start = true;
        } else if (is_token_char(c)) {
            element += c;
            element_start = false;
        } else {
            return not_a_unique_name(unique_name);
        }
    }
    if (element_start) return not_a_unique_name(unique_name);
    return element;
}

Result<std::string> portal_path(std::string_view kind, std::string_view unique_name, std::string_view token) {
    if (!is_valid_portal_token(token)) {
        std::string message = "\"";
        message.append(token).append("\" is not a valid portal handle token");
        return make_error(std::move(message));
    }
    auto sender = sender_element(unique_name);
    if (!sender) return sender.error();
    return std::string(portal_object_path) + "/" + std::string(kind) + "/" + *sender + "/" + std::string(token);
}

// The key as a portal trigger names it: its keysym name.
std::string key_name(std::string_view key) {
    const KeyRow* row = find_key(key);
    return std::string(row != nullptr ? row->portal : key);
}

}  // namespace

bool is_valid_portal_token(std::string_view token) {
    if (token.empty()) return false;
    for (const char c : token) {
        if (!is_token_char(c)) return false;
    }
    return true;
}

Result<std::string> portal_request_path(std::string_view unique_name, std::string_view token) {
    return portal_path("request", unique_name, token);
}

Result<std::string> portal_session_path(std::string_view unique_name, std::string_view token) {
    return portal_path("session", unique_name, token);
}

std::string portal_trigger(const Accelerator& accelerator) {
    static constexpr std::array<std::pair<Modifiers, std::string_view>, 4> modifiers{
        {{Modifiers::Ctrl, "CTRL"}, {Modifiers::Shift, "SHIFT"}, {Modifiers::Alt, "ALT"}, {Modifiers::Super, "LOGO"}}};
    std::string text;
    for (const auto& [modifier, name] : modifiers) {
        if (has_modifier(accelerator.modifiers, modifier)) {
            text += name;
            text += '+';
        }
    }
    return text + key_name(accelerator.key);
}

}  // namespace lorvane::shell
