#include "host_config.hpp"

#include <gtest/gtest.h>

namespace lorvane::host {
namespace {

TEST(HostConfig_Build, ParsesItsThreeValues) {
    auto config = build_host_config();
    ASSERT_TRUE(config.ok()) << config.error().message;
    EXPECT_EQ(config->version.major, 0);
    EXPECT_EQ(config->version.minor, 0);
    EXPECT_EQ(config->version.patch, 0);
    EXPECT_EQ(config->development_address.port, 1420);
    EXPECT_EQ(config->development_address.path, "/");
}

TEST(HostConfig_Version, AcceptsOnlyThreeNumbers) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (const Case& c :
         {Case{"0.0.0", true}, Case{"1.22.333", true}, Case{"0.0", false}, Case{"0.0.0.0", false}, Case{"a.b.c", false},
          Case{"01.0.0", false}, Case{"", false}, Case{"1.2.3-beta", false}, Case{"-1.0.0", false}}) {
        EXPECT_EQ(parse_version(c.text).ok(), c.ok) << c.text;
    }
}

TEST(HostConfig_DevelopmentAddress, NeedsSchemeHostAndPort) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (const Case& c :
         {Case{"http://localhost:1420/", true}, Case{"http://localhost:1420", true}, Case{"localhost:1420", false},
          Case{"http://localhost/", false}, Case{"http://localhost:0/", false}, Case{"http://localhost:70000/", false},
          Case{"ftp://localhost:1420/", false}}) {
        EXPECT_EQ(parse_development_address(c.text).ok(), c.ok) << c.text;
    }
}

}  // namespace
}  // namespace lorvane::host
