#pragma once
// The native open and save dialogs: the desktop portal's FileChooser over
// D-Bus, else `zenity`. Each call blocks until the user answers, so it runs
// off the UI thread.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dravik_quorin::platform {

// A display name and extensions without the dot.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// The chosen path; none when the user cancels or no dialog can be shown.
[[nodiscard]] std::optional<std::filesystem::path> save_file_dialog(std::string_view suggested_name);
[[nodiscard]] std::optional<std::filesystem::path> open_file_dialog(std::string_view title,
                                                                    std::span<const FileFilter> filters);

// The fallback's arguments, "--file-filter=NAME | *.a *.b" per filter.
[[nodiscard]] std::vector<std::string> zenity_save_arguments(std::string_view suggested_name);
[[nodiscard]] std::vector<std::string> zenity_open_arguments(std::string_view title,
                                                             std::span<const FileFilter> filters);

}  // namespace dravik_quorin::platform
