#pragma once

// The platform's half of the page bridge played in memory, around the core's endpoint: a
// loop the test runs, a keyboard whose hot keys it presses, the events the page was handed,
// the addresses opened and the outlines reported.

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lorvane/shell/page_endpoint.hpp"

namespace lorvane::shell::fake {

class FakePage : public PagePlatform, public ShortcutBackend {
public:
    FakePage(const PageEndpointSetup& setup, WindowBackend* window);

    // As the web view does: hands `text` to the endpoint and records the answer when it comes
    // back on the loop.
    void send(std::string_view text);
    // Runs what was queued to the loop.
    void run_loop();
    // The answers the page has received, oldest first.
    std::vector<std::string> answers;

    // The bridge script's steps: the greeting, then requests under the token it returned.
    // Each runs the loop and gives the newest answer ("" when none came).
    std::string hello();
    nlohmann::json request(std::string_view family, std::string_view op,
                           nlohmann::json args = nlohmann::json::object());

    // A new document in the view.
    void new_document() { endpoint.page_changed(); }
    // The user presses a combination; nothing reaches the page unless it is held.
    void press(const std::string& canonical);

    // PagePlatform
    void deliver(std::string_view message) override { delivered.push_back(nlohmann::json::parse(message)); }
    void run_on_loop(std::function<void()> work) override { loop_.push_back(std::move(work)); }
    WindowBackend* page_window() override { return window; }
    void open_address(std::string address, PendingRequest done) override;
    void bar_laid_out(std::string_view report) override { outlines.emplace_back(report); }
    void command_press_delivered() override { ++command_presses; }
    void hot_key_refused(std::string_view why) override { refusals.emplace_back(why); }

    // ShortcutBackend
    void add(const Accelerator& accelerator, Added done) override;
    Result<void> remove(const Accelerator& accelerator) override;
    void remove_all() override { held.clear(); }
    bool contains(const Accelerator& accelerator) const override;

    WindowBackend* window;
    std::vector<nlohmann::json> delivered;  // events, parsed
    std::vector<std::string> opened;
    std::vector<std::string> outlines;
    std::set<std::string> held;             // canonical texts
    std::set<std::string> taken_elsewhere;  // combinations another program holds
    int command_presses = 0;
    std::vector<std::string> refusals;
    PageEndpoint endpoint;

private:
    std::deque<std::function<void()>> loop_;
    std::string token_;
    int next_id_ = 1;
};

}  // namespace lorvane::shell::fake
