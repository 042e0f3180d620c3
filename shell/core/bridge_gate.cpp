#include "lorvane/shell/bridge_gate.hpp"

#include <random>

#include "lorvane/shell/bridge_protocol.hpp"

namespace lorvane::shell {
namespace {

std::string new_token() {
    std::random_device device;
    std::string token;
    static constexpr char digits[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) token.push_back(digits[device() % 16]);
    return token;
}

}  // namespace

std::variant<BridgeGate::Answer, BridgeGate::Admitted> BridgeGate::admit(std::string_view message) {
    if (!issued_ && message == "hello") {
        if (token_.empty()) token_ = new_token();
        issued_ = true;
        return Answer{token_};
    }
    const std::size_t newline = message.find('\n');
    if (!issued_ || newline == std::string_view::npos || message.substr(0, newline) != token_) {
        return Answer{encode_error(0, "bridge message refused: it does not come from the application's page")};
    }
    return Admitted{message.substr(newline + 1)};
}

void BridgeGate::new_page() {
    token_ = new_token();
    issued_ = false;
}

}  // namespace lorvane::shell
