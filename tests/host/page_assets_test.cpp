/*
 * Holds the built-in asset table to the page directory on disk, then requests what a page load
 * needs through serve_asset. The first test compares names and decompressed bytes; the second
 * follows the document to the script it names and checks the notices along the way.
 */
#include "page_assets.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "lorvane/shell/asset_server.hpp"

namespace lorvane::host {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty.
std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PageAssets_Table, HoldsEveryBuiltFileAndEachRoundTrips) {
    const fs::path dist = LORVANE_PAGE_DIR;
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        // Directories are skipped, and a file's path takes the form of a key: assets/a.js under
        // the page directory becomes "/assets/a.js".
        if (entry.is_regular_file())
            files.insert(std::string("/").append(fs::relative(entry.path(), dist).generic_string()));
    }
    std::set<std::string> keys;
    for (const shell::PageAsset& asset : asset_table.entries) keys.insert(std::string(asset.key));
    // Equal sets mean that no file lacks an entry and no entry outlives its file.
    EXPECT_EQ(keys, files);
    for (const std::string& key : files) {
        const shell::PageAsset* asset = asset_table.find(key);
        ASSERT_NE(asset, nullptr) << key;
        auto bytes = shell::decompress_asset(asset->stored);
        ASSERT_TRUE(bytes.ok()) << key;
        // The leading slash has to go: joined to dist, a path starting at the root would replace
        // it.
        EXPECT_EQ(*bytes, read_file(dist / key.substr(1))) << key;
    }
}

TEST(PageAssets_Serving, TheDocumentItsScriptAndTheLogo) {
    std::ostringstream notices;
    auto root = shell::serve_asset(asset_table, "/", notices);
    ASSERT_TRUE(root.ok());
    EXPECT_EQ(root->content_type, "text/html");
    const std::string document(root->bytes.begin(), root->bytes.end());
    EXPECT_NE(document.find("<div id=\"root\"></div>"), std::string::npos);

    // The root is no key of its own: it is found through the fallbacks, with a notice.
    EXPECT_EQ(notices.str(), "asset not found, trying fallbacks: \n");
    // Emptied so that the last check of the test covers the script and the logo alone: both must
    // be found without a fallback.
    notices.str("");

    // The document's module script is served with a script type, or it would not run.
    const auto src = document.find("src=\"/assets/");
    ASSERT_NE(src, std::string::npos);
    // The five characters skipped are src=" and the text runs up to the closing quote, giving a
    // path such as "/assets/a.js".
    const std::string script = document.substr(src + 5, document.find('"', src + 5) - (src + 5));
    auto served = shell::serve_asset(asset_table, script, notices);
    ASSERT_TRUE(served.ok()) << script;
    EXPECT_EQ(served->content_type, "text/javascript");

    // A PNG does not shrink: it is stored as one uncompressed meta-block around its bytes.
    const shell::PageAsset* logo = asset_table.find("/logo.png");
    ASSERT_NE(logo, nullptr);
    const auto original = read_file(fs::path(LORVANE_PAGE_DIR) / "logo.png");
    EXPECT_EQ(logo->stored.size(), original.size() + 4);
    auto logo_served = shell::serve_asset(asset_table, "/logo.png", notices);
    ASSERT_TRUE(logo_served.ok());
    EXPECT_EQ(logo_served->bytes, original);
    EXPECT_EQ(notices.str(), "");
}

}  // namespace
}  // namespace lorvane::host
