/*
 * Puts an icon with a popup menu into the notification area and turns its callbacks into
 * TrayEvents. create() builds the menu, gives each item a command number and adds the icon;
 * handle_message() then sorts what arrives at the owner window, and open_menu() maps the chosen
 * number back to an item's id. The tray owns the menu that its items change by handle.
 */
#include "tray_icon.hpp"

#include <shellapi.h>
#include <windowsx.h>

#include "wide_text.hpp"

namespace lorvane::shell::win32 {
namespace {

constexpr UINT icon_id = 1;
constexpr UINT first_command = 1;  // TrackPopupMenu answers 0 for "nothing chosen"

// Owner window and icon_id together name the icon, so adding, versioning and deleting must all
// start from these same values.
NOTIFYICONDATAW icon_data(HWND owner) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = icon_id;
    return data;
}

Result<void> set_caption(HMENU menu, UINT command, std::string_view title) {
    auto text = to_wide(title);
    if (!text) return text.error();
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = text->data();
    // FALSE makes command an identifier, not a position in the menu.
    if (!SetMenuItemInfoW(menu, command, FALSE, &info)) {
        return make_error("cannot set the caption of tray item " + std::to_string(command));
    }
    return {};
}

}  // namespace

Result<void> Win32TrayItem::set_title(std::string title) { return set_caption(menu_, command_, title); }

TrayIcon::TrayIcon(HWND owner, UniqueMenu menu, UniqueIcon icon, EventSink sink)
    : owner_(owner),
      menu_(std::move(menu)),
      icon_(std::move(icon)),
      sink_(std::move(sink)),
      taskbar_created_(RegisterWindowMessageW(L"TaskbarCreated")) {}

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(HWND owner, const TrayMenu& menu, const RgbaImage& image,
                                                   EventSink sink) {
    auto icon = make_icon(image);
    if (!icon) return icon.error();
    UniqueMenu popup(CreatePopupMenu());
    if (!popup) return make_error("cannot create the tray menu");
    // The tray takes the menu and icon before the menu is filled, so each early return below frees
    // both.
    std::unique_ptr<TrayIcon> tray(new TrayIcon(owner, std::move(popup), std::move(*icon), std::move(sink)));
    const HMENU popup_menu = tray->menu_.get();

    // Numbers follow menu order: three items get 1, 2 and 3.
    UINT command = first_command;
    for (const MenuItem& item : menu.items) {
        auto caption = to_wide(item.title);
        if (!caption) return caption.error();
        UINT flags = MF_STRING;
        if (!item.enabled) flags |= MF_GRAYED;
        if (item.checked) flags |= MF_CHECKED;
        if (!AppendMenuW(popup_menu, flags, command, caption->c_str())) return make_error("cannot fill the tray menu");
        tray->items_.push_back(std::make_unique<Win32TrayItem>(item.id, command, popup_menu));
        ++command;
    }
    if (auto added = tray->add(); !added) return added.error();
    return tray;
}

// The icon leaves the notification area here, before the members free its image and menu.
TrayIcon::~TrayIcon() {
    if (added_) {
        NOTIFYICONDATAW data = icon_data(owner_);
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
}

Result<void> TrayIcon::add() {
    // An icon and a callback, no tooltip.
    NOTIFYICONDATAW data = icon_data(owner_);
    data.uFlags = NIF_ICON | NIF_MESSAGE;
    data.uCallbackMessage = callback_message;
    data.hIcon = icon_.get();
    if (!Shell_NotifyIconW(NIM_ADD, &data)) return make_error("cannot add the notification-area icon");
    // Set before the version is requested, so that the destructor still removes the icon if that
    // request fails.
    added_ = true;
    data.uVersion = NOTIFYICON_VERSION_4;
    if (!Shell_NotifyIconW(NIM_SETVERSION, &data)) return make_error("the notification area refuses version 4");
    return {};
}

bool TrayIcon::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    // Registration gives 0 on failure, which is also WM_NULL; without the second test, the WM_NULL
    // that open_menu() posts would count as a new taskbar.
    if (message == taskbar_created_ && taskbar_created_ != 0) {
        // The notification area was started again and knows no icons: put ours back.
        added_ = false;
        (void)add();
        return true;
    }
    if (message != callback_message) return false;
    // Under version 4 the low word of lparam is the event, and wparam holds the screen position as
    // signed halves, which may be negative on a monitor left of the primary one.
    switch (LOWORD(lparam)) {
    case WM_CONTEXTMENU:
        sink_(TrayEvent{TrayEventKind::RightClick, {}});
        open_menu(GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam));
        break;
    case NIN_SELECT:
    case NIN_KEYSELECT:
        sink_(TrayEvent{TrayEventKind::LeftClick, {}});
        break;
    case WM_LBUTTONDBLCLK:
        sink_(TrayEvent{TrayEventKind::DoubleClick, {}});
        break;
    default:
        break;
    }
    return true;
}

void TrayIcon::open_menu(int x, int y) {
    // The menu closes when the user clicks elsewhere only if its owner is in the foreground.
    SetForegroundWindow(owner_);
    // Blocks until the menu closes; TPM_RETURNCMD makes the choice the return value instead of a
    // WM_COMMAND to the owner.
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(
        menu_.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_BOTTOMALIGN | TPM_LEFTALIGN, x, y, 0, owner_, nullptr));
    // A message to the owner after the menu lets it close properly the next time it is opened.
    PostMessageW(owner_, WM_NULL, 0, 0);
    // A dismissed menu gives 0, which matches no item, so no event is sent.
    for (const auto& item : items_) {
        if (item->command() == chosen) {
            sink_(TrayEvent{TrayEventKind::MenuItem, std::string(item->id())});
            return;
        }
    }
}

// Gives the first match, or null for an unknown id; the tray keeps ownership, so the pointer dies
// with it.
Win32TrayItem* TrayIcon::item(std::string_view id) {
    for (const auto& item : items_) {
        if (item->id() == id) return item.get();
    }
    return nullptr;
}

}  // namespace lorvane::shell::win32
