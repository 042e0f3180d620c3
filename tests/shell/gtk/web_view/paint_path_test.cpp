/*
 * Builds a scratch folder in place of the real device folder, fills it with named entries and
 * compares the answer of paint_path_for with the expected path.
 */
#include "web_view/paint_path.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lorvane::shell::gtk {
namespace {

namespace fs = std::filesystem;

class PaintPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("lorvane-dri-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A killed run can leave this folder behind under the same name, and stale entries in it
        // could change the answer.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    void touch(const std::string& name) { std::ofstream(folder_ / name).put('\n'); }

    fs::path folder_;
};

TEST_F(PaintPathTest, ARenderNodeMeansAGpuAndCompositedPainting) {
    struct Case {
        std::vector<std::string> entries;
        PaintPath expected;
    };
    const std::vector<Case> cases = {
        {{"card0", "renderD128"}, PaintPath::Composited},
        {{"renderD129"}, PaintPath::Composited},
        // A display controller without a render node (a plain framebuffer, a virtual GPU
        // without 3D) leaves GL to the software stack.
        {{"card0"}, PaintPath::Uncomposited},
        {{"by-path", "controlD64"}, PaintPath::Uncomposited},
        {{}, PaintPath::Uncomposited},
    };
    for (const auto& c : cases) {
        // SetUp runs once for the whole table, so each case empties the folder itself; otherwise
        // renderD128 from the first case would still be there when card0 is tried alone.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const auto& name : c.entries) touch(name);
        EXPECT_EQ(paint_path_for(folder_), c.expected) << c.entries.size() << " entries";
    }
}

TEST_F(PaintPathTest, NoDeviceFolderMeansSoftwareGl) {
    // Unlike the empty case in the table, this folder does not exist at all.
    EXPECT_EQ(paint_path_for(folder_ / "missing"), PaintPath::Uncomposited);
}

}  // namespace
}  // namespace lorvane::shell::gtk
