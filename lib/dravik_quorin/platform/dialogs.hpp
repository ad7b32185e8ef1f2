#pragma once
// The native open and save dialogs: the desktop portal's FileChooser over
// D-Bus, else `zenity`. Each call blocks until the user answers, so it runs
// off the UI thread. Tests and tools may answer them from a script instead.
#include <cstddef>
#include <filesystem>
#include <functional>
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

enum class DialogKind { Open, Save };
inline constexpr std::size_t kDialogKindCount = 2;
// "open", "save".
[[nodiscard]] std::string_view to_string(DialogKind kind);

// Tests and tools: from now on every dialog takes the answer queued first
// for its kind (a path, or none for a cancel) instead of asking the
// desktop. One with no answer queued cancels and tells `on_unanswered` its
// kind and title (a save dialog's title is its suggested name), on the
// thread that asked. An empty function ends the script and drops the
// answers left.
using UnansweredDialog = std::function<void(DialogKind, std::string_view title)>;
void script_dialogs(UnansweredDialog on_unanswered);
void queue_dialog_answer(DialogKind kind, std::optional<std::filesystem::path> answer);

// The fallback's arguments, "--file-filter=NAME | *.a *.b" per filter.
[[nodiscard]] std::vector<std::string> zenity_save_arguments(std::string_view suggested_name);
[[nodiscard]] std::vector<std::string> zenity_open_arguments(std::string_view title,
                                                             std::span<const FileFilter> filters);

}  // namespace dravik_quorin::platform
