#pragma once

// The messages between the page and the host, as JSON texts.
//
// page -> host   {"id": <non-negative integer>, "family": <string>, "op": <string>, "args": <object, optional>}
// host -> page   {"id":N,"ok":true,"value":...} or {"id":N,"ok":false,"error":"..."}
// host -> page   {"kind":"...","payload":...}   (pushed events, such as hot-key presses)
//
// Nothing here throws: every malformed input comes back as an Error.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lorvane/shell/result.hpp"

namespace lorvane::shell {

// Limits that keep a hostile or broken page from exhausting the host.
inline constexpr std::size_t max_bridge_message_bytes = 1024 * 1024;
inline constexpr std::size_t max_bridge_nesting = 64;

struct BridgeRequest {
    std::uint64_t id = 0;
    std::string family;
    std::string op;
    nlohmann::json args = nlohmann::json::object();
};

// Parses a page message as JSON, enforcing the size and nesting limits and valid UTF-8.
Result<nlohmann::json> parse_bridge_json(std::string_view text);
// Reads the request fields out of a parsed message, checking every field's type.
Result<BridgeRequest> read_bridge_request(const nlohmann::json& message);
// Both of the above.
Result<BridgeRequest> parse_bridge_request(std::string_view text);
// The id to answer a message with: its own id when that field is readable, otherwise 0.
std::uint64_t reply_id_of(const nlohmann::json& message);

std::string encode_ok(std::uint64_t id, const nlohmann::json& value);
std::string encode_error(std::uint64_t id, std::string_view message);
std::string encode_event(std::string_view kind, const nlohmann::json& payload);

// Request arguments by name, with errors such as "argument 'url' must be a string".
Result<std::string> string_arg(const nlohmann::json& args, std::string_view name);
Result<bool> bool_arg(const nlohmann::json& args, std::string_view name);
Result<std::vector<std::string>> string_list_arg(const nlohmann::json& args, std::string_view name);

}  // namespace lorvane::shell
