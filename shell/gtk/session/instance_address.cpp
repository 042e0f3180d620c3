/*
 * Derives the object path and interface name from the application identifier, and turns an
 * Activation into an a{sv} dictionary and back. Writer and reader share the two keys below; an
 * empty field is not written, and a key that is absent reads back as an empty string.
 */
#include "session/instance_address.hpp"

#include <algorithm>

namespace lorvane::shell::gtk {
namespace {

constexpr const char* interface_suffix = ".Summon";
// Keys of the toggle's platform data, as other desktop programs name them.
constexpr const char* token_key = "activation-token";
constexpr const char* startup_id_key = "desktop-startup-id";

}  // namespace

std::string object_path_for(const std::string& identifier) {
    // "org.example.my-bar" becomes "/org/example/my_bar": a D-Bus path element may not hold a
    // hyphen.
    std::string path = "/" + identifier;
    std::replace(path.begin(), path.end(), '.', '/');
    std::replace(path.begin(), path.end(), '-', '_');
    return path;
}

std::string interface_for(const std::string& identifier) { return identifier + interface_suffix; }

GVariant* platform_data(const Activation& activation) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    if (!activation.activation_token.empty()) {
        g_variant_builder_add(&builder, "{sv}", token_key, g_variant_new_string(activation.activation_token.c_str()));
    }
    if (!activation.startup_id.empty()) {
        g_variant_builder_add(&builder, "{sv}", startup_id_key, g_variant_new_string(activation.startup_id.c_str()));
    }
    // The result is a floating reference, which the call it is passed to sinks.
    return g_variant_builder_end(&builder);
}

Activation activation_from(GVariant* data) {
    Activation activation;
    const char* text = nullptr;
    // "&s" borrows the text from `data`, so it is copied here; a value of another type counts as
    // absent.
    if (g_variant_lookup(data, token_key, "&s", &text)) activation.activation_token = text;
    if (g_variant_lookup(data, startup_id_key, "&s", &text)) activation.startup_id = text;
    return activation;
}

Activation activation_from_environment() {
    Activation activation;
    if (const char* token = g_getenv("XDG_ACTIVATION_TOKEN")) activation.activation_token = token;
    if (const char* id = g_getenv("DESKTOP_STARTUP_ID")) activation.startup_id = id;
    return activation;
}

}  // namespace lorvane::shell::gtk
