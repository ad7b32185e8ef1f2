/*
 * Points XDG_CONFIG_HOME at a fresh temporary directory on construction; on destruction it puts
 * the former value back and deletes the directory. In between, the helpers work on one settings
 * file in a subfolder that the first write creates, so a new instance starts with no settings.
 */
#pragma once
// A private $XDG_CONFIG_HOME for one test, removed afterwards, with helpers
// to put and read its settings file.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace dravik_quorin::testing {

// The environment is shared by the whole process, so nested instances must end in reverse order,
// or one would restore a directory already removed.
class ConfigHome {
 public:
  ConfigHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorin-config-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  // A copy would delete the directory and restore the variable a second time.
  ConfigHome(const ConfigHome&) = delete;
  ConfigHome& operator=(const ConfigHome&) = delete;
  ~ConfigHome() {
    if (old_) ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path folder() const { return root_ / "dravik-quorin"; }
  std::filesystem::path file() const { return folder() / "config.json"; }

  void write(std::string_view text) const {
    std::filesystem::create_directories(folder());
    std::ofstream(file(), std::ios::binary) << text;
  }
  static std::optional<std::string> read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives none, an empty one gives an empty string.
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::optional<std::string> read() const { return read(file()); }

 private:
  std::filesystem::path root_;
  std::optional<std::string> old_;
};

}  // namespace dravik_quorin::testing
