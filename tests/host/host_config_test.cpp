/*
 * Builds the host's configuration and tries its URL scope on two addresses it must accept and two
 * it must refuse.
 */
#include "host_config.hpp"

#include <gtest/gtest.h>

namespace lorvane::host {
namespace {

TEST(HostConfig_Build, CompilesTheScopeOfAddressesThePageMayOpen) {
    auto config = build_host_config();
    // Asserted, because the lines below dereference config.
    ASSERT_TRUE(config.ok()) << config.error().message;
    EXPECT_TRUE(config->url_scope.accepts("https://www.youtube.com/results?search_query=lo+fi"));
    EXPECT_TRUE(config->url_scope.accepts("mailto:someone@example.com"));
    EXPECT_FALSE(config->url_scope.accepts("javascript:alert(1)"));
    EXPECT_FALSE(config->url_scope.accepts("file:///etc/passwd"));
}

}  // namespace
}  // namespace lorvane::host
