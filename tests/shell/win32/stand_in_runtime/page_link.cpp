/*
 * Runs work on one chosen thread and exchanges newline-terminated JSON with the page process over
 * a loopback socket. start_loop remembers the calling thread and makes a message-only window on
 * it; later posts heap-held functions to that window, and the window procedure runs them. A
 * detached reader thread only cuts the incoming bytes into lines and posts them, so parsing and
 * the incoming callback stay on the loop thread. The window must exist before the reader starts,
 * since each line it reads is posted there.
 */
#include "page_link.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <winsock2.h>
#include <ws2tcpip.h>

#include "com_face.hpp"

namespace stand_in {
namespace {

constexpr UINT run_task = WM_APP + 1;

DWORD loop_thread = 0;
HWND loop_window = nullptr;
SOCKET page_socket = INVALID_SOCKET;
std::mutex send_lock;
std::function<void(const nlohmann::json&)> on_message;

LRESULT CALLBACK loop_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == run_task) {
        // The message owns the function that later allocated; this pointer frees it once it has
        // run.
        std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
        (*task)();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Reads lines from the page process and hands each to the loop.
void read_page() {
    // Holds what came after the last newline: a line may span several reads, and one read may hold
    // several lines.
    std::string pending;
    char buffer[65536];
    for (;;) {
        const int got = recv(page_socket, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            later([line = std::move(line)] {
                // Parsing without exceptions yields a discarded value for bad text, so one bad
                // line is journalled and the loop goes on.
                auto message = nlohmann::json::parse(line, nullptr, false);
                if (message.is_discarded()) {
                    journal("fault the page process sent no JSON: " + line.substr(0, 80));
                    return;
                }
                if (on_message) on_message(message);
            });
        }
    }
}

void connect_page() {
    const char* port = std::getenv("LORVANE_STAND_IN_PORT");
    if (port == nullptr) return;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    SOCKET connection = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "stand-in runtime: no page process on port %s\n", port);
        closesocket(connection);
        return;
    }
    const BOOL no_delay = TRUE;
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay), sizeof no_delay);
    // Set only once connected, so earlier sends are dropped, and before the thread starts, because
    // read_page reads it.
    page_socket = connection;
    std::thread(read_page).detach();
}

}  // namespace

void check_thread(const char* what) {
    // Before start_loop the thread is 0 and nothing is checked. A wrong thread is only journalled;
    // the call itself goes on.
    if (loop_thread != 0 && GetCurrentThreadId() != loop_thread)
        journal(std::string("fault off the loop thread: ") + what);
}

void journal(const std::string& line) {
    if (line.rfind("fault ", 0) == 0) std::fprintf(stderr, "stand-in runtime: %s\n", line.c_str());
    send_to_page({{"t", "journal"}, {"line", line}});
}

void start_loop(std::function<void(const nlohmann::json&)> incoming) {
    if (loop_window != nullptr) return;
    loop_thread = GetCurrentThreadId();
    on_message = std::move(incoming);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = loop_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"StandInRuntimeLoop";
    RegisterClassExW(&window_class);
    loop_window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  window_class.hInstance, nullptr);
    connect_page();
}

void later(std::function<void()> task) {
    auto* held = new std::function<void()>(std::move(task));
    // When posting fails no message owns the function, so it is freed here.
    if (!PostMessageW(loop_window, run_task, 0, reinterpret_cast<LPARAM>(held))) delete held;
}

void send_to_page(const nlohmann::json& message) {
    if (page_socket == INVALID_SOCKET) return;
    const std::string line = message.dump() + "\n";
    // Held for the whole line, since send may take only part of it and another thread's line must
    // not land in between.
    std::lock_guard hold(send_lock);
    for (std::size_t sent = 0; sent < line.size();) {
        const int put = send(page_socket, line.data() + sent, static_cast<int>(line.size() - sent), 0);
        if (put <= 0) return;
        sent += static_cast<std::size_t>(put);
    }
}

bool page_connected() { return page_socket != INVALID_SOCKET; }

}  // namespace stand_in
