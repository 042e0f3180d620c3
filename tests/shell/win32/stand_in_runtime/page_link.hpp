#pragma once

// The stand-in runtime's loop and its link to the page process: a window of its own on the
// loop thread, through which every event reaches the program later, from the program's own
// message loop, as the runtime's do; and a loopback connection (port in
// LORVANE_STAND_IN_PORT) to the Node process that runs the page, one JSON text a line.

#include <functional>

#include <nlohmann/json.hpp>

namespace stand_in {

// Starts the loop window and the link on the calling thread, which becomes the loop thread.
// Later calls do nothing. `incoming` runs on the loop thread for each message of the page.
void start_loop(std::function<void(const nlohmann::json&)> incoming);
// Runs `task` on the loop thread, later, from the loop.
void later(std::function<void()> task);
// Sends a message to the page process (any thread); dropped when there is none.
void send_to_page(const nlohmann::json& message);
bool page_connected();

}  // namespace stand_in
