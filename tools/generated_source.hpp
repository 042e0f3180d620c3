#pragma once

// Helpers for the C++ sources that the build tools generate.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "lorvane/shell/result.hpp"

namespace lorvane::tools {

// A C++ string literal (quotes included) that spells `text` byte for byte; anything but
// printable ASCII is written as a three-digit octal escape so no escape can run on.
std::string cpp_string_literal(std::string_view text);

// Appends `constexpr std::uint8_t <name>[] = {...};` with many hex bytes per line.
void append_byte_array(std::string& out, std::string_view name, std::span<const std::uint8_t> bytes);

// True when `name` can be used as a C++ identifier (letters, digits, '_', no leading digit).
bool is_identifier(std::string_view name);

// Writes `content` to `path` (creating its directory) only when the file does not already
// hold exactly that, so an unchanged output keeps its time stamp and nothing relinks.
// Answers whether the file was written.
shell::Result<bool> write_if_changed(const std::filesystem::path& path, std::string_view content);

// The whole content of a file.
shell::Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace lorvane::tools
