// DesktopAutostart: the start-at-login entry as an autostart desktop entry file.
#include <fstream>
#include <sstream>
#include <system_error>

#include "ascii_text.hpp"
#include "lorvane/shell/start_at_login.hpp"
#include "utf8.hpp"

namespace lorvane::shell {
namespace {

namespace fs = std::filesystem;

// Characters that oblige an Exec argument to be quoted.
constexpr std::string_view reserved_characters = " \t\n\"'\\><~|&;$*?#()`";

bool is_forbidden_control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7f;
}

// One Exec argument: quoted when needed, with `"`, `` ` ``, `$` and `\` escaped inside the
// quotes, and "%" doubled so that it is not read as a field code.
std::string exec_argument(std::string_view arg) {
    const bool quote = arg.empty() || arg.find_first_of(reserved_characters) != std::string_view::npos;
    std::string out;
    if (quote) out += '"';
    for (const char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    if (quote) out += '"';
    return out;
}

// The escaping every string value of a desktop entry gets on top of its own rules.
std::string string_value(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
    return out;
}

Result<void> refuse_controls(std::string_view what, std::string_view text) {
    for (const char c : text) {
        if (is_forbidden_control(c)) {
            return make_error(std::string(what) + " contains a control character a desktop entry cannot carry");
        }
    }
    return {};
}

}  // namespace

Result<std::string> desktop_exec_line(std::string_view program, std::span<const std::string> args) {
    // A desktop entry is UTF-8 throughout; the desktop refuses to read one that is not.
    if (!is_valid_utf8(program))
        return make_error("program path is not valid UTF-8, which a desktop entry cannot carry");
    if (auto ok = refuse_controls("program path", program); !ok) return ok.error();
    // Written as "%%" the path is a correct entry, but the desktop's loader (GIO) looks for the
    // program before it expands field codes, finds no file by the doubled name and ignores the
    // whole entry: it would never start at login.
    if (program.find('%') != std::string_view::npos)
        return make_error(
            "program path contains '%', which the desktop cannot start at login; move the program "
            "to a folder whose path has no '%'");
    std::string line = exec_argument(program);
    for (const std::string& arg : args) {
        if (!is_valid_utf8(arg)) return make_error("argument is not valid UTF-8, which a desktop entry cannot carry");
        if (auto ok = refuse_controls("argument", arg); !ok) return ok.error();
        line += ' ';
        line += exec_argument(arg);
    }
    return string_value(line);
}

DesktopAutostart::DesktopAutostart(std::filesystem::path autostart_dir, std::string product_name, std::string exe_path,
                                   std::vector<std::string> args)
    : autostart_dir_(std::move(autostart_dir)),
      product_name_(std::move(product_name)),
      exe_path_(std::move(exe_path)),
      args_(std::move(args)) {}

std::filesystem::path DesktopAutostart::entry_path() const { return autostart_dir_ / (product_name_ + ".desktop"); }

Result<void> DesktopAutostart::enable() {
    if (product_name_.empty() || product_name_.find('/') != std::string::npos) {
        return make_error("product name \"" + product_name_ + "\" cannot name a desktop entry");
    }
    if (!fs::path(exe_path_).is_absolute()) {
        // The session starts entries from an unknown working directory.
        return make_error("executable path \"" + exe_path_ + "\" is not absolute");
    }
    if (auto ok = refuse_controls("product name", product_name_); !ok) return ok.error();
    auto exec = desktop_exec_line(exe_path_, args_);
    if (!exec) return exec.error();

    std::error_code error;
    fs::create_directories(autostart_dir_, error);
    if (error) return make_error("cannot create " + autostart_dir_.string() + ": " + error.message());

    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Version=1.0\n"
          << "Name=" << string_value(product_name_) << '\n'
          << "Exec=" << *exec << '\n'
          << "Terminal=false\n"
          << "X-GNOME-Autostart-enabled=true\n";

    // Written beside the entry and renamed over it, so a reader never sees half a file.
    const fs::path target = entry_path();
    const fs::path temporary = autostart_dir_ / ("." + product_name_ + ".desktop.tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << entry.str();
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            return make_error("cannot write " + temporary.string());
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return make_error("cannot put " + target.string() + " in place: " + error.message());
    }
    return {};
}

Result<void> DesktopAutostart::disable() {
    std::error_code error;
    fs::remove(entry_path(), error);
    if (error) return make_error("cannot remove " + entry_path().string() + ": " + error.message());
    return {};
}

Result<bool> DesktopAutostart::is_enabled() {
    const fs::path path = entry_path();
    std::error_code error;
    const bool exists = fs::exists(path, error);
    if (error) return make_error("cannot look at " + path.string() + ": " + error.message());
    if (!exists) return false;

    std::ifstream in(path, std::ios::binary);
    if (!in) return make_error("cannot read " + path.string());
    // A user or the desktop can switch an entry off without deleting it.
    bool in_main_group = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view text = trim(line, " \t\r");
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') {
            in_main_group = text == "[Desktop Entry]";
            continue;
        }
        if (!in_main_group) continue;
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trim(text.substr(0, equals), " \t\r");
        const std::string_view value = trim(text.substr(equals + 1), " \t\r");
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    if (in.bad()) return make_error("cannot read " + path.string());
    return true;
}

}  // namespace lorvane::shell
