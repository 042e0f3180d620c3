/*
 * Assembles the host's configuration from constants; compiling the URL pattern can fail, and that
 * error is passed up unchanged.
 */
#include "host_config.hpp"

namespace lorvane::host {

shell::Result<HostConfig> build_host_config() {
    auto scope = shell::UrlScope::compile(url_open_scope);
    if (!scope) return scope.error();
    return HostConfig{
        .identity = app_identity,
        .window = window_settings,
        .access_rules = &page_access_rules,
        .url_scope = std::move(scope).value(),
    };
}

}  // namespace lorvane::host
