// dravik-quorin-inspect files: the save and open helpers with the desktop's
// dialogs (or the fallback first on PATH).
#include "dravik_quorin/platform/tasks.hpp"
#include "inspect.hpp"
#include "support/debug_text.hpp"

namespace dravik_quorin_inspect {

// Neither subcommand takes options, so split_args gets two empty lists and refuses a word that
// begins with "--" here. A name or title of that form has to follow a bare "--".
int files_group(Args args) {
  using namespace dravik_quorin::platform;
  std::string error;
  if (args.empty()) return usage_error("files");
  auto split = split_args(args.subspan(1), {}, {}, error);
  if (!split) return usage_error("files", error);
  const auto& pos = split->positional;
  if (args[0] == "download" && pos.size() == 1) {
    // Standard input is read to its end before the task starts. The result is told by the printed
    // word: a "false" still exits with 0.
    const bool written = run_task(download_file(std::string(pos[0]), read_stdin()));
    out(written ? "true" : "false");
    return 0;
  }
  if (args[0] == "pick" && !pos.empty()) {
    std::vector<FileFilter> filters;
    for (std::size_t i = 1; i < pos.size(); ++i) {
      // The last colon splits the word, so a name may hold colons itself: "A:B:png,jpg" gives the
      // name "A:B" and the extensions "png" and "jpg".
      const std::size_t colon = pos[i].rfind(':');
      if (colon == std::string_view::npos) return fail("a filter is NAME:ext,ext: " + std::string(pos[i]));
      FileFilter f{std::string(pos[i].substr(0, colon)), {}};
      std::string_view exts = pos[i].substr(colon + 1);
      // The rest shrinks past each comma. "png," gives just "png", while "a,,b" keeps an empty
      // extension in the middle, and "NAME:" gives a filter with no extensions.
      while (!exts.empty()) {
        const std::size_t comma = exts.find(',');
        f.extensions.emplace_back(exts.substr(0, comma));
        if (comma == std::string_view::npos) break;
        exts.remove_prefix(comma + 1);
      }
      filters.push_back(std::move(f));
    }
    auto picked = run_task(pick_file(std::string(pos[0]), std::move(filters)));
    if (!picked) {
      out("none");
      return 0;
    }
    out("name " + support::debug_quote(picked->name));
    out("bytes " + std::to_string(picked->content.size()));
    return 0;
  }
  return usage_error("files");
}

}  // namespace dravik_quorin_inspect
