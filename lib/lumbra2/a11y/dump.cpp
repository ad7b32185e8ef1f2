/*
 * Turns the mirror into indented text, a parent before its children, and keeps a file of that text
 * current. Each update renders the whole tree, writes it to a neighbouring temporary file and
 * renames that over the target. The environment decides whether a window gets this adapter or the
 * default one.
 */
#include "lumbra2/a11y/dump.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "lumbra2/input/events.hpp"
#include "support/debug_text.hpp"

namespace lumbra2::a11y {
namespace {

std::string flags_of(const NodeProperties& p) {
  std::string out;
  const auto add = [&out](bool on, std::string_view name) {
    if (!on) return;
    if (!out.empty()) out += ',';
    out += name;
  };
  add(p.disabled, "disabled");
  add(p.focused, "focused");
  add(p.hidden, "hidden");
  add(p.pressed, "pressed");
  add(p.selected, "selected");
  // These two states may be unset, and an unset one equals neither true nor false, so it adds no
  // word. A disabled, checked box gives "disabled,checked".
  add(p.checked == true, "checked");
  add(p.checked == false, "unchecked");
  add(p.expanded == true, "expanded");
  add(p.expanded == false, "collapsed");
  return out.empty() ? "-" : out;
}

// "(x, y, w, h)" with the numbers as a point prints them.
std::string rect_text(const core::Rect& r) {
  const std::string origin = input::to_string(input::Point{r.x, r.y});
  const std::string size = input::to_string(input::Point{r.width, r.height});
  // Joins two printed points by dropping the inner brackets: "(10.0, 20.0)" and "(80.0, 30.0)"
  // become "(10.0, 20.0, 80.0, 30.0)".
  return origin.substr(0, origin.size() - 1) + ", " + size.substr(1);
}

// Recurses through the child ids, so each of them must be present in `nodes`.
void append_node(std::string& out, const A11yNodeMap& nodes, A11yId id, std::size_t depth,
                 const std::function<std::string(ElementId)>& name_of) {
  const A11yNode& node = nodes.at(id);
  const NodeProperties& p = node.properties;
  out += std::string(depth * 2, ' ') + widget::to_string(p.role) + " " + name_of(node.element) + " " +
         (p.label ? support::debug_quote(*p.label) : "-") + " " + flags_of(p) + " " + rect_text(p.bounds) + "\n";
  for (const A11yId child : node.children) append_node(out, nodes, child, depth + 1, name_of);
}

}  // namespace

std::string mirror_text(const A11yNodeMap& nodes, std::optional<A11yId> root,
                        const std::function<std::string(ElementId)>& name_of) {
  std::string out;
  if (root) append_node(out, nodes, *root, 0, name_of);
  return out;
}

void DumpAdapter::tree_updated(const A11yNodeMap& nodes, std::optional<A11yId> root) {
  const std::string text = mirror_text(nodes, root, [](ElementId) { return std::string("-"); });
  const std::string temporary = file_ + ".tmp";
  bool written = false;
  {
    // The enclosing block closes the stream before the rename. The flush makes a late write error
    // show up while it can still be noticed.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    written = static_cast<bool>(out << text) && static_cast<bool>(out.flush());
  }
  std::error_code ec;
  // After a failed write the previous file stays as it was.
  if (written) std::filesystem::rename(temporary, file_, ec);
  // `reported_` is not reset by a later success, so an adapter prints at most one message in its
  // life.
  if ((written && !ec) || reported_) return;
  reported_ = true;
  std::fprintf(stderr, "[lumbra2] LUMBRA_A11Y_DUMP: cannot write %s\n", file_.c_str());
}

std::unique_ptr<PlatformAdapter> installed_adapter() {
  const char* file = std::getenv("LUMBRA_A11Y_DUMP");
  // A variable that is set but empty counts as unset.
  if (file && *file) return std::make_unique<DumpAdapter>(file);
  return std::make_unique<LoggingAdapter>();
}

}  // namespace lumbra2::a11y
