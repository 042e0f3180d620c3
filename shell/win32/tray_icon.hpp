#pragma once

// The notification-area icon with the host's menu. Version-4 callbacks: a right click comes as
// WM_CONTEXTMENU and opens the menu at the cursor, a left click as NIN_SELECT. The button-up
// messages that some systems send as well are ignored, so one click opens one menu. Events
// reach the sink on the thread that runs the owner window's procedure, the loop thread.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app_icon.hpp"
#include "lorvane/shell/app.hpp"
#include "lorvane/shell/image.hpp"
#include "lorvane/shell/result.hpp"
#include "lorvane/shell/tray.hpp"
#include "unique_handle.hpp"

namespace lorvane::shell::win32 {

class Win32TrayItem : public TrayItem {
public:
    Win32TrayItem(std::string id, UINT command, HMENU menu) : id_(std::move(id)), command_(command), menu_(menu) {}
    std::string_view id() const override { return id_; }
    // Changes the caption at once; call it on the loop thread.
    Result<void> set_title(std::string title) override;
    UINT command() const { return command_; }

private:
    std::string id_;
    UINT command_;
    HMENU menu_;  // owned by the TrayIcon
};

class TrayIcon {
public:
    using EventSink = std::function<void(const TrayEvent&)>;
    // The message the icon sends to its owner window.
    static constexpr UINT callback_message = WM_APP + 1;

    static Result<std::unique_ptr<TrayIcon>> create(HWND owner, const TrayMenu& menu, const RgbaImage& image,
                                                    EventSink sink);
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;
    ~TrayIcon();

    // The owner's window procedure hands every message here first; true when it was the
    // icon's (its callback, or the notification area being created anew).
    bool handle_message(UINT message, WPARAM wparam, LPARAM lparam);

    Win32TrayItem* item(std::string_view id);

private:
    TrayIcon(HWND owner, UniqueMenu menu, UniqueIcon icon, EventSink sink);
    Result<void> add();
    void open_menu(int x, int y);

    HWND owner_;
    UniqueMenu menu_;
    UniqueIcon icon_;
    EventSink sink_;
    UINT taskbar_created_;
    bool added_ = false;
    std::vector<std::unique_ptr<Win32TrayItem>> items_;
};

}  // namespace lorvane::shell::win32
