/*
 * Checks the dump adapter through real files: the text after each sync, the single message on
 * failure and the choice made by the environment variable. The fixture gives each test its own
 * temporary directory and element tree. The adapter is driven through a mirror's sync, as it would
 * be in a window.
 */
#include "lumbra2/a11y/dump.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lumbra2/a11y/tree.hpp"
#include "lumbra2/testing/a11y_elements.hpp"

namespace lumbra2::a11y {
namespace {

using testing::add_described;
using testing::box;
using testing::described;
using R = A11yRole;

// A file that cannot be opened reads as an empty string.
std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Dump : public ::testing::Test {
 protected:
  Dump() {
    std::string pattern = (std::filesystem::temp_directory_path() / "a11y-dump-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and it
    // creates the directory as well.
    dir = ::mkdtemp(pattern.data());
  }
  ~Dump() override {
    std::error_code ec;
    // The error_code form reports failure without throwing, which matters in a destructor.
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
  widget::ElementTree tree;
};

// Each synchronisation replaces the file with the whole mirror, names "-".
TEST_F(Dump, TheFileFollowsEverySynchronisation) {
  const std::filesystem::path file = dir / "mirror.txt";
  A11yTree mirror(std::make_unique<DumpAdapter>(file.string()));
  const ElementId root = add_described(tree, std::nullopt, box());
  add_described(tree, root, described(R::Button).label("Войти").rect({10, 20, 80, 30}));
  const ElementId input = add_described(tree, root, described(R::TextInput).disabled().rect({0, 50, 200, 30.5f}));
  mirror.sync(tree, root);
  // Two described elements share an undescribed root, so a window with no bounds heads the list
  // and the others are indented by two spaces.
  EXPECT_EQ(read(file),
            "Window - - - (0.0, 0.0, 0.0, 0.0)\n"
            "  Button - \"Войти\" - (10.0, 20.0, 80.0, 30.0)\n"
            "  TextInput - - disabled (0.0, 50.0, 200.0, 30.5)\n");
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

  // With one described element left the window disappears, and the button becomes the root without
  // an indent.
  tree.remove_subtree(input);
  mirror.sync(tree, root);
  EXPECT_EQ(read(file), "Button - \"Войти\" - (10.0, 20.0, 80.0, 30.0)\n");
  tree.remove_subtree(root);
  mirror.sync(tree, root);
  EXPECT_EQ(read(file), "") << "nothing described, nothing listed";
}

TEST_F(Dump, AFileThatCannotBeWrittenIsReportedOnce) {
  // The parent folder does not exist, so opening the temporary file already fails.
  A11yTree mirror(std::make_unique<DumpAdapter>((dir / "no-such-folder" / "mirror.txt").string()));
  const ElementId root = add_described(tree, std::nullopt, described(R::Button));
  ::testing::internal::CaptureStderr();
  mirror.sync(tree, root);
  // The second sync fails in the same way and must stay silent, so the captured text holds one
  // line.
  mirror.sync(tree, root);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[lumbra2] LUMBRA_A11Y_DUMP: cannot write " + (dir / "no-such-folder" / "mirror.txt").string() + "\n");
}

TEST_F(Dump, TheVariableChoosesTheAdapter) {
  const char* old = std::getenv("LUMBRA_A11Y_DUMP");
  // Copied before the variable is changed, because the pointer from getenv need not survive
  // setenv.
  const std::string saved = old ? old : "";
  for (const char* value : {"", "x"}) {
    ::setenv("LUMBRA_A11Y_DUMP", (*value ? (dir / value).string() : std::string()).c_str(), 1);
    const auto adapter = installed_adapter();
    EXPECT_EQ(dynamic_cast<DumpAdapter*>(&adapter->as_any_mut()) != nullptr, *value != '\0') << value;
  }
  ::unsetenv("LUMBRA_A11Y_DUMP");
  EXPECT_NE(dynamic_cast<LoggingAdapter*>(&installed_adapter()->as_any_mut()), nullptr);
  // Restores the caller's value; if there was none, the variable stays unset as the test left it.
  if (old) ::setenv("LUMBRA_A11Y_DUMP", saved.c_str(), 1);
}

}  // namespace
}  // namespace lumbra2::a11y
