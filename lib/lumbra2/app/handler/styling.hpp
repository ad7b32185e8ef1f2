#pragma once
// The cascade: the style sheet's rules turned into one computed style per
// element (and per interaction state in the main window) and handed to the
// elements of a window's tree.
#include <array>
#include <cstdint>
#include <vector>

#include <string_view>

#include "lumbra2/core/element_id.hpp"
#include "lumbra2/zss/stylesheet.hpp"
#include "support/function_ref.hpp"

namespace lumbra2::widget {
class ElementTree;
}  // namespace lumbra2::widget

namespace lumbra2::zss {
class StyleEngine;
}  // namespace lumbra2::zss

namespace lumbra2::app::handler {

using core::ElementId;

// What one pass did: ids taken in pass order, elements restyled, selector
// tests (a cached simple match counts when it was first tested).
struct StylePassStats {
  std::uint64_t visited = 0;
  std::uint64_t restyled = 0;
  std::uint64_t rule_tests = 0;
  friend bool operator==(const StylePassStats&, const StylePassStats&) = default;
};

// Pre-order from `root`: parents before children, siblings in order; an id
// without a live node stands for itself alone.
[[nodiscard]] std::vector<ElementId> dfs_order(const widget::ElementTree& tree, ElementId root);

// Whether the selector's outcome depends only on the element's own classes
// and type name, so its match can be shared by elements with the same ones.
[[nodiscard]] bool selector_is_simple(const zss::Selector& selector);

// The main window's pass: restyles the elements marked through
// ElementTree::mark_needs_style and their subtrees, with up to five state
// styles each, and sets `clear` from the root's background colour.
StylePassStats apply_styles(widget::ElementTree& tree, const zss::StyleEngine& engine, std::array<float, 4>& clear);

// A secondary window's pass: restyles the whole tree, base styles only.
StylePassStats apply_styles_to_tree(widget::ElementTree& tree, const zss::StyleEngine& engine);

// What a matching rule gave an element: its base, one state style, or
// nothing (a window-state rule whose state is off; in a secondary window
// also every interaction-state rule).
enum class RuleUse : std::uint8_t { Base, Hover, Active, Focus, Selected, Checked, Skipped };
inline constexpr std::size_t kRuleUseCount = 7;
// "base", "hover", "active", "focus", "selected", "checked", "skipped".
[[nodiscard]] std::string_view to_string(RuleUse use);

struct RuleMatch {
  std::uint32_t rule = 0;  // index in the engine's rule list
  zss::Specificity specificity;
  RuleUse use = RuleUse::Base;
  friend bool operator==(const RuleMatch&, const RuleMatch&) = default;
};

// The rules that match the element, in the order the pass applies them
// (later ones win), and what each gave.
[[nodiscard]] std::vector<RuleMatch> matched_rules(const widget::ElementTree& tree, const zss::StyleEngine& engine,
                                                   ElementId id, bool secondary);

// Rounds a first build takes at most before the window shows what it has.
inline constexpr int kMaxFirstBuildRounds = 64;

// Alternates `restyle` and `rebuild` (true when it rebuilt something) until a
// rebuild changes nothing, or kMaxFirstBuildRounds rounds have run (then one
// warning). True when it settled.
bool settle_first_build(support::FunctionRef<void()> restyle, support::FunctionRef<bool()> rebuild);

}  // namespace lumbra2::app::handler
