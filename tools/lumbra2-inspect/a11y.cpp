// focus and a11y: the Tab order and the accessibility mirror of an element
// tree given in the shared JSON element form.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "element_json.hpp"
#include "inspect.hpp"
#include "lumbra2/a11y/dump.hpp"
#include "lumbra2/a11y/focus.hpp"
#include "lumbra2/a11y/tree.hpp"
#include "lumbra2/widget/tree.hpp"

namespace lumbra2_inspect {
namespace {

using lumbra2::a11y::A11yTree;
using lumbra2::a11y::FocusManager;
using lumbra2::core::ElementId;
using lumbra2::widget::ElementTree;

// The window the tree is laid out in, as `app run` opens it.
constexpr lumbra2::widget::Size kWindow{1280, 720};

struct Loaded {
  ElementTree tree;
  ElementId root = 0;
};

// Reads --tree (nothing else is taken), builds and lays the tree out;
// nullopt after reporting a problem in `rc`.
std::optional<int> load(std::string_view group, std::span<const std::string_view> args, Loaded& loaded) {
  constexpr OptionSpec kSpecs[] = {{"--tree", true}};
  std::string error;
  const std::optional<ParsedArgs> parsed = parse_args(args, kSpecs, &error);
  if (!parsed) return usage_error(group, error);
  if (!parsed->positional().empty()) return usage_error(group);
  try {
    const elements::ElementDesc desc = elements::load_tree(parsed->value("--tree"));
    loaded.root = elements::build_into(loaded.tree, desc);
  } catch (const elements::FormError& e) {
    return fail(e.what());
  }
  elements::layout_in(loaded.tree, loaded.root, kWindow);
  return std::nullopt;
}

std::string name_of(const ElementTree& tree, ElementId id) {
  const lumbra2::widget::Element* element = tree.get(id);
  const std::optional<std::string_view> name = element ? elements::element_name(*element) : std::nullopt;
  return name && !name->empty() ? std::string(*name) : "-";
}

int focus_main(std::span<const std::string_view> args) {
  if (args.empty() || args[0] != "order") return usage_error("focus");
  Loaded loaded;
  if (const std::optional<int> rc = load("focus", args.subspan(1), loaded)) return *rc;
  FocusManager focus;
  focus.rebuild_tab_order(loaded.tree, loaded.root);
  for (const ElementId id : focus.order) out(name_of(loaded.tree, id));
  return 0;
}

int a11y_main(std::span<const std::string_view> args) {
  if (args.empty() || args[0] != "tree") return usage_error("a11y");
  Loaded loaded;
  if (const std::optional<int> rc = load("a11y", args.subspan(1), loaded)) return *rc;
  A11yTree mirror;
  mirror.sync(loaded.tree, loaded.root);
  const std::string text =
      lumbra2::a11y::mirror_text(mirror.nodes, mirror.root, [&](ElementId id) { return name_of(loaded.tree, id); });
  if (!text.empty()) out(text.substr(0, text.size() - 1));
  return 0;
}

const GroupRegistration kFocus("focus", "focus order [--tree F]", focus_main);
const GroupRegistration kA11y("a11y", "a11y tree [--tree F]", a11y_main);

}  // namespace
}  // namespace lumbra2_inspect
