// Any program path and arguments (NUL-separated in the input) through the desktop-entry
// writer: what it writes is one line of valid UTF-8 without control characters, or an error.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../shell/core/utf8.hpp"
#include "lorvane/shell/start_at_login.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lorvane::shell;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t nul = input.find('\0'); nul != std::string::npos; nul = input.find('\0', start)) {
        parts.push_back(input.substr(start, nul - start));
        start = nul + 1;
    }
    parts.push_back(input.substr(start));
    const std::string program = parts.front();
    const std::vector<std::string> args(parts.begin() + 1, parts.end());
    auto line = desktop_exec_line(program, args);
    if (!line) return 0;
    if (!is_valid_utf8(*line)) std::abort();
    for (const char c : *line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) std::abort();
    }
    return 0;
}
