#pragma once
// The mirror as text, a node a line, and the adapter that keeps a file of
// it up to date for tools outside the process (LUMBRA_A11Y_DUMP=FILE).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lumbra2/a11y/platform.hpp"

namespace lumbra2::a11y {

// Two spaces per depth: `ROLE NAME LABEL FLAGS (x, y, w, h)`, the label
// debug-quoted or "-", the flags joined by "," or "-"; `name_of` names a
// node's element ("-" for none).
[[nodiscard]] std::string mirror_text(const A11yNodeMap& nodes, std::optional<A11yId> root,
                                      const std::function<std::string(ElementId)>& name_of);

// Writes the mirror to its file after every synchronisation, element names
// "-", through a temporary file beside it renamed over it, so a reader
// never sees half a tree. A failed write is reported once on stderr.
class DumpAdapter final : public PlatformAdapter {
 public:
  explicit DumpAdapter(std::string file) : file_(std::move(file)) {}

  void tree_updated(const A11yNodeMap& nodes, std::optional<A11yId> root) override;
  PlatformAdapter& as_any_mut() override { return *this; }
  void node_state_changed(A11yId, const NodeProperties&) override {}
  void focus_moved(A11yId) override {}
  void value_changed(A11yId, std::string_view) override {}
  void announce(std::string_view) override {}

 private:
  std::string file_;
  bool reported_ = false;
};

// The adapter a window's mirror gets: the dump one when LUMBRA_A11Y_DUMP
// names a file, else the one that keeps the mirror to itself.
[[nodiscard]] std::unique_ptr<PlatformAdapter> installed_adapter();

}  // namespace lumbra2::a11y
