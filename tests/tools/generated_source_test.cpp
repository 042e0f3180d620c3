/*
 * Checks the helpers for writing generated C++ source: string escaping, identifier checks and a
 * write that skips files whose content is already right. The first two run through tables of
 * inputs, while the file test works in a temporary directory of its own.
 */
#include "generated_source.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using lorvane::tools::cpp_string_literal;
using lorvane::tools::is_identifier;
using lorvane::tools::read_file;
using lorvane::tools::write_if_changed;

TEST(GeneratedSource_StringLiteral, EscapesEverythingThatCouldBreakTheSource) {
    struct Case {
        std::string text;
        std::string literal;
    };
    // Escaping works byte by byte: the accented letter is the two bytes C3 A9, which give octal
    // 303 and 251.
    const Case cases[] = {
        {"/assets/index-BDDty-th.js", R"("/assets/index-BDDty-th.js")"},
        {"/a\"b\\c", R"("/a\042b\134c")"},
        {"/caf\xc3\xa9", R"("/caf\303\251")"},
        // An octal escape is always three digits, so a following digit stays a digit.
        {"/x\n1", R"("/x\0121")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cpp_string_literal(c.text), c.literal);
    }
}

TEST(GeneratedSource_Identifier, AcceptsOnlyCxxIdentifiers) {
    for (const char* name : {"app_glyph_image", "_x", "glyph32"}) {
        EXPECT_TRUE(is_identifier(name)) << name;
    }
    for (const char* name : {"", "9glyph", "app-glyph", "a b", "ns::glyph"}) {
        EXPECT_FALSE(is_identifier(name)) << name;
    }
}

class WriteIfChangedTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lorvane_tools_test_" + std::to_string(::getpid()));
        // Clears leftovers of an earlier process with the same id. The directory is not created
        // again, because the first write has to do that.
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_F(WriteIfChangedTest, GeneratedSource_KeepsAnUnchangedFileUntouched) {
    const fs::path file = dir / "nested" / "table.cpp";

    auto first = write_if_changed(file, "int a = 1;\n");
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_TRUE(*first);  // the missing directory is created too

    // An hour back is far enough that any rewrite would visibly change the time, however coarse
    // the file system's clock.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(file, old_time);
    auto same = write_if_changed(file, "int a = 1;\n");
    ASSERT_TRUE(same);
    EXPECT_FALSE(*same);
    EXPECT_EQ(fs::last_write_time(file), old_time);

    auto changed = write_if_changed(file, "int a = 2;\n");
    ASSERT_TRUE(changed);
    EXPECT_TRUE(*changed);
    EXPECT_EQ(*read_file(file), "int a = 2;\n");
    // No temporary file may stay beside the finished one.
    EXPECT_FALSE(fs::exists(dir / "nested" / "table.cpp.tmp"));
}

}  // namespace
