#include "lorvane/shell/startup_id.hpp"

#include <charconv>

namespace lorvane::shell {

std::uint32_t startup_id_time(std::string_view startup_id) {
    constexpr std::string_view marker = "_TIME";
    const std::size_t at = startup_id.rfind(marker);
    if (at == std::string_view::npos) return 0;
    const std::string_view digits = startup_id.substr(at + marker.size());
    std::uint32_t time = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
    // The time ends the id; anything after the digits (or a time too large for the server's
    // 32 bits) means this is not one.
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return time;
}

}  // namespace lorvane::shell
