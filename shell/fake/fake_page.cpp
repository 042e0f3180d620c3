/*
 * Drives a PageEndpoint from the page's side and plays the platform and hot-key backend it calls.
 * Text goes in through send, work the endpoint queues waits until run_loop, and the answers
 * collect in order. hello must come before request, because it stores the token that request puts
 * ahead of its message.
 */
#include "fake_page.hpp"

namespace lorvane::shell::fake {

FakePage::FakePage(const PageEndpointSetup& setup, WindowBackend* window)
    : window(window), endpoint(setup, *this, *this) {}

void FakePage::send(std::string_view text) {
    endpoint.receive(text, [this](std::string answer) { answers.push_back(std::move(answer)); });
}

void FakePage::run_loop() {
    while (!loop_.empty()) {
        // Taken off the queue before it runs, so work may queue more; that also runs in this call.
        auto work = std::move(loop_.front());
        loop_.pop_front();
        work();
    }
}

std::string FakePage::hello() {
    const std::size_t before = answers.size();
    send("hello");
    run_loop();
    if (answers.size() == before) return "";
    token_ = answers.back();
    return token_;
}

nlohmann::json FakePage::request(std::string_view family, std::string_view op, nlohmann::json args) {
    const nlohmann::json message{{"id", next_id_++}, {"family", family}, {"op", op}, {"args", std::move(args)}};
    const std::size_t before = answers.size();
    // The token is the first line and the JSON the rest. dump without an indent writes no line
    // breaks of its own.
    send(token_ + "\n" + message.dump());
    run_loop();
    // A count that hasn't grown means no answer came, so an older one isn't mistaken for it.
    if (answers.size() == before) return nullptr;
    return nlohmann::json::parse(answers.back());
}

void FakePage::press(const std::string& canonical) {
    if (held.contains(canonical)) endpoint.hot_key_pressed(canonical);
}

void FakePage::open_address(std::string address, PendingRequest done) {
    opened.push_back(std::move(address));
    done.resolve(nullptr);
}

void FakePage::add(const Accelerator& accelerator, Added done) {
    // The canonical text is the key in both sets, so press must be given the same spelling.
    const std::string name = to_string(accelerator);
    if (taken_elsewhere.contains(name)) return done(make_error(name + " is held by another program"));
    held.insert(name);
    done({});
}

Result<void> FakePage::remove(const Accelerator& accelerator) {
    if (held.erase(to_string(accelerator)) == 0) return make_error(to_string(accelerator) + " is not registered");
    return {};
}

bool FakePage::contains(const Accelerator& accelerator) const { return held.contains(to_string(accelerator)); }

}  // namespace lorvane::shell::fake
