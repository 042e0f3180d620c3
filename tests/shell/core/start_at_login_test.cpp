/*
 * Covers the two ways of starting at login: a desktop entry file written to an autostart
 * directory, and a Run value with an approval value in a registry. Both offer enable, disable and
 * is_enabled, and the bridge commands are tested on top of the registry form. File tests work in a
 * temporary directory and registry tests in an in-memory store, so the user's own settings are not
 * touched. Expected texts are spelled out in full because a desktop or Windows parses them, not
 * this program.
 */
#include "lorvane/shell/start_at_login.hpp"

#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

namespace lorvane::shell {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> flags{"--flag1", "--flag2"};

// Opened in binary so line endings are compared exactly as written. A file that cannot be opened
// reads as empty text.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh directory for each test, removed with its contents afterwards.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // The blanks in the name put spaces into the tested paths, and the random number keeps
        // runs at the same time apart.
        root_ = fs::temp_directory_path() / ("lorvane autostart test " + std::to_string(std::random_device{}()));
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

using DesktopAutostartTest = TempDir;

// Two layers of escaping apply. Inside double quotes a backslash goes before '"', '`', '$' and
// '\', then each backslash is doubled because the entry's value is itself an escaped string. So
// $HOME becomes \$HOME and then \\$HOME, and a single backslash ends up as four.
TEST(DesktopExec, QuotingAndEscaping) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string expected;  // as it appears after "Exec=" in the file
    };
    // Characters such as a blank, an apostrophe or '&' need the quotes but no backslash. An empty
    // argument is written as "" so that it is not lost. A '%' in an argument is doubled, since a
    // single one starts a field code, and a tab is written as the two characters \t.
    const Case cases[] = {
        {"/usr/bin/lorvane", flags, "/usr/bin/lorvane --flag1 --flag2"},
        {"/usr/bin/lorvane", {}, "/usr/bin/lorvane"},
        {"/opt/My App/lorvane", flags, R"("/opt/My App/lorvane" --flag1 --flag2)"},
        {R"(/opt/say "hi"/lorvane)", {}, R"("/opt/say \\"hi\\"/lorvane")"},
        {"/opt/$HOME/lorvane", {}, R"("/opt/\\$HOME/lorvane")"},
        {"/opt/`id`/lorvane", {}, R"("/opt/\\`id\\`/lorvane")"},
        {R"(/opt/back\slash/lorvane)", {}, R"("/opt/back\\\\slash/lorvane")"},
        {"/opt/it's/lorvane", {}, R"("/opt/it's/lorvane")"},
        {"/usr/bin/lorvane", {"%u", "50%"}, "/usr/bin/lorvane %%u 50%%"},
        {"/opt/tab\there", {}, R"("/opt/tab\there")"},
        {"/usr/bin/lorvane", {"", "two words", "a&b"}, R"(/usr/bin/lorvane "" "two words" "a&b")"},
        {"/opt/caf\xC3\xA9/lorvane", {}, "/opt/caf\xC3\xA9/lorvane"},  // UTF-8 goes in as it is
        {R"(/A B/"$\`)", {R"(x"$\`)"}, R"("/A B/\\"\\$\\\\\\`" "x\\"\\$\\\\\\`")"},
    };
    for (const Case& c : cases) {
        auto line = desktop_exec_line(c.program, c.args);
        ASSERT_TRUE(line) << c.program << ": " << line.error().message;
        EXPECT_EQ(*line, c.expected) << c.program;
    }
    // A line break would end the Exec line early, so it is refused in the program and in the
    // arguments alike.
    EXPECT_FALSE(desktop_exec_line("/opt/two\nlines", {}));
    EXPECT_FALSE(desktop_exec_line("/usr/bin/lorvane", std::vector<std::string>{"a\rb"}));
    // The lone byte E9 is an e with acute accent in Latin-1 but is not valid UTF-8; the table
    // above accepts the same letter as C3 A9.
    auto latin1 = desktop_exec_line("/opt/caf\xE9/lorvane", {});
    ASSERT_FALSE(latin1);
    EXPECT_EQ(latin1.error().message, "program path is not valid UTF-8, which a desktop entry cannot carry");
    EXPECT_FALSE(desktop_exec_line("/usr/bin/lorvane", std::vector<std::string>{"caf\xE9"}));
    // Doubling the '%' is accepted for arguments only; in the program path it is an error.
    auto percent = desktop_exec_line("/opt/50%/lorvane", {});
    ASSERT_FALSE(percent);
    EXPECT_NE(percent.error().message.find("contains '%'"), std::string::npos) << percent.error().message;
}

TEST_F(DesktopAutostartTest, Lifecycle) {
    // Neither level exists yet, so enable() has to create both.
    const fs::path dir = root_ / "config" / "autostart";
    DesktopAutostart autostart(dir, "Lorvane", "/opt/My \"Apps\"/$bin/lorvane", flags);
    EXPECT_FALSE(fs::exists(dir)) << "nothing is written before enable";
    auto before = autostart.is_enabled();
    ASSERT_TRUE(before) << before.error().message;
    EXPECT_FALSE(*before);

    ASSERT_TRUE(autostart.enable());
    EXPECT_EQ(autostart.entry_path(), dir / "Lorvane.desktop");
    // After C++ unescaping, the file holds two backslashes before each inner quote and before the
    // dollar sign, as the two layers of escaping demand.
    EXPECT_EQ(read_file(dir / "Lorvane.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Version=1.0\n"
              "Name=Lorvane\n"
              "Exec=\"/opt/My \\\\\"Apps\\\\\"/\\\\$bin/lorvane\" --flag1 --flag2\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    EXPECT_TRUE(*autostart.is_enabled());
    // Only the entry is left behind, no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    ASSERT_TRUE(autostart.enable()) << "enabling twice replaces the entry";
    ASSERT_TRUE(autostart.disable());
    EXPECT_FALSE(fs::exists(dir / "Lorvane.desktop"));
    EXPECT_FALSE(*autostart.is_enabled());
    EXPECT_TRUE(autostart.disable()) << "an absent entry is already disabled";
}

// An entry can exist and still be off. Either key switches it off, with blanks around '=' or CRLF
// line ends allowed, but a commented line or a key in another group does not count.
TEST_F(DesktopAutostartTest, EntriesSwitchedOffInTheFile) {
    struct Case {
        std::string_view content;
        bool enabled;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nExec=/x\n", true},
        {"[Desktop Entry]\nExec=/x\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=/x\nHidden = true\n", false},
        {"[Desktop Entry]\nExec=/x\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=/x\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\r\nExec=/x\r\nX-GNOME-Autostart-enabled=false\r\n", false},
        {"[Desktop Entry]\nExec=/x\n#Hidden=true\n", true},
        {"[Desktop Entry]\nExec=/x\n[Desktop Action quit]\nHidden=true\n", true},
    };
    DesktopAutostart autostart(root_, "Lorvane", "/usr/bin/lorvane", flags);
    for (const Case& c : cases) {
        // Opening truncates the previous row's content, and the temporary stream closes at the end
        // of the statement, so is_enabled() reads a complete file.
        std::ofstream(autostart.entry_path(), std::ios::binary) << c.content;
        auto enabled = autostart.is_enabled();
        ASSERT_TRUE(enabled) << enabled.error().message;
        EXPECT_EQ(*enabled, c.enabled) << c.content;
    }
}

TEST_F(DesktopAutostartTest, RefusesWhatCannotBeWritten) {
    // The last two rows have bad names rather than bad programs: "../Lorvane" would place the
    // entry outside the directory, and an empty name gives no usable file name.
    for (DesktopAutostart bad : {
             DesktopAutostart(root_, "Lorvane", "lorvane", flags),                // relative path
             DesktopAutostart(root_, "Lorvane", "/opt/a\nb/lorvane", flags),      // line break
             DesktopAutostart(root_, "Lorvane", "/opt/\xFF\xFE/lorvane", flags),  // not UTF-8
             DesktopAutostart(root_, "Lorvane", "/opt/caf\xE9/lorvane", flags),   // Latin-1, not UTF-8
             DesktopAutostart(root_, "Lorvane", "/opt/50%/lorvane", flags),       // no desktop would start it
             DesktopAutostart(root_, "../Lorvane", "/usr/bin/lorvane", flags),
             DesktopAutostart(root_, "", "/usr/bin/lorvane", flags),
         }) {
        EXPECT_FALSE(bad.enable());
    }
    // The refusals come before anything is written, so not even a temporary file is left in the
    // directory.
    EXPECT_TRUE(fs::is_empty(root_));

    // The directory cannot be made where a file stands.
    std::ofstream(root_ / "taken") << "x";
    DesktopAutostart blocked(root_ / "taken" / "autostart", "Lorvane", "/usr/bin/lorvane", flags);
    auto result = blocked.enable();
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("cannot create"), std::string::npos) << result.error().message;
}

TEST(RegistryAutostart, EnableWritesRunAndApproval) {
    MemoryRegistry registry;
    RegistryAutostart autostart(registry, "Lorvane", R"(C:\Program Files\Lorvane\lorvane.exe)", flags);
    EXPECT_FALSE(registry.contains(registry_run_key, "Lorvane")) << "nothing is written before enable";
    EXPECT_FALSE(*autostart.is_enabled());

    ASSERT_TRUE(autostart.enable());
    auto run = registry.read_string(registry_run_key, "Lorvane");
    // Two questions in one: whether the read worked, and whether the value exists. An absent value
    // is a successful read with nothing in it, hence the double dereference below.
    ASSERT_TRUE(run && run->has_value());
    EXPECT_EQ(**run, R"("C:\Program Files\Lorvane\lorvane.exe" --flag1 --flag2)");
    auto approval = registry.read_binary(registry_approved_key, "Lorvane");
    ASSERT_TRUE(approval && approval->has_value());
    // The approval is written along with the command so that an earlier switched-off approval
    // cannot keep the entry disabled.
    EXPECT_EQ(**approval, (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(*autostart.is_enabled());

    ASSERT_TRUE(autostart.disable());
    EXPECT_FALSE(registry.contains(registry_run_key, "Lorvane"));
    EXPECT_TRUE(registry.contains(registry_approved_key, "Lorvane")) << "the approval stays";
    // The remaining approval does not count once the Run value is gone.
    EXPECT_FALSE(*autostart.is_enabled());
    EXPECT_TRUE(autostart.disable());

    // The program is quoted even when its path has no blanks, and without arguments no blank
    // follows it.
    RegistryAutostart bare(registry, "Bare", R"(C:\lorvane.exe)", {});
    EXPECT_EQ(bare.command_line(), R"("C:\lorvane.exe")");
}

// With a Run value present, the entry is off only if the approval has at least eight bytes and one
// of its last eight is not zero. Twelve bytes starting 9, 9, 9, 9 and ending in eight zeros are
// therefore on, while eight bytes ending in 1 are off.
TEST(RegistryAutostart, ApprovalDecidesWhetherEnabled) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        std::optional<Bytes> approval;
        bool enabled;
    };
    const Case cases[] = {
        {std::nullopt, true},
        {Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {Bytes{3, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x01}, false},
        {Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
        {Bytes{0, 0, 0, 0, 0, 0, 0, 1}, false},  // exactly eight bytes
        {Bytes{1, 1, 1, 1, 1, 1, 1}, true},      // too short to say anything
        {Bytes{}, true},
        {Bytes{9, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0}, true},  // only the last eight bytes count
    };
    for (const Case& c : cases) {
        // A new store for each row, so the row without an approval does not see the one before it.
        MemoryRegistry registry;
        RegistryAutostart autostart(registry, "Lorvane", R"(C:\lorvane.exe)", flags);
        // Written directly rather than through enable(), which would store an approval of its own.
        ASSERT_TRUE(registry.write_string(registry_run_key, "Lorvane", autostart.command_line()));
        if (c.approval) {
            ASSERT_TRUE(registry.write_binary(registry_approved_key, "Lorvane", *c.approval));
        }
        auto enabled = autostart.is_enabled();
        ASSERT_TRUE(enabled) << enabled.error().message;
        EXPECT_EQ(*enabled, c.enabled) << (c.approval ? c.approval->size() : 0) << " approval bytes";
    }

    // Without the Run value the approval alone enables nothing.
    MemoryRegistry registry;
    RegistryAutostart autostart(registry, "Lorvane", R"(C:\lorvane.exe)", flags);
    // These zeros would count as approved, so the answer below comes from the missing Run value.
    ASSERT_TRUE(registry.write_binary(registry_approved_key, "Lorvane", std::vector<std::uint8_t>(12, 0)));
    EXPECT_FALSE(*autostart.is_enabled());
}

TEST(RegistryAutostart, StoreFailuresAreReported) {
    MemoryRegistry registry;
    RegistryAutostart autostart(registry, "Lorvane", R"(C:\lorvane.exe)", flags);
    registry.refuse_changes = true;
    EXPECT_FALSE(autostart.enable());
    // Disabling reports the refusal even though no value is stored.
    EXPECT_FALSE(autostart.disable());

    // A value of the wrong type is an error, not an answer.
    registry.refuse_changes = false;
    // The command is read as a string, so a binary value here makes the read itself fail.
    ASSERT_TRUE(registry.write_binary(registry_run_key, "Lorvane", std::vector<std::uint8_t>{1}));
    EXPECT_FALSE(autostart.is_enabled());
}

// The state query answers with a boolean and the two changes with null. A failure of the store
// reaches the caller with its message.
TEST(StartAtLoginCommands, AnswerAsTheBridgeExpects) {
    MemoryRegistry registry;
    RegistryAutostart autostart(registry, "Lorvane", R"(C:\lorvane.exe)", flags);
    auto run = [&](Operation op) { return run_start_at_login_operation(autostart, op); };

    EXPECT_EQ(*run(Operation::AutostartIsEnabled), nlohmann::json(false));
    EXPECT_EQ(*run(Operation::AutostartEnable), nlohmann::json(nullptr));
    EXPECT_EQ(*run(Operation::AutostartIsEnabled), nlohmann::json(true));
    EXPECT_EQ(*run(Operation::AutostartDisable), nlohmann::json(nullptr));
    EXPECT_EQ(*run(Operation::AutostartIsEnabled), nlohmann::json(false));

    registry.refuse_changes = true;
    const auto refused = run(Operation::AutostartEnable);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("access denied"), std::string::npos) << refused.error().message;
    // An operation of another family is an error, not a silent success.
    EXPECT_FALSE(run(Operation::WindowMinimize).ok());
}

// Windows registry names ignore case, so the in-memory store must do the same for keys and value
// names when reading and deleting.
TEST(MemoryRegistry, NamesIgnoreAsciiCase) {
    MemoryRegistry registry;
    ASSERT_TRUE(registry.write_string("Software\\Run", "Lorvane", "x"));
    auto read = registry.read_string("SOFTWARE\\run", "LORVANE");
    ASSERT_TRUE(read && read->has_value());
    EXPECT_EQ(**read, "x");
    ASSERT_TRUE(registry.delete_value("software\\RUN", "lorvane"));
    EXPECT_FALSE(registry.contains("Software\\Run", "Lorvane"));
}

}  // namespace
}  // namespace lorvane::shell
