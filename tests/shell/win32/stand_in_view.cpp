/*
 * Fills a layered window with one colour and plays the page's part on the bridge without any page.
 * The factory returned by stand_in_view_kind() builds the view, and a one-shot timer later calls
 * start(), so the first message goes out from the message loop. The token has to arrive before any
 * other traffic, because request() puts it in front of every message. After that deliver() answers
 * each shortcut event with two chained requests, the reply to the first choosing the command in
 * the second. Reply callbacks hold a plain pointer to the view, so it must outlive them.
 */
#include "stand_in_view.hpp"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace lorvane::probe {
namespace {

using shell::PageChannel;
using shell::win32::PageView;

void report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class StandInView : public PageView {
public:
    StandInView(HWND window, PageChannel& channel) : window_(window), channel_(channel) {}

    // A layered window keeps the bitmap it was last given, so a new size needs a newly painted
    // one.
    void fit(SIZE client) override { paint(client); }
    void focus() override {}

    void deliver(std::string_view message) override {
        const auto event = nlohmann::json::parse(message, nullptr, false);
        // Parsing without exceptions yields a discarded value for bad JSON, and a missing `kind`
        // reads as empty; both are ignored.
        if (event.is_discarded() || event.value("kind", "") != "shortcut") return;
        report("hot key");
        request("window", "is_visible", nlohmann::json::object(), [this](const nlohmann::json& visible) {
            request("command", visible.get<bool>() ? "hide_window" : "show_window", nlohmann::json::object(),
                    [](const nlohmann::json&) {});
        });
    }

    // The page's first steps: the token, then the hot key.
    void start() {
        channel_.receive("hello", [this](std::string token) {
            token_ = std::move(token);
            request("global_shortcut", "register", {{"shortcut", "Ctrl+`"}},
                    [](const nlohmann::json&) { report("ready"); });
        });
    }

private:
    template <typename Then>
    void request(const std::string& family, const std::string& op, const nlohmann::json& args, Then then) {
        // Sent as the token, a line break and the JSON; ids count up from 1, so the registration
        // is 1 and the first visibility question 2.
        const nlohmann::json message{{"id", next_id_++}, {"family", family}, {"op", op}, {"args", args}};
        channel_.receive(token_ + "\n" + message.dump(), [then](std::string text) {
            const auto reply = nlohmann::json::parse(text, nullptr, false);
            // A missing `ok` counts as a refusal, and `then` is not run. An accepted reply must
            // carry `value`, since at() throws without it.
            if (reply.is_discarded() || !reply.value("ok", false)) {
                report("error " + text);
                return;
            }
            then(reply.at("value"));
        });
    }

    // Every pixel in the one colour, premultiplied as a layered window takes it.
    void paint(SIZE client) {
        if (client.cx <= 0 || client.cy <= 0) return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = client.cx;
        // A negative height puts the top row first. At 32 bits a pixel rows have no padding, so
        // the fill below can run straight through.
        info.bmiHeader.biHeight = -client.cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap != nullptr) {
            const unsigned alpha = stand_in_rgba[3];
            // Adding 127 rounds to the nearest value. With alpha 0x80 the colour 20 60 C0 becomes
            // 10 30 60, so the pixel is 0x80103060.
            const auto premultiply = [alpha](unsigned char c) { return static_cast<UINT32>((c * alpha + 127) / 255); };
            const UINT32 pixel = (alpha << 24) | (premultiply(stand_in_rgba[0]) << 16) |
                                 (premultiply(stand_in_rgba[1]) << 8) | premultiply(stand_in_rgba[2]);
            auto* pixels = static_cast<UINT32*>(bits);
            for (LONG i = 0; i < client.cx * client.cy; ++i) pixels[i] = pixel;
            HGDIOBJ old = SelectObject(memory, bitmap);
            POINT source{0, 0};
            BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            if (!UpdateLayeredWindow(window_, screen, nullptr, &client, memory, &source, 0, &blend, ULW_ALPHA)) {
                report("error UpdateLayeredWindow " + std::to_string(GetLastError()));
            }
            // A bitmap still selected into a device context cannot be deleted, so the old one goes
            // back first.
            SelectObject(memory, old);
            DeleteObject(bitmap);
        }
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }

    HWND window_;
    PageChannel& channel_;
    std::string token_;
    int next_id_ = 1;
};

// Carries the view to the timer callback, which is a plain function and can capture nothing. It
// does not own the view.
StandInView* starting = nullptr;

}  // namespace

shell::win32::PageViewKind stand_in_view_kind() {
    return {.extended_style = WS_EX_LAYERED,
            .create = [](HWND window, const shell::AppContext&,
                         PageChannel& channel) -> shell::Result<std::unique_ptr<PageView>> {
                auto view = std::make_unique<StandInView>(window, channel);
                // The page starts talking once the loop runs, as a loaded page would.
                starting = view.get();
                SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR timer, DWORD) {
                    // SetTimer repeats until killed, so the first tick ends it.
                    KillTimer(nullptr, timer);
                    if (starting != nullptr) std::exchange(starting, nullptr)->start();
                });
                return std::unique_ptr<PageView>(std::move(view));
            }};
}

}  // namespace lorvane::probe
