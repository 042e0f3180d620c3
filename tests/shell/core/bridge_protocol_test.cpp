/*
 * Covers both directions of the JSON traffic between page and host. Incoming text goes through
 * parse_bridge_request, which checks size, nesting, syntax and the type of each field before it
 * yields an id, a family, an operation and arguments. Outgoing replies and events are compared as
 * exact text, and the argument helpers are tested on values they accept and refuse. The id matters
 * throughout, since a reply carries it back and 0 stands in when none can be read.
 */
#include "lorvane/shell/bridge_protocol.hpp"

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace lorvane::shell {
namespace {

using nlohmann::json;

// The arrays sit inside the message object and its args, so the total depth is levels + 2.
std::string nested_args(std::size_t levels) {
    return R"({"id":1,"family":"event","op":"emit","args":{"x":)" + std::string(levels, '[') +
           std::string(levels, ']') + "}}";
}

TEST(BridgeProtocol, ParsesRequests) {
    auto full =
        parse_bridge_request(R"({"id":42,"family":"shell","op":"open","args":{"url":"https://ab"},"extra":[1,2]})");
    ASSERT_TRUE(full) << full.error().message;
    EXPECT_EQ(full->id, 42u);
    EXPECT_EQ(full->family, "shell");
    EXPECT_EQ(full->op, "open");
    EXPECT_EQ(full->args, json({{"url", "https://ab"}}));

    // Field order and outer spaces do not matter, 0 is a valid id, and absent args become an empty
    // object, so later code can look up arguments without testing for null.
    auto bare = parse_bridge_request(R"( {"op":"minimize","family":"window","id":0} )");
    ASSERT_TRUE(bare) << bare.error().message;
    EXPECT_EQ(bare->id, 0u);
    EXPECT_TRUE(bare->args.is_object());
    EXPECT_TRUE(bare->args.empty());

    // The largest unsigned 64-bit number must survive exactly; a detour through a double would
    // round it.
    auto largest = parse_bridge_request(R"({"id":18446744073709551615,"family":"a","op":"b"})");
    ASSERT_TRUE(largest) << largest.error().message;
    EXPECT_EQ(largest->id, std::numeric_limits<std::uint64_t>::max());

    auto unicode = parse_bridge_request(R"({"id":1,"family":"event","op":"emit","args":{"t":"\ud83d\ude00 \u00e9"}})");
    ASSERT_TRUE(unicode) << unicode.error().message;
    EXPECT_EQ(unicode->args["t"], "\xF0\x9F\x98\x80 \xC3\xA9");
}

TEST(BridgeProtocol, RejectsMalformedMessages) {
    struct Case {
        std::string text;
        std::string_view error_part;
    };
    // An id must be written as an integer: 1.0 and 1e2 are whole numbers in value but
    // floating-point in JSON, and 18446744073709551616 is one past the 64-bit range. Absent args
    // are fine, yet an explicit null is refused. Half a surrogate pair is malformed both as an
    // escape and as the raw bytes ED A0 80. With 63 arrays the depth is 65, one over the limit.
    const Case cases[] = {
        {"", "malformed"},
        {R"({"id":1,"family":"window","op":"minimize")", "malformed"},
        {R"({"id":1,"family":"window","op":"minimize"} x)", "malformed"},
        {R"({"id":1,"family":"window","op":"minimize",})", "malformed"},
        {"[1,2]", "must be an object"},
        {"null", "must be an object"},
        {R"({"family":"window","op":"minimize"})", "missing field 'id'"},
        {R"({"id":-1,"family":"window","op":"minimize"})", "'id' must be a non-negative integer"},
        {R"({"id":1.5,"family":"window","op":"minimize"})", "'id' must be a non-negative integer"},
        {R"({"id":1.0,"family":"window","op":"minimize"})", "'id' must be a non-negative integer"},
        {R"({"id":1e2,"family":"window","op":"minimize"})", "'id' must be a non-negative integer"},
        {R"({"id":"1","family":"window","op":"minimize"})", "'id' must be a non-negative integer"},
        {R"({"id":18446744073709551616,"family":"window","op":"minimize"})", "'id' must be a non-negative integer"},
        {R"({"id":true,"family":"window","op":"minimize"})", "'id' must be a non-negative integer"},
        {R"({"id":1,"op":"minimize"})", "missing field 'family'"},
        {R"({"id":1,"family":7,"op":"minimize"})", "'family' must be a non-empty string"},
        {R"({"id":1,"family":"","op":"minimize"})", "'family' must be a non-empty string"},
        {R"({"id":1,"family":"window"})", "missing field 'op'"},
        {R"({"id":1,"family":"window","op":null})", "'op' must be a non-empty string"},
        {R"({"id":1,"family":"window","op":["minimize"]})", "'op' must be a non-empty string"},
        {R"({"id":1,"family":"window","op":"minimize","args":[]})", "'args' must be an object"},
        {R"({"id":1,"family":"window","op":"minimize","args":null})", "'args' must be an object"},
        {R"({"id":1,"family":"window","op":"minimize","args":"x"})", "'args' must be an object"},
        {R"({"id":1,"family":"event","op":"emit","args":{"t":"\ud800"}})", "malformed"},
        {R"({"id":1,"family":"event","op":"emit","args":{"t":"\udc00\ud800"}})", "malformed"},
        {"{\"id\":1,\"family\":\"event\",\"op\":\"emit\",\"args\":{\"t\":\"\xFF\"}}", "malformed"},
        {"{\"id\":1,\"family\":\"event\",\"op\":\"emit\",\"args\":{\"t\":\"\xED\xA0\x80\"}}", "malformed"},
        {std::string(100'000, '['), "nested deeper than 64"},
        {nested_args(63), "nested deeper than 64"},
        {R"({"id":1,"family":"event","op":"emit","args":{"t":")" + std::string(1024 * 1024, 'a') + "\"}}", "too large"},
    };
    for (const Case& c : cases) {
        auto result = parse_bridge_request(c.text);
        // The cut to 120 characters keeps a failure readable, as some cases are 100,000 characters
        // or longer.
        ASSERT_FALSE(result) << c.text.substr(0, 120);
        EXPECT_NE(result.error().message.find(c.error_part), std::string::npos)
            << c.text.substr(0, 120) << " -> " << result.error().message;
    }
}

TEST(BridgeProtocol, NestingLimitCountsOnlyBrackets) {
    // The message object, its args and 62 arrays: 64 levels exactly.
    EXPECT_TRUE(parse_bridge_request(nested_args(62)));
    // Brackets inside strings, escaped quotes included, are text.
    const std::string in_string =
        R"({"id":1,"family":"event","op":"emit","args":{"t":"\"[[[)" + std::string(200, '[') + R"("}})";
    // The text holds 203 opening brackets after an escaped quote. A depth count that took that
    // quote for the end of the string would go far past 64 and refuse the message.
    EXPECT_TRUE(parse_bridge_request(in_string)) << in_string;
    // Just under the size limit is fine.
    const std::string prefix = R"({"id":1,"family":"event","op":"emit","args":{"t":")";
    // The 3 stands for the closing quote and two braces, which brings the message to exactly the
    // limit; the limit itself is still allowed.
    const std::string big = prefix + std::string(max_bridge_message_bytes - prefix.size() - 3, 'a') + "\"}}";
    ASSERT_EQ(big.size(), max_bridge_message_bytes);
    EXPECT_TRUE(parse_bridge_request(big));
}

// Works on a message that parsed as JSON but may not be a valid request: the id 9 is kept although
// the family is a number. A negative id, a text id or a message that is no object gives 0.
TEST(BridgeProtocol, ReplyIdIsReadWhenPossible) {
    EXPECT_EQ(reply_id_of(json::parse(R"({"id":9,"family":3})")), 9u);
    EXPECT_EQ(reply_id_of(json::parse(R"({"id":-9})")), 0u);
    EXPECT_EQ(reply_id_of(json::parse(R"({"id":"9"})")), 0u);
    EXPECT_EQ(reply_id_of(json::parse("[9]")), 0u);
}

TEST(BridgeProtocol, EncodesReplies) {
    EXPECT_EQ(encode_ok(3, nullptr), R"({"id":3,"ok":true,"value":null})");
    // The JSON library keeps object keys sorted, so "a" comes before "b" although it was added
    // second. The envelope keeps its own order, with the id first.
    EXPECT_EQ(encode_ok(4, json{{"b", 1}, {"a", json::array({true, "x"})}}),
              R"({"id":4,"ok":true,"value":{"a":[true,"x"],"b":1}})");
    EXPECT_EQ(encode_error(0, "command \"x\" not found\n"),
              R"({"id":0,"ok":false,"error":"command \"x\" not found\n"})");
    EXPECT_EQ(encode_event("shortcut", {{"shortcut", "Ctrl+`"}, {"state", "Pressed"}}),
              R"({"kind":"shortcut","payload":{"shortcut":"Ctrl+`","state":"Pressed"}})");

    // Bytes that are not UTF-8 are replaced, never thrown on, and the reply stays valid JSON.
    const std::string bad = encode_error(5, "bad \xFF byte");
    const json parsed = json::parse(bad);
    // The three bytes EF BF BD are the Unicode replacement character, put in place of the single
    // bad byte.
    EXPECT_EQ(parsed["error"], "bad \xEF\xBF\xBD byte");
    EXPECT_NO_THROW((void)encode_ok(6, json("\xC3")));
    // The event's kind is as free to hold bad bytes as its payload, so both are tried.
    EXPECT_NO_THROW((void)encode_event("\xFF", json("\xFF")));
}

TEST(BridgeProtocol, ArgumentHelpers) {
    const json args = json::parse(R"({"url":"https://ab","flag":true,"keys":["Ctrl+A","F5"],"n":1,"mixed":["a",1]})");

    auto url = string_arg(args, "url");
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, "https://ab");
    auto flag = bool_arg(args, "flag");
    ASSERT_TRUE(flag);
    EXPECT_TRUE(*flag);
    auto keys = string_list_arg(args, "keys");
    ASSERT_TRUE(keys);
    EXPECT_EQ(*keys, (std::vector<std::string>{"Ctrl+A", "F5"}));

    // A present argument of the wrong type and an absent one give different messages, each naming
    // the argument. One wrong element is enough to refuse a whole list.
    EXPECT_EQ(string_arg(args, "n").error().message, "argument 'n' must be a string");
    EXPECT_EQ(string_arg(args, "absent").error().message, "missing argument 'absent'");
    EXPECT_EQ(bool_arg(args, "url").error().message, "argument 'url' must be a boolean");
    EXPECT_EQ(string_list_arg(args, "mixed").error().message, "argument 'mixed' must be a list of strings");
    EXPECT_EQ(string_list_arg(args, "url").error().message, "argument 'url' must be a list of strings");
    // Arguments that are not an object must give an error rather than throw, as a lookup by name
    // in a JSON array otherwise could.
    EXPECT_FALSE(string_arg(json::array(), "url"));
}

}  // namespace
}  // namespace lorvane::shell
