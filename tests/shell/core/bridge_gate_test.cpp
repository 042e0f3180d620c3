/*
 * Follows one gate through its states: closed, opened by a single hello that hands out a
 * 32-character token, then closed again by new_page, after which the next hello gives a different
 * token. A message passes only as the token, a newline and the request, and admit returns the
 * request with that prefix removed.
 */
#include "lorvane/shell/bridge_gate.hpp"

#include <string>

#include <gtest/gtest.h>

namespace lorvane::shell {
namespace {

std::string answer_of(BridgeGate& gate, std::string_view message) {
    auto result = gate.admit(message);
    auto* answer = std::get_if<BridgeGate::Answer>(&result);
    return answer != nullptr ? answer->text : "<admitted>";
}

const std::string refusal =
    R"({"id":0,"ok":false,"error":"bridge message refused: it does not come from the application's page"})";

TEST(BridgeGateTest, AdmitsOnlyMessagesCarryingTheTokenOfThisPage) {
    BridgeGate gate;
    EXPECT_EQ(answer_of(gate, "x\n{}"), refusal) << "nothing passes before hello";
    const std::string token = answer_of(gate, "hello");
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(answer_of(gate, "hello"), refusal) << "a second hello would hand the token to anyone";

    auto passed = gate.admit(token + "\n{\"id\":3}");
    ASSERT_TRUE(std::holds_alternative<BridgeGate::Admitted>(passed));
    EXPECT_EQ(std::get<BridgeGate::Admitted>(passed).request, "{\"id\":3}");
    // In turn: no newline after the token, one character too many, an empty token, and a token
    // without its first character.
    for (const std::string& wrong : {token, token + "x\n{}", std::string("\n{}"), token.substr(1) + "\n{}"}) {
        EXPECT_EQ(answer_of(gate, wrong), refusal) << wrong;
    }

    gate.new_page();
    EXPECT_EQ(answer_of(gate, token + "\n{}"), refusal) << "the old page's token dies with it";
    const std::string next = answer_of(gate, "hello");
    EXPECT_EQ(next.size(), 32u);
    EXPECT_NE(next, token);
}

}  // namespace
}  // namespace lorvane::shell
