/*
 * Builds pieces of C++ source text in memory and puts finished text on disk. The literal and array
 * builders work purely on strings, while write_if_changed first calls read_file to compare and
 * then replaces the target through a temporary file. File failures come back as error results that
 * name the path concerned.
 */
#include "generated_source.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

namespace lorvane::tools {

namespace {

constexpr std::size_t bytes_per_line = 24;

// Explicit ranges keep the answer independent of the locale and accept negative char values, which
// the standard character functions do not.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string cpp_string_literal(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Unsigned, so the value stays within 0 to 255 and the top octal digit never exceeds 3: a
        // newline (0x0a) becomes \012 and 0xff becomes \377.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
            out += c;
        } else {
            out += '\\';
            out += static_cast<char>('0' + ((byte >> 6) & 7));
            out += static_cast<char>('0' + ((byte >> 3) & 7));
            out += static_cast<char>('0' + (byte & 7));
        }
    }
    out += '"';
    return out;
}

void append_byte_array(std::string& out, std::string_view name, std::span<const std::uint8_t> bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "constexpr std::uint8_t ";
    out += name;
    out += "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Index 0 starts a line as well, so the first value lands below the brace; the next break
        // comes at index 24.
        out += (i % bytes_per_line == 0) ? "\n    " : " ";
        out += "0x";
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
        out += ',';
    }
    out += "\n};\n";
}

bool is_identifier(std::string_view name) {
    if (name.empty() || is_ascii_digit(name.front())) {
        return false;
    }
    for (const char c : name) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_') {
            return false;
        }
    }
    return true;
}

shell::Result<std::string> read_file(const std::filesystem::path& path) {
    // Binary mode prevents newline translation, so write_if_changed compares the exact bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return shell::make_error("cannot open " + path.string());
    }
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return shell::make_error("cannot read " + path.string());
    }
    return content;
}

shell::Result<bool> write_if_changed(const std::filesystem::path& path, std::string_view content) {
    std::error_code ec;
    // An error here, or a failed read below, counts as "different" and leads to a write.
    if (std::filesystem::is_regular_file(path, ec)) {
        if (auto existing = read_file(path); existing && *existing == content) {
            return false;
        }
    }
    // A bare file name has no parent, and creating an empty path would fail.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) {
            return shell::make_error("cannot create " + path.parent_path().string() + ": " + ec.message());
        }
    }
    // Write beside the target and rename, so an interrupted build never leaves half a file.
    std::filesystem::path temporary = path;
    // Appends to the full name, so page.cpp becomes page.cpp.tmp in the same directory and the
    // rename stays within one file system.
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Closing flushes the buffer, so a late write error still reaches the check below; the
        // destructor would drop it. A failed open shows up there too.
        out.close();
        if (!out) {
            return shell::make_error("cannot write " + temporary.string());
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        return shell::make_error("cannot replace " + path.string() + ": " + ec.message());
    }
    return true;
}

}  // namespace lorvane::tools
