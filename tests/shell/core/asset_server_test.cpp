/*
 * Tests the path from a request to a page file: the request is reduced to a key, the key is looked
 * up in a table of Brotli streams, the stream is unpacked and a content type is chosen. The tests
 * compress their own files with the Brotli encoder, so the unpacked bytes can be compared with
 * known originals. PageFixture holds a small page for the lookup and serving tests, and notices
 * written to a stream show when a request was answered by a fallback.
 */
#include "lorvane/shell/asset_server.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lorvane::shell {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The buffer starts at the encoder's worst-case size, so a valid input cannot fail for lack of
// room. The size variable goes in as the capacity and comes back as the number of bytes written,
// to which the buffer is then cut.
Bytes compress(const Bytes& input) {
    Bytes out(BrotliEncoderMaxCompressedSize(input.size()));
    std::size_t size = out.size();
    const bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, 22, BROTLI_MODE_GENERIC, input.size(), input.data(),
                                          &size, out.data());
    EXPECT_TRUE(ok);
    out.resize(size);
    return out;
}

// The fixed seed gives the same bytes on each run, so the sizes of the compressed streams that
// other tests rely on do not vary between runs.
Bytes random_bytes(std::size_t n) {
    std::mt19937 engine(1234);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(engine());
    return out;
}

// Each notice ends with a newline, so counting newlines counts notices.
int count_lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// A small page: a document, a script, a nested index, an incompressible image and a damaged
// document.
struct PageFixture {
    Bytes index = bytes_of("<!doctype html><title>bar</title><script type=module src=/assets/app.js></script>");
    Bytes script = bytes_of("export const greeting = 'hello';\n");
    Bytes docs = bytes_of("<!doctype html><p>docs</p>");
    Bytes png = random_bytes(1010);

    // Members are initialised in the order of declaration: the plain files must come before their
    // streams, the streams before the entries, and the entries before the table.
    Bytes stored_index = compress(index);
    Bytes stored_script = compress(script);
    Bytes stored_docs = compress(docs);
    Bytes stored_png = compress(png);
    // A stream that begins well and ends two bytes early. Unpacked it would be 5,005 bytes, more
    // than one 4,096-byte chunk.
    Bytes stored_broken = [this] {
        Bytes cut = compress(bytes_of(std::string(5000, 'x') + "about"));
        cut.resize(cut.size() - 2);
        return cut;
    }();

    std::vector<PageAsset> entries{
        {"/assets/app.js", stored_script}, {"/broken.html", stored_broken}, {"/docs/index.html", stored_docs},
        {"/index.html", stored_index},     {"/logo.png", stored_png},
    };
    AssetTable table{entries};
};

TEST(AssetServer, DecompressCrossesChunkBoundaries) {
    std::string text;
    // The 20,000 lines hold 88,890 digits plus 6 other characters each, 208,890 bytes in all. The
    // assertion on the compressed size below makes sure that the input side spans several reads
    // too.
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
    const Bytes original = bytes_of(text);  // far more than one 4,096-byte chunk either way
    const Bytes stored = compress(original);
    ASSERT_GT(stored.size(), 4096u);

    auto out = decompress_asset(stored);
    ASSERT_TRUE(out) << out.error().message;
    EXPECT_EQ(*out, original);
}

// Damage of different kinds: a stream one byte short, one that stops after 100 bytes, a complete
// stream with a byte left over, bytes that are no stream, and no bytes at all. Leftover input
// counts as an error even though the file itself unpacked in full.
TEST(AssetServer, DecompressRejectsBrokenStreams) {
    const Bytes stored = compress(random_bytes(9000));
    Bytes truncated(stored.begin(), stored.end() - 1);
    Bytes cut_in_first_chunk(stored.begin(), stored.begin() + 100);
    Bytes trailing = stored;
    trailing.push_back(0);
    Bytes garbage{0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

    for (const Bytes& damaged : {truncated, cut_in_first_chunk, trailing, garbage, Bytes{}}) {
        EXPECT_FALSE(decompress_asset(damaged)) << "stream of " << damaged.size() << " bytes";
    }
    EXPECT_TRUE(decompress_asset(compress(Bytes{})));  // an empty file is a valid stream
}

// The table does no tidying of its own: a trailing slash, another letter case or a directory name
// finds nothing. The allowances made for such requests belong to serve_asset.
TEST(AssetServer, FindIsExact) {
    const PageFixture page;
    ASSERT_NE(page.table.find("/logo.png"), nullptr);
    EXPECT_EQ(page.table.find("/logo.png")->key, "/logo.png");
    for (std::string_view missing : {"", "/", "/index", "/index.html/", "/Index.html", "/zzz", "/assets"}) {
        EXPECT_EQ(page.table.find(missing), nullptr) << missing;
    }
    EXPECT_EQ(AssetTable{}.find("/index.html"), nullptr);
}

TEST(AssetServer, ContentTypes) {
    struct Case {
        std::string_view path, type;
    };
    // Only the last extension counts, in any letter case, so "/archive.tar.js" is a script. In
    // "/v1.2/readme" the dot belongs to a directory, which leaves the file without an extension
    // and gives it the general binary type.
    const Case cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-BDDty-th.js", "text/javascript"},
        {"/a.css", "text/css"},
        {"/vite.svg", "image/svg+xml"},
        {"/logo.png", "image/png"},
        {"/data.json", "application/json"},
        {"/LOGO.PNG", "image/png"},
        {"/font.woff2", "application/octet-stream"},
        {"/v1.2/readme", "application/octet-stream"},
        {"", "application/octet-stream"},
        {"/archive.tar.js", "text/javascript"},
    };
    for (const Case& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

TEST(AssetServer, RequestsAndFallbacks) {
    const PageFixture page;
    struct Case {
        std::string_view request;
        // A pointer to member, because the cases are written without reference to a particular
        // fixture object; page.*c.expected below picks the file out of this one.
        const Bytes PageFixture::*expected;
        std::string_view type;
        int notice_lines;
    };
    // A query, a fragment or a trailing slash is dropped without a notice, so "/index.html/"
    // counts 0 lines. A request that needs a fallback counts 1, even when the fallback finds the
    // right file, as "/docs" does with "/docs/index.html".
    const Case cases[] = {
        {"", &PageFixture::index, "text/html", 1},
        {"/", &PageFixture::index, "text/html", 1},
        {"/index.html", &PageFixture::index, "text/html", 0},
        {"/index.html?x#y", &PageFixture::index, "text/html", 0},
        {"/index.html#y?x", &PageFixture::index, "text/html", 0},
        {"/index.html/", &PageFixture::index, "text/html", 0},
        {"/?q=1", &PageFixture::index, "text/html", 1},
        {"/assets/app.js", &PageFixture::script, "text/javascript", 0},
        {"/logo.png", &PageFixture::png, "image/png", 0},
        {"/docs", &PageFixture::docs, "text/html", 1},
        {"/docs/", &PageFixture::docs, "text/html", 1},
        {"/nope", &PageFixture::index, "text/html", 1},
        // The type follows the requested extension even when the document answers.
        {"/missing.css", &PageFixture::index, "text/css", 1},
        // Damaged: the miss on "/broken" and the undecodable "/broken.html" are both reported.
        {"/broken", &PageFixture::index, "text/html", 2},
        {"/broken.html", &PageFixture::index, "text/html", 2},
    };
    for (const Case& c : cases) {
        std::ostringstream notices;
        auto served = serve_asset(page.table, c.request, notices);
        ASSERT_TRUE(served) << c.request << ": " << served.error().message;
        EXPECT_EQ(served->bytes, page.*c.expected) << c.request;
        EXPECT_EQ(served->content_type, c.type) << c.request;
        EXPECT_EQ(count_lines(notices.str()), c.notice_lines) << c.request << ": " << notices.str();
    }
}

TEST(AssetServer, NoticeNamesTheMissingPath) {
    const PageFixture page;
    std::ostringstream notices;
    ASSERT_TRUE(serve_asset(page.table, "/nope?a=b", notices));
    // The newline straight after the path is part of the check: it shows that "?a=b" was removed
    // before the notice was written.
    EXPECT_NE(notices.str().find("/nope\n"), std::string::npos) << notices.str();
}

TEST(AssetServer, IncompressibleFileIsStoredVerbatim) {
    const PageFixture page;
    // An uncompressed meta-block: 3 header bytes, the file, one closing byte.
    ASSERT_EQ(page.stored_png.size(), page.png.size() + 4);
    // The stored stream is 1,010 + 4 = 1,014 bytes long, and the file sits in it unchanged from
    // offset 3.
    EXPECT_TRUE(std::equal(page.png.begin(), page.png.end(), page.stored_png.begin() + 3));
    auto out = decompress_asset(page.stored_png);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, page.png);
}

// With no "/index.html" there is nothing left to fall back on, and the near miss "/index.htm" does
// not stand in for it. The three requests give the same error because the path is named without
// its query or trailing slash.
TEST(AssetServer, TableWithoutDocumentFails) {
    const Bytes stored = compress(bytes_of("body{}"));
    const std::vector<PageAsset> entries{{"/assets/site.css", stored}, {"/index.htm", stored}};
    const AssetTable table{entries};
    for (std::string_view request : {"/nope", "/nope?x=1", "/nope/"}) {
        std::ostringstream notices;
        auto served = serve_asset(table, request, notices);
        ASSERT_FALSE(served) << request;
        EXPECT_EQ(served.error().message, "asset not found: /nope");
    }
    std::ostringstream notices;
    auto empty_table = serve_asset(AssetTable{{}}, "", notices);
    ASSERT_FALSE(empty_table);
    EXPECT_EQ(empty_table.error().message, "asset not found: ");
}

}  // namespace
}  // namespace lorvane::shell
