// Any text the page sends through the bridge: parsed, routed under the application's own
// access rules and URL scope, and answered exactly once with a JSON reply.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host_config.hpp"
#include "lorvane/shell/bridge_protocol.hpp"
#include "lorvane/shell/bridge_router.hpp"

namespace {

using namespace lorvane::shell;

// Answers every call at once; the router must still answer each message exactly once.
class AnsweringServices : public PageServices {
public:
    void window_op(Operation, const nlohmann::json&, Done done) override { done(nlohmann::json(nullptr)); }
    void open_url(std::string, Done done) override { done(nlohmann::json(nullptr)); }
    void shortcut_op(Operation, const nlohmann::json&, Done done) override { done(make_error("taken")); }
    void event_op(Operation, const nlohmann::json&, Done done) override { done(nlohmann::json(nullptr)); }
    void host_command(std::string, const nlohmann::json& args, Done done) override { done(args); }
    void start_at_login_op(Operation, Done) override {}  // dropped: answered by the router
};

const UrlScope& scope() {
    static const UrlScope compiled = *UrlScope::compile(lorvane::host::url_open_scope);
    return compiled;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)parse_bridge_request(text);

    AnsweringServices services;
    namespace host = lorvane::host;
    BridgeRouter router(RouterConfig{.rules = &host::page_access_rules,
                                     .scope = &scope(),
                                     .window_label = host::window_settings.label,
                                     .app_name = host::app_identity.product_name,
                                     .app_version = host::app_identity.version,
                                     .shell_version = lorvane::project_version,
                                     .allowed_programs = host::allowed_programs},
                        services);
    int answers = 0;
    router.handle(text, [&answers](std::string reply) {
        ++answers;
        if (!nlohmann::json::accept(reply)) std::abort();  // every reply is JSON the page can read
    });
    if (answers != 1) std::abort();
    return 0;
}
