/*
 * Keeps registry values in a map from a folded key and name to either a string or bytes. Reads and
 * writes reach an entry through slot, so they agree on what counts as the same name. A missing
 * value is a successful empty read, while one of the other type is an error.
 */
#include "memory_registry.hpp"

#include <algorithm>
#include <cctype>

namespace lorvane::shell::fake {
namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    // Folds A to Z only and leaves other bytes alone, whatever the locale, so UTF-8 text isn't
    // damaged.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

}  // namespace

std::string MemoryRegistry::slot(std::string_view key, std::string_view name) {
    // The NUL between the parts keeps pairs apart: "ab" with "c" and "a" with "bc" would otherwise
    // share one slot.
    return lowered(key) + '\0' + lowered(name);
}

// Looks for the entry whatever its type, and isn't affected by refuse_changes.
bool MemoryRegistry::contains(std::string_view key, std::string_view name) const {
    return values_.contains(slot(key, name));
}

Result<std::optional<std::string>> MemoryRegistry::read_string(std::string_view key, std::string_view name) {
    const auto it = values_.find(slot(key, name));
    if (it == values_.end()) return std::optional<std::string>();
    const auto* text = std::get_if<std::string>(&it->second);
    if (text == nullptr) return make_error("registry value " + std::string(name) + " is not a string");
    return std::optional<std::string>(*text);
}

Result<void> MemoryRegistry::write_string(std::string_view key, std::string_view name, std::string_view data) {
    if (refuse_changes) return make_error("access denied to " + std::string(key));
    // Replaces an earlier value even if it was binary; from then on read_binary fails for this
    // name.
    values_[slot(key, name)] = std::string(data);
    return {};
}

Result<std::optional<std::vector<std::uint8_t>>> MemoryRegistry::read_binary(std::string_view key,
                                                                             std::string_view name) {
    const auto it = values_.find(slot(key, name));
    if (it == values_.end()) return std::optional<std::vector<std::uint8_t>>();
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&it->second);
    if (bytes == nullptr) return make_error("registry value " + std::string(name) + " is not binary");
    return std::optional<std::vector<std::uint8_t>>(*bytes);
}

Result<void> MemoryRegistry::write_binary(std::string_view key, std::string_view name,
                                          std::span<const std::uint8_t> data) {
    // Checked before the map is touched, so a refused write leaves the old value in place.
    if (refuse_changes) return make_error("access denied to " + std::string(key));
    values_[slot(key, name)] = std::vector<std::uint8_t>(data.begin(), data.end());
    return {};
}

Result<void> MemoryRegistry::delete_value(std::string_view key, std::string_view name) {
    if (refuse_changes) return make_error("access denied to " + std::string(key));
    // Erasing an absent value changes nothing and still succeeds.
    values_.erase(slot(key, name));
    return {};
}

}  // namespace lorvane::shell::fake
