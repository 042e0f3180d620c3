#pragma once

// The door between a page and the router. The first message of a page load, "hello", is
// answered with a fresh token that only our bridge script sees; every later message must
// start with that token and a line break, and anything else is refused. A new document
// closes the door again until it says hello.

#include <string>
#include <string_view>
#include <variant>

namespace lorvane::shell {

class BridgeGate {
public:
    // What a message gets: a text to answer at once (the token, or the refusal), or the
    // request after the token, for the router.
    struct Answer {
        std::string text;
    };
    struct Admitted {
        std::string_view request;  // points into the message
    };

    std::variant<Answer, Admitted> admit(std::string_view message);
    // A new document was loaded: its page must ask for a new token.
    void new_page();

private:
    std::string token_;
    bool issued_ = false;
};

}  // namespace lorvane::shell
