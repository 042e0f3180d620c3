// The start-at-login commands of the bridge, the same over every kind of entry.
#include "lorvane/shell/start_at_login.hpp"

namespace lorvane::shell {

// Each case turns the backend's answer into a Result that holds JSON: enable and disable give null
// on success, the query gives a boolean, and a failure passes on the backend's own error.
Result<nlohmann::json> run_start_at_login_operation(StartAtLogin& start_at_login, Operation op) {
    const auto null_or_error = [](Result<void> done) -> Result<nlohmann::json> {
        if (!done) return done.error();
        return nlohmann::json(nullptr);
    };
    switch (op) {
    case Operation::AutostartEnable:
        return null_or_error(start_at_login.enable());
    case Operation::AutostartDisable:
        return null_or_error(start_at_login.disable());
    case Operation::AutostartIsEnabled: {
        auto enabled = start_at_login.is_enabled();
        if (!enabled) return enabled.error();
        return nlohmann::json(*enabled);
    }
    default:
        // An operation from another family ends here as an error, before the backend is touched.
        return make_error("not a start-at-login operation");
    }
}

}  // namespace lorvane::shell
