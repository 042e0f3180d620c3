/*
 * Holds plain values for a tray menu and the events on it; an event refers to a menu item by its
 * text id, not by position.
 */
#pragma once

#include <string>
#include <vector>

namespace lorvane::shell {

struct MenuItem {
    std::string id;
    std::string title;
    bool enabled = true;
    bool checked = false;
    std::string accelerator;  // empty: none
};

struct TrayMenu {
    std::vector<MenuItem> items;
};

enum class TrayEventKind { MenuItem, LeftClick, RightClick, DoubleClick };

struct TrayEvent {
    TrayEventKind kind = TrayEventKind::MenuItem;
    std::string item_id;  // set for TrayEventKind::MenuItem only
};

}  // namespace lorvane::shell
