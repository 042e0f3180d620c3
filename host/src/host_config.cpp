#include "host_config.hpp"

#include <charconv>

namespace lorvane::host {
namespace {

shell::Result<int> parse_number(std::string_view text, std::string_view what) {
    int value = 0;
    if (text.find_first_not_of("0123456789") != std::string_view::npos) {
        return shell::make_error("invalid " + std::string(what) + " \"" + std::string(text) + "\"");
    }
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || (text.size() > 1 && text.front() == '0')) {
        return shell::make_error("invalid " + std::string(what) + " \"" + std::string(text) + "\"");
    }
    return value;
}

}  // namespace

shell::Result<SemanticVersion> parse_version(std::string_view text) {
    // major.minor.patch, each a number without leading zeros; pre-release or build suffixes
    // are not used by this program and are refused.
    std::array<int, 3> parts{};
    std::string_view rest = text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t dot = i + 1 < parts.size() ? rest.find('.') : rest.size();
        if (dot == std::string_view::npos) {
            return shell::make_error("invalid version \"" + std::string(text) + "\"");
        }
        auto number = parse_number(rest.substr(0, dot), "version part");
        if (!number) return shell::make_error("invalid version \"" + std::string(text) + "\"");
        parts[i] = *number;
        rest = dot < rest.size() ? rest.substr(dot + 1) : std::string_view{};
    }
    return SemanticVersion{parts[0], parts[1], parts[2]};
}

shell::Result<DevelopmentAddress> parse_development_address(std::string_view text) {
    const auto fail = [&] { return shell::make_error("invalid development address \"" + std::string(text) + "\""); };
    const std::size_t scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return fail();
    DevelopmentAddress address;
    address.scheme = text.substr(0, scheme_end);
    if (address.scheme != "http" && address.scheme != "https") return fail();
    std::string_view rest = text.substr(scheme_end + 3);
    const std::size_t path_start = rest.find('/');
    std::string_view authority = rest.substr(0, path_start);
    address.path = path_start == std::string_view::npos ? std::string_view{"/"} : rest.substr(path_start);
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos) return fail();
    address.host = authority.substr(0, colon);
    auto port = parse_number(authority.substr(colon + 1), "port");
    if (address.host.empty() || !port || *port <= 0 || *port > 65535) return fail();
    address.port = *port;
    return address;
}

shell::Result<HostConfig> build_host_config() {
    auto version = parse_version(app_identity.version);
    if (!version) return version.error();
    auto development_address = parse_development_address(build_settings.development_page_url);
    if (!development_address) return development_address.error();
    auto scope = shell::UrlScope::compile(url_open_scope);
    if (!scope) return scope.error();
    return HostConfig{
        .identity = app_identity,
        .version = *version,
        .window = window_settings,
        .access_rules = &page_access_rules,
        .url_scope = std::move(scope).value(),
        .tray = tray_settings,
        .build = build_settings,
        .development_address = *development_address,
    };
}

}  // namespace lorvane::host
