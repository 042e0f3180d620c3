#include "lorvane/shell/bridge_protocol.hpp"

#include <exception>

namespace lorvane::shell {
namespace {

using nlohmann::json;

// Deepest bracket nesting outside strings. Run before parsing so that a text of a hundred
// thousand '[' is turned away without building anything.
std::size_t nesting_depth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            in_string = true;
            break;
        case '[':
        case '{':
            deepest = std::max(deepest, ++depth);
            break;
        case ']':
        case '}':
            if (depth > 0) --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string quoted_name(std::string_view name) { return std::string("'").append(name).append("'"); }

Result<const json*> find_arg(const json& args, std::string_view name) {
    if (!args.is_object()) return make_error("arguments must be an object");
    const auto it = args.find(std::string(name));
    if (it == args.end()) return make_error("missing argument " + quoted_name(name));
    return &*it;
}

}  // namespace

Result<nlohmann::json> parse_bridge_json(std::string_view text) {
    if (text.size() > max_bridge_message_bytes) {
        return make_error("message too large: " + std::to_string(text.size()) + " bytes");
    }
    if (nesting_depth(text) > max_bridge_nesting) {
        return make_error("message nested deeper than " + std::to_string(max_bridge_nesting) + " levels");
    }
    try {
        // The parser checks UTF-8 and surrogate pairs in strings and throws on them.
        return json::parse(text.begin(), text.end());
    } catch (const std::exception& e) {
        return make_error(std::string("malformed message: ") + e.what());
    }
}

Result<BridgeRequest> read_bridge_request(const nlohmann::json& message) {
    if (!message.is_object()) return make_error("message must be an object");
    BridgeRequest request;

    const auto id = message.find("id");
    if (id == message.end()) return make_error("missing field 'id'");
    if (!id->is_number_unsigned()) return make_error("field 'id' must be a non-negative integer");
    request.id = id->get<std::uint64_t>();

    for (auto [field, target] : {std::pair{"family", &request.family}, std::pair{"op", &request.op}}) {
        const auto it = message.find(field);
        if (it == message.end()) return make_error(std::string("missing field '") + field + "'");
        if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
            return make_error(std::string("field '") + field + "' must be a non-empty string");
        }
        *target = it->get<std::string>();
    }

    const auto args = message.find("args");
    if (args != message.end()) {
        if (!args->is_object()) return make_error("field 'args' must be an object");
        request.args = *args;
    }
    return request;
}

Result<BridgeRequest> parse_bridge_request(std::string_view text) {
    auto message = parse_bridge_json(text);
    if (!message) return message.error();
    return read_bridge_request(*message);
}

std::uint64_t reply_id_of(const nlohmann::json& message) {
    if (!message.is_object()) return 0;
    const auto id = message.find("id");
    if (id == message.end() || !id->is_number_unsigned()) return 0;
    return id->get<std::uint64_t>();
}

std::string encode_ok(std::uint64_t id, const nlohmann::json& value) {
    return "{\"id\":" + std::to_string(id) + ",\"ok\":true,\"value\":" + dump(value) + "}";
}

std::string encode_error(std::uint64_t id, std::string_view message) {
    return "{\"id\":" + std::to_string(id) + ",\"ok\":false,\"error\":" + dump(json(std::string(message))) + "}";
}

std::string encode_event(std::string_view kind, const nlohmann::json& payload) {
    return "{\"kind\":" + dump(json(std::string(kind))) + ",\"payload\":" + dump(payload) + "}";
}

Result<std::string> string_arg(const nlohmann::json& args, std::string_view name) {
    auto arg = find_arg(args, name);
    if (!arg) return arg.error();
    if (!(*arg)->is_string()) return make_error("argument " + quoted_name(name) + " must be a string");
    return (*arg)->get<std::string>();
}

Result<bool> bool_arg(const nlohmann::json& args, std::string_view name) {
    auto arg = find_arg(args, name);
    if (!arg) return arg.error();
    if (!(*arg)->is_boolean()) return make_error("argument " + quoted_name(name) + " must be a boolean");
    return (*arg)->get<bool>();
}

Result<std::vector<std::string>> string_list_arg(const nlohmann::json& args, std::string_view name) {
    auto arg = find_arg(args, name);
    if (!arg) return arg.error();
    const json& list = **arg;
    auto wrong = [&] { return make_error("argument " + quoted_name(name) + " must be a list of strings"); };
    if (!list.is_array()) return wrong();
    std::vector<std::string> items;
    items.reserve(list.size());
    for (const json& item : list) {
        if (!item.is_string()) return wrong();
        items.push_back(item.get<std::string>());
    }
    return items;
}

}  // namespace lorvane::shell
