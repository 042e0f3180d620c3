/*
 * Feeds BridgeRouter raw JSON requests and checks both ends: the reply the page would get and the
 * call, if any, that reached the services. RecordingServices plays the platform's side; it writes
 * each call down as one line of text and then answers, drops, throws or keeps the callback, as its
 * mode says. The fixture builds a router over these services, and its handle() collects the
 * replies to one message, which works only while they come during the call. The last test goes
 * around the router and runs run_event_operation directly, with a callback for pushed events and a
 * PendingRequest for the answer.
 */
#include "lorvane/shell/bridge_router.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "page_rules_fixture.hpp"

namespace lorvane::shell {
namespace {

using nlohmann::json;

// Records every call as "service op args" and answers according to `mode`.
class RecordingServices : public PageServices {
public:
    // AnswerTwice gives a success and then an error, so the reply that survives shows which one
    // counted. Drop lets the callback die uncalled, and Keep stores it in `kept` so that a test
    // can answer after handle() has returned.
    enum class Mode { AnswerNull, AnswerTwice, Drop, Throw, Keep };
    Mode mode = Mode::AnswerNull;
    std::vector<std::string> calls;
    // In the order of the requests, so kept[0] belongs to the first one. An entry keeps its
    // request open until it is called or destroyed.
    std::vector<Done> kept;

    // dump() writes compact JSON, which is why the expected texts have no spaces inside the
    // braces. A request without args is recorded with {}.
    void window_op(Operation op, const json& args, Done done) override {
        serve("window_op " + name_of(op) + " " + args.dump(), std::move(done));
    }
    void open_url(std::string address, Done done) override { serve("open_url " + address, std::move(done)); }
    void shortcut_op(Operation op, const json& args, Done done) override {
        serve("shortcut_op " + name_of(op) + " " + args.dump(), std::move(done));
    }
    void event_op(Operation op, const json& args, Done done) override {
        serve("event_op " + name_of(op) + " " + args.dump(), std::move(done));
    }
    void host_command(std::string name, const json& args, Done done) override {
        serve("host_command " + name + " " + args.dump(), std::move(done));
    }
    void start_at_login_op(Operation op, Done done) override {
        serve("start_at_login_op " + name_of(op), std::move(done));
    }

private:
    // The operation's name on the bridge, as the table gives it.
    static std::string name_of(Operation op) {
        // Searches by enumerator and takes the first match. An operation without a row comes out
        // as "?", which fails the comparison of the call instead of stopping the test run.
        for (const OperationEntry& entry : bridge_operations()) {
            if (entry.operation == op) return std::string(entry.name);
        }
        return "?";
    }

    void serve(std::string call, Done done) {
        // Written down before the mode is looked at, so a call that is dropped or ends in an
        // exception still shows in `calls`.
        calls.push_back(std::move(call));
        switch (mode) {
        case Mode::AnswerNull:
            done(json(nullptr));
            break;
        case Mode::AnswerTwice:
            done(json("first"));
            done(make_error("second"));
            break;
        case Mode::Drop:
            break;
        case Mode::Throw:
            // `done` is destroyed uncalled while the stack unwinds, just as in Drop, yet the reply
            // expected for this mode carries the exception's text and not the message for a
            // dropped request.
            throw std::runtime_error("backend broke");
        case Mode::Keep:
            kept.push_back(std::move(done));
            break;
        }
    }
};

class BridgeRouterTest : public ::testing::Test {
protected:
    BridgeRouterTest() : scope_(UrlScope::compile(test::url_pattern).value()) {}

    // Handles `text` and returns every reply it produced.
    std::vector<json> handle(std::string_view text) {
        // The callback below refers to this local vector, so it must not be called after handle()
        // returns. Tests in Keep mode therefore pass the router a callback of their own. Parsing
        // each reply makes comparisons independent of key order and spacing.
        std::vector<json> replies;
        router_.handle(text, [&](std::string reply) { replies.push_back(json::parse(reply)); });
        return replies;
    }

    static json ok(std::uint64_t id, json value) { return {{"id", id}, {"ok", true}, {"value", std::move(value)}}; }
    static json error(std::uint64_t id, std::string message) {
        return {{"id", id}, {"ok", false}, {"error", std::move(message)}};
    }

    // The order of these members matters: router_ is built from the address of scope_ and from
    // services_, so both must exist before it, and being last it is destroyed first.
    UrlScope scope_;
    RecordingServices services_;
    BridgeRouter router_{RouterConfig{&test::page_rules, &scope_, "main", "Lorvane", "0.0.0", "1.4.2", {}}, services_};
};

// Rows without a call are settled by the router alone. The refusals are kept apart by their texts:
// window.foo is an unknown operation, window.center is known but not allowed, and fs is not
// enabled as a whole. A label other than "main" fails even for minimize, which the rules allow.
TEST_F(BridgeRouterTest, RoutesEachFamily) {
    struct Case {
        std::string message;
        json reply;
        std::optional<std::string> call;  // the one service call expected, if any
    };
    // Row 16 expects the pattern word for word in the error text, so the expectation is built from
    // the same constant that scope_ was compiled from.
    const std::string pattern = std::string(test::url_pattern);
    const std::vector<Case> cases{
        {R"({"id":1,"family":"command","op":"show_window"})", ok(1, nullptr), "host_command show_window {}"},
        {R"({"id":2,"family":"command","op":"reboot","args":{"a":1}})", ok(2, nullptr),
         "host_command reboot {\"a\":1}"},
        {R"({"id":3,"family":"autostart","op":"is_enabled"})", ok(3, nullptr), "start_at_login_op is_enabled"},
        {R"({"id":4,"family":"autostart","op":"toggle"})", error(4, "unknown operation autostart.toggle"), {}},
        {R"({"id":5,"family":"window","op":"minimize","args":{"label":"main"}})", ok(5, nullptr),
         "window_op minimize {\"label\":\"main\"}"},
        {R"({"id":6,"family":"window","op":"is_minimized"})", ok(6, nullptr), "window_op is_minimized {}"},
        {R"({"id":7,"family":"window","op":"minimize","args":{"label":"settings"}})",
         error(7, "window not found: settings"),
         {}},
        {R"({"id":8,"family":"window","op":"minimize","args":{"label":1}})",
         error(8, "argument 'label' must be a string"),
         {}},
        {R"({"id":9,"family":"window","op":"show","args":{"label":"main"}})",
         error(9, "window.show is not allowed"),
         {}},
        {R"({"id":10,"family":"window","op":"center"})", error(10, "window.center is not allowed"), {}},
        {R"({"id":11,"family":"window","op":"create"})", error(11, "window.create is not allowed"), {}},
        {R"({"id":12,"family":"window","op":"foo"})", error(12, "unknown operation window.foo"), {}},
        {R"({"id":13,"family":"fs","op":"read_file"})", error(13, "fs is not enabled"), {}},
        {R"({"id":14,"family":"dialog","op":"message"})", error(14, "dialog is not enabled"), {}},
        {R"({"id":15,"family":"shell","op":"open","args":{"url":"https://www.youtube.com/results?search_query=lo+fi"}})",
         ok(15, nullptr), "open_url https://www.youtube.com/results?search_query=lo+fi"},
        {R"({"id":16,"family":"shell","op":"open","args":{"url":"file:///etc/passwd"}})",
         error(16, "url not allowed by the scope \"" + pattern + "\""),
         {}},
        {R"({"id":17,"family":"shell","op":"open","args":{}})", error(17, "missing argument 'url'"), {}},
        {R"({"id":31,"family":"shell","op":"open","args":{"url":"https://example.com\u0000.evil"}})",
         error(31, "the address contains a NUL character"),
         {}},
        {R"({"id":18,"family":"shell","op":"open","args":{"url":5}})",
         error(18, "argument 'url' must be a string"),
         {}},
        {R"({"id":19,"family":"shell","op":"execute","args":{"program":"sh"}})",
         error(19, "program not allowed: sh"),
         {}},
        {R"({"id":20,"family":"shell","op":"kill","args":{"pid":1}})", error(20, "no such program"), {}},
        {R"({"id":21,"family":"shell","op":"stdin_write"})", error(21, "no such program"), {}},
        {R"({"id":22,"family":"global_shortcut","op":"register","args":{"shortcut":"Ctrl+`"}})", ok(22, nullptr),
         "shortcut_op register {\"shortcut\":\"Ctrl+`\"}"},
        {R"({"id":23,"family":"event","op":"listen","args":{"event":"x"}})", ok(23, nullptr),
         "event_op listen {\"event\":\"x\"}"},
        {R"({"id":24,"family":"app","op":"name"})", ok(24, "Lorvane"), {}},
        {R"({"id":25,"family":"app","op":"version"})", ok(25, "0.0.0"), {}},
        {R"({"id":26,"family":"app","op":"shell_version"})", ok(26, "1.4.2"), {}},
        {R"({"id":27,"family":"app","op":"hide"})", error(27, "app.hide is not allowed"), {}},
        {R"({"id":28,"family":"notification","op":"is_permission_granted"})", ok(28, false), {}},
        {R"({"id":29,"family":"notification","op":"request_permission"})", ok(29, "denied"), {}},
        {R"({"id":30,"family":"notification","op":"notify"})", error(30, "notification.notify is not allowed"), {}},
    };
    for (const Case& c : cases) {
        // The services live as long as the fixture, so without this the second row would still see
        // the first row's call.
        services_.calls.clear();
        const auto replies = handle(c.message);
        // Must be an ASSERT: replies[0] below would read past the end if no reply had come.
        ASSERT_EQ(replies.size(), 1u) << c.message;
        EXPECT_EQ(replies[0], c.reply) << c.message;
        if (c.call) {
            EXPECT_EQ(services_.calls, std::vector<std::string>{*c.call}) << c.message;
        } else {
            // The streamed text is evaluated only when the expectation fails, and then `calls` has
            // an entry, so front() is valid.
            EXPECT_TRUE(services_.calls.empty()) << c.message << " called " << services_.calls.front();
        }
    }
}

TEST_F(BridgeRouterTest, MalformedMessagesGetAnErrorReply) {
    struct Case {
        std::string message;
        std::uint64_t id;
    };
    const Case cases[] = {
        {"", 0},
        {R"({"id":3,"family":"window")", 0},  // truncated: the id cannot be trusted
        {std::string(100'000, '['), 0},
        {R"({"id":-3,"family":"window","op":"minimize"})", 0},
        {R"({"id":3,"family":5,"op":"minimize"})", 3},
        {R"({"id":4,"family":"window"})", 4},
        {R"({"id":5,"family":"window","op":"minimize","args":[]})", 5},
        {R"({"id":6,"family":"event","op":"emit","args":{"t":"\ud800"}})", 0},
    };
    for (const Case& c : cases) {
        const auto replies = handle(c.message);
        // Cut to 80 characters so that the row of 100,000 brackets does not flood the output.
        ASSERT_EQ(replies.size(), 1u) << c.message.substr(0, 80);
        EXPECT_EQ(replies[0]["id"], c.id) << c.message.substr(0, 80);
        EXPECT_EQ(replies[0]["ok"], false) << c.message.substr(0, 80);
        EXPECT_TRUE(replies[0]["error"].is_string());
    }
    // `calls` is not cleared between rows, so this one check covers the whole table.
    EXPECT_TRUE(services_.calls.empty());
}

// Comparing the whole vector checks the number of replies along with their content: a second
// answer or a missing one changes its size.
TEST_F(BridgeRouterTest, EveryMessageIsAnsweredExactlyOnce) {
    const std::string message = R"({"id":7,"family":"window","op":"minimize"})";

    services_.mode = RecordingServices::Mode::AnswerTwice;
    EXPECT_EQ(handle(message), std::vector<json>{ok(7, "first")});

    services_.mode = RecordingServices::Mode::Drop;
    EXPECT_EQ(handle(message), std::vector<json>{error(7, "request dropped without an answer")});

    // The exception has to be turned into a reply inside the router; if it left handle(), it would
    // end this test as a failure.
    services_.mode = RecordingServices::Mode::Throw;
    EXPECT_EQ(handle(message), std::vector<json>{error(7, "internal error: backend broke")});
}

TEST_F(BridgeRouterTest, AnswersMayComeLater) {
    services_.mode = RecordingServices::Mode::Keep;
    // Kept as raw text, so the key order id, ok, then value or error is part of what is expected.
    // A dump of a plain json object would sort the keys and put error before id.
    std::vector<std::string> replies;
    router_.handle(R"({"id":8,"family":"command","op":"hide_window"})", [&](std::string r) { replies.push_back(r); });
    router_.handle(R"({"id":9,"family":"command","op":"nope"})", [&](std::string r) { replies.push_back(r); });
    EXPECT_TRUE(replies.empty());
    ASSERT_EQ(services_.kept.size(), 2u);

    // Answered in reverse order on purpose: the replies follow the order of the answers, and each
    // still carries the id of its own request, 9 before 8.
    services_.kept[1](make_error("command nope not found"));
    services_.kept[0](json(nullptr));
    EXPECT_EQ(replies, (std::vector<std::string>{R"({"id":9,"ok":false,"error":"command nope not found"})",
                                                 R"({"id":8,"ok":true,"value":null})"}));
    services_.kept.clear();  // answered already: dropping them adds nothing
    EXPECT_EQ(replies.size(), 2u);
}

// Both pointers may be null. The minimize request that passes in the fixture is refused here
// because there are no rules, while a host command goes through without them.
TEST(BridgeRouter, WithoutRulesOrScopeOnlyHostCommandsPass) {
    RecordingServices services;
    BridgeRouter router(RouterConfig{nullptr, nullptr, "main", "Lorvane", "0.0.0", "1.4.2", {}}, services);
    std::vector<json> replies;
    auto record = [&](std::string r) { replies.push_back(json::parse(r)); };
    router.handle(R"({"id":1,"family":"window","op":"minimize"})", record);
    router.handle(R"({"id":2,"family":"command","op":"show_window"})", record);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0]["error"], "window is not enabled");
    EXPECT_EQ(replies[1]["ok"], true);
    EXPECT_EQ(services.calls, std::vector<std::string>{"host_command show_window {}"});
}

TEST(EventOperation, EmitPushesTheEventAndListeningPushesNothing) {
    struct Case {
        Operation op;
        json args;
        std::vector<json> pushed;
    };
    // An emit without a payload is pushed with an explicit null, so the page finds the field in
    // either case.
    const Case cases[] = {
        {Operation::EventEmit,
         {{"event", "picked"}, {"payload", {{"site", "github"}}}},
         {{{"kind", "event"}, {"event", "picked"}, {"payload", {{"site", "github"}}}}}},
        {Operation::EventEmit, {{"event", "closed"}}, {{{"kind", "event"}, {"event", "closed"}, {"payload", nullptr}}}},
        {Operation::EventListen, {{"event", "picked"}}, {}},
        {Operation::EventUnlisten, {{"event", "picked"}}, {}},
    };
    for (const auto& c : cases) {
        std::vector<json> pushed;
        std::vector<Result<json>> answers;
        run_event_operation(
            c.op, c.args,
            [&](std::string_view kind, const json& payload) {
                // The kind arrives apart from the payload; it is merged into a copy so that one
                // comparison covers both.
                json entry = payload;
                entry["kind"] = kind;
                pushed.push_back(entry);
            },
            PendingRequest([&](Result<json> answer) { answers.push_back(std::move(answer)); }));
        EXPECT_EQ(pushed, c.pushed) << c.args.dump();
        // Listen and unlisten push nothing but must still be answered, once and with null, like
        // emit.
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_TRUE(answers[0].ok());
        EXPECT_EQ(answers[0].value(), nullptr);
    }
}

}  // namespace
}  // namespace lorvane::shell
