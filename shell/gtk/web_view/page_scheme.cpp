#include "web_view/page_scheme.hpp"

#include <webkit2/webkit2.h>

#include <iostream>
#include <string>
#include <vector>

#include "glib/gobject_ptr.hpp"
#include "lorvane/shell/asset_server.hpp"

namespace lorvane::shell::gtk {
namespace {

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& assets = *static_cast<const AssetTable*>(data);
    // The path alone: the host part of "lorvane://localhost/…" names nothing, and the query
    // and fragment are dropped by the asset server.
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto served = serve_asset(assets, path != nullptr ? path : "", std::cerr);
    if (!served) {
        GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().message.c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    // The response owns the decompressed bytes and frees them when the web view is done.
    auto* bytes_vector = new std::vector<std::uint8_t>(std::move(served->bytes));
    GBytesPtr bytes(g_bytes_new_with_free_func(
        bytes_vector->data(), bytes_vector->size(),
        [](gpointer owner) { delete static_cast<std::vector<std::uint8_t>*>(owner); }, bytes_vector));
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    const std::string content_type(served->content_type);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    // Module scripts and stylesheets are fetched in CORS mode even from their own origin.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(page_origin).c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const AssetTable& assets) {
    const std::string scheme(page_scheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer_request, const_cast<AssetTable*>(&assets),
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace lorvane::shell::gtk
