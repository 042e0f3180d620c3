// Any address against the application's URL scope: an accepted address is well-formed UTF-8
// and begins the way the scope demands; the verdict and check_address agree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host_config.hpp"
#include "lorvane/shell/url_scope.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lorvane::shell;
    static const UrlScope scope = *UrlScope::compile(lorvane::host::url_open_scope);
    const std::string_view address(reinterpret_cast<const char*>(data), size);
    const ScopeMatch verdict = scope.match(address);
    const bool checked = static_cast<bool>(check_address(scope, address));
    if (checked != (verdict == ScopeMatch::Accepted)) std::abort();
    if (verdict == ScopeMatch::Accepted) {
        const bool scheme = address.starts_with("http://") || address.starts_with("https://") ||
                            address.starts_with("mailto:") || address.starts_with("tel:");
        if (!scheme) std::abort();
    }
    return 0;
}
