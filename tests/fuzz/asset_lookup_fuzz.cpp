// Any request path against a small table of Brotli-stored assets: a path is served only as
// the bytes stored under a key of the table.
#include <brotli/encode.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "lorvane/shell/asset_server.hpp"
#include "lorvane/shell/asset_table.hpp"

namespace {

using namespace lorvane::shell;

// The result holds exactly the encoder's output: the buffer starts at the largest size the encoder
// may need, plus 16 spare bytes.
std::vector<std::uint8_t> compress(std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

// Keys are listed in sorted order and text_of gives the text for each: text_of[0] is 1, so
// "/assets/a.js" holds "console.log(1)", while "/index.html" holds texts[0].
struct Fixture {
    std::vector<std::string> texts{"<!doctype html>", "console.log(1)", "body{}"};
    std::vector<std::vector<std::uint8_t>> stored;
    std::vector<PageAsset> entries;
    AssetTable table;
    Fixture() {
        const char* keys[] = {"/assets/a.js", "/assets/b.css", "/index.html"};  // sorted
        const int text_of[] = {1, 2, 0};
        for (int i = 0; i < 3; ++i) stored.push_back(compress(texts[text_of[i]]));
        for (int i = 0; i < 3; ++i) entries.push_back(PageAsset{keys[i], stored[i]});
        table.entries = entries;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and shared by all later ones, so the texts are compressed once per
    // process.
    static const Fixture fixture;
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    std::ostringstream notices;
    auto served = serve_asset(fixture.table, path, notices);
    if (!served) return 0;
    const std::string body(served->bytes.begin(), served->bytes.end());
    bool known = false;
    // Compared with all three texts, not just the path's own, because a path that is no key may be
    // answered through a fallback.
    for (const std::string& text : fixture.texts) known = known || body == text;
    if (!known) std::abort();
    return 0;
}
