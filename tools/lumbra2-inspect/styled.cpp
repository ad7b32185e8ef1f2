// styled: what the styled wrapper makes of its builder arguments.
#include <string>
#include <vector>

#include "inspect.hpp"
#include "lumbra2/widget/styled.hpp"
#include "support/utf8.hpp"

namespace lumbra2_inspect {
namespace {

constexpr std::string_view kUsage = "styled class TEXT";

int run(std::span<const std::string_view> args) {
  if (args.size() != 2 || args[0] != "class") return usage_error("styled");
  const std::string text = args[1] == "-" ? read_stdin() : std::string(args[1]);
  // Checked before the split, so append_classes gets valid UTF-8 whether the text came from the
  // argument or from stdin.
  if (!support::utf8::is_valid(text)) return fail("invalid UTF-8");
  std::vector<std::string> classes;
  lumbra2::widget::append_classes(classes, text);
  for (const auto& name : classes) out(name);
  return 0;
}

// Constructed during static initialization; run has internal linkage and is handed out here.
const GroupRegistration kRegistration("styled", kUsage, run);

}  // namespace
}  // namespace lumbra2_inspect
