#pragma once

// Every operation the page bridge knows, described once: its family, its name, the arguments
// it takes and what it answers. The router checks requests against this table and hands the
// backends an `Operation` instead of a name; the host's access table and the bridge script's
// surface are checked against it by tests, so that adding an operation is one entry here.

#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lorvane/shell/result.hpp"

namespace lorvane::shell {

enum class Family { Window, Shell, GlobalShortcut, Event, App, Notification, Dialog, Autostart };

enum class Operation {
    // window: state queries
    WindowScaleFactor,
    WindowInnerPosition,
    WindowOuterPosition,
    WindowInnerSize,
    WindowOuterSize,
    WindowIsFullscreen,
    WindowIsMinimized,
    WindowIsMaximized,
    WindowIsFocused,
    WindowIsDecorated,
    WindowIsResizable,
    WindowIsMaximizable,
    WindowIsMinimizable,
    WindowIsClosable,
    WindowIsVisible,
    WindowTitle,
    WindowCurrentMonitor,
    WindowPrimaryMonitor,
    WindowAvailableMonitors,
    WindowTheme,
    // window: state changes
    WindowMinimize,
    WindowUnminimize,
    WindowMaximize,
    WindowUnmaximize,
    WindowToggleMaximize,
    WindowSetAlwaysOnTop,
    WindowSetFocus,
    WindowCreate,
    WindowCenter,
    WindowRequestUserAttention,
    WindowSetResizable,
    WindowSetMaximizable,
    WindowSetMinimizable,
    WindowSetClosable,
    WindowSetTitle,
    WindowShow,
    WindowHide,
    WindowClose,
    WindowSetDecorations,
    WindowSetContentProtected,
    WindowSetSize,
    WindowSetMinSize,
    WindowSetMaxSize,
    WindowSetPosition,
    WindowSetFullscreen,
    WindowSetIcon,
    WindowSetSkipTaskbar,
    WindowSetCursorGrab,
    WindowSetCursorVisible,
    WindowSetCursorIcon,
    WindowSetCursorPosition,
    WindowSetIgnoreCursorEvents,
    WindowStartDragging,
    WindowPrint,
    // shell
    ShellOpen,
    ShellExecute,
    ShellStdinWrite,
    ShellKill,
    // global_shortcut
    ShortcutRegister,
    ShortcutRegisterAll,
    ShortcutUnregister,
    ShortcutUnregisterAll,
    ShortcutIsRegistered,
    // event
    EventListen,
    EventUnlisten,
    EventEmit,
    // app
    AppName,
    AppVersion,
    AppShellVersion,
    AppShow,
    AppHide,
    // notification
    NotificationIsPermissionGranted,
    NotificationRequestPermission,
    NotificationNotify,
    // dialog (the bridge script's alert and confirm)
    DialogMessage,
    DialogAsk,
    // autostart
    AutostartEnable,
    AutostartDisable,
    AutostartIsEnabled,
};

enum class ArgType { String, Boolean, StringList, Any };
enum class Presence { Required, Optional };

struct ArgumentEntry {
    std::string_view name;
    ArgType type;
    Presence presence;
};

struct OperationEntry {
    Family family;
    std::string_view family_name;  // as named on the bridge, e.g. "global_shortcut"
    std::string_view name;         // e.g. "register_all"
    Operation operation;
    std::span<const ArgumentEntry> args;  // arguments not listed here are ignored
    std::string_view result;              // what the answer holds, in the page's type notation
};

// Host commands travel as family "command" with the command's name as the operation; the
// host decides which names exist, so they are not in the table.
inline constexpr std::string_view host_command_family = "command";

std::span<const OperationEntry> bridge_operations();

// The entry for `family`.`name`, or nullptr.
const OperationEntry* find_operation(std::string_view family, std::string_view name);

// Succeeds when `args` carries every required argument of `entry` with its type and every
// optional one that is present with its type.
Result<void> check_arguments(const OperationEntry& entry, const nlohmann::json& args);

// The table as JSON, for the page's build and its tests.
nlohmann::json describe_bridge_operations();

}  // namespace lorvane::shell
