#include "lumbra2/app/handler/styling.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lumbra2/perf/perf.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/zss/fields.hpp"
#include "lumbra2/zss/inheritance.hpp"
#include "lumbra2/zss/matching.hpp"
#include "lumbra2/zss/style_engine.hpp"
#include "support/log.hpp"

namespace lumbra2::app::handler {

namespace {

constexpr std::string_view kTarget = "lumbra2::app::handler::styling";

using widget::ElementNode;
using widget::ElementTree;
using zss::ComputedStyle;
using zss::StyleEngine;
using zss::StyleRule;
using zss::StyleValue;
using HandDown = std::shared_ptr<const ComputedStyle>;

const ComputedStyle& empty_style() {
  static const ComputedStyle kEmpty;
  return kEmpty;
}

// Where a rule's declarations go.
enum class Target : std::uint8_t {
  Base,
  Hover,
  Active,
  Focus,
  Selected,
  Checked,
  WindowMaximized,
  WindowFullscreen,
  WindowFocused,
};
inline constexpr std::size_t kStateCount = 5;  // Hover .. Checked

Target target_of(const zss::Selector& selector) {
  auto pseudo = zss::selector_pseudo(selector);
  if (!pseudo) return Target::Base;
  struct Named {
    std::string_view name;
    Target target;
  };
  static constexpr Named kNamed[] = {
      {"hover", Target::Hover},
      {"active", Target::Active},
      {"pressed", Target::Active},
      {"focus", Target::Focus},
      {"selected", Target::Selected},
      {"checked", Target::Checked},
      {"window-maximized", Target::WindowMaximized},
      {"window-fullscreen", Target::WindowFullscreen},
      {"window-focused", Target::WindowFocused},
  };
  for (const auto& n : kNamed)
    if (n.name == *pseudo) return n.target;
  return Target::Base;  // an unknown pseudo-class does not hold a rule back
}

bool is_state(Target t) { return t >= Target::Hover && t <= Target::Checked; }
std::size_t state_slot(Target t) { return static_cast<std::size_t>(t) - static_cast<std::size_t>(Target::Hover); }

// Whether a window-state rule applies under the tree's window flags.
bool window_rule_applies(Target t, std::uint8_t flags) {
  switch (t) {
    case Target::WindowMaximized:
      return (flags & 1) != 0;
    case Target::WindowFullscreen:
      return (flags & 2) != 0;
    case Target::WindowFocused:
      return (flags & 4) != 0;
    default:
      return false;
  }
}

bool is_window_target(Target t) { return t >= Target::WindowMaximized; }

// Rules by what the subject of their selector needs of an element, so a
// match is tried only on rules that can hold; order within each list is the
// rule order.
struct SubjectIndex {
  std::vector<std::uint32_t> any;  // the subject is universal (or unknowable)
  zss::TextMap<std::vector<std::uint32_t>> by_class;
  zss::TextMap<std::vector<std::uint32_t>> by_type;
  std::size_t rule_count = 0;

  void add_part(const zss::SelectorPart& part, std::uint32_t rule, std::vector<std::vector<std::uint32_t>*>& into) {
    using K = zss::SelectorPart::Kind;
    switch (part.kind) {
      case K::Class:
        into.push_back(&by_class[part.name]);
        return;
      case K::Type:
        into.push_back(&by_type[part.name]);
        return;
      case K::Id:
        return;  // matches no element
      case K::Universal:
        into.push_back(&any);
        return;
      case K::Compound:
        if (!part.classes.empty()) {
          into.push_back(&by_class[part.classes.front()]);
        } else if (part.element_type) {
          into.push_back(&by_type[*part.element_type]);
        } else {
          into.push_back(&any);
        }
        return;
    }
    (void)rule;
  }

  void add(const zss::Selector& selector, std::uint32_t rule) {
    using K = zss::Selector::Kind;
    ++rule_count;
    std::vector<std::vector<std::uint32_t>*> lists;
    switch (selector.kind) {
      case K::Class:
      case K::ClassPseudo:
        lists.push_back(&by_class[selector.name]);
        break;
      case K::Type:
      case K::TypePseudo:
        lists.push_back(&by_type[selector.name]);
        break;
      case K::Universal:
        lists.push_back(&any);
        break;
      case K::Id:
        break;
      case K::Complex:
      case K::List:
        for (const auto& chain : selector.chains) {
          if (chain.parts.empty()) continue;
          add_part(chain.parts.back(), rule, lists);
        }
        break;
    }
    std::sort(lists.begin(), lists.end());
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    for (auto* list : lists) list->push_back(rule);
  }

  // The rules that may match an element with these classes and type name,
  // ascending.
  void candidates(const std::vector<std::string>& classes, std::string_view type,
                  std::vector<std::uint32_t>& out) const {
    out.clear();
    out.insert(out.end(), any.begin(), any.end());
    std::size_t lists = any.empty() ? 0 : 1;
    auto take = [&](const zss::TextMap<std::vector<std::uint32_t>>& map, std::string_view key) {
      auto it = map.find(key);
      if (it == map.end() || it->second.empty()) return;
      out.insert(out.end(), it->second.begin(), it->second.end());
      ++lists;
    };
    take(by_type, type);
    for (const std::string& c : classes) take(by_class, c);
    if (lists > 1) {
      std::sort(out.begin(), out.end());
      out.erase(std::unique(out.begin(), out.end()), out.end());
    }
  }
};

struct RuleInfo {
  zss::Specificity specificity;
  Target target = Target::Base;
  // Whether the outcome depends on the element's own previous siblings, so
  // two siblings alike may still differ.
  bool sibling_dependent = false;
};

bool depends_on_siblings(const zss::Selector& selector) {
  return std::any_of(selector.chains.begin(), selector.chains.end(), [](const zss::SelectorChain& c) {
    return !c.combinators.empty() && (c.combinators.back() == zss::Combinator::Adjacent ||
                                      c.combinators.back() == zss::Combinator::GeneralSibling);
  });
}

// What a pass derives from the engine's rules once per loaded sheet.
struct SheetIndex {
  std::uint64_t generation = 0;
  const StyleRule* data = nullptr;
  std::size_t size = 0;
  std::vector<RuleInfo> rules;
  SubjectIndex simple;
  SubjectIndex complex;

  bool current_for(const StyleEngine& engine) const {
    return generation == engine.generation() && data == engine.stylesheet.rules.data() &&
           size == engine.stylesheet.rules.size();
  }

  void build(const StyleEngine& engine) {
    const auto& list = engine.stylesheet.rules;
    generation = engine.generation();
    data = list.data();
    size = list.size();
    rules.clear();
    rules.reserve(list.size());
    simple = {};
    complex = {};
    for (std::uint32_t i = 0; i < list.size(); ++i) {
      const zss::Selector& s = list[i].selector;
      rules.push_back({s.specificity(), target_of(s), depends_on_siblings(s)});
      (selector_is_simple(s) ? simple : complex).add(s, i);
    }
  }
};

// The UI thread styles one window at a time; the index follows the engine
// that was used last.
const SheetIndex& sheet_index(const StyleEngine& engine) {
  thread_local SheetIndex index;
  if (!index.current_for(engine)) index.build(engine);
  return index;
}

// The match-cache key: type name and class list, each length-prefixed so no
// two keys share an encoding.
void encode_key(std::string& key, const std::vector<std::string>& classes, std::string_view type) {
  key.clear();
  auto put = [&](std::string_view s) {
    const auto n = static_cast<std::uint32_t>(s.size());
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
    key.append(s);
  };
  put(type);
  for (const std::string& c : classes) put(c);
}

struct Match {
  std::uint32_t rule;
  zss::Specificity specificity;
};

void sort_matches(std::vector<Match>& matches) {
  std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
    if (a.specificity != b.specificity) return a.specificity < b.specificity;
    return a.rule < b.rule;
  });
}

StyleValue resolve(const StyleEngine& engine, const StyleValue& value, std::string_view name,
                   const ComputedStyle& parent) {
  if (std::holds_alternative<StyleValue::Inherit>(value.value) ||
      std::holds_alternative<StyleValue::Initial>(value.value) ||
      std::holds_alternative<StyleValue::Unset>(value.value)) {
    return zss::resolve_cascade_keyword(value, name, parent);
  }
  return engine.resolve_value(value);
}

// Writes declarations into `into`; true when an inheritable name was written.
bool write_declarations(const StyleEngine& engine, const zss::Declarations& declarations, const ComputedStyle& parent,
                        ComputedStyle& into) {
  bool inheritable = false;
  for (const auto& [name, value] : declarations) {
    into.set(name, resolve(engine, value, name, parent));
    inheritable = inheritable || zss::is_inheritable(name);
  }
  return inheritable;
}

float srgb_channel(std::uint8_t byte) {
  const float c = static_cast<float>(byte) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// What the layout pass reads of a style, kept on the node.
struct LayoutInputs {
  widget::Edges margin;
  float flex_grow = 0;
  bool has_margin = false;

  static LayoutInputs of(const ComputedStyle& style) {
    const auto m = style.margin();
    return {widget::Edges{m[0], m[1], m[2], m[3]}, style.flex_grow().value_or(0.0f), style.has_margin()};
  }
};

void store_layout_inputs(ElementNode& node, const LayoutInputs& inputs) {
  node.has_style_margin = inputs.has_margin;
  node.style_margin = inputs.margin;
  node.flex_grow = inputs.flex_grow;
}

void store_layout_inputs(ElementNode& node, const ComputedStyle& style) {
  store_layout_inputs(node, LayoutInputs::of(style));
}

HandDown share(ComputedStyle style) {
  if (style.empty()) return nullptr;
  return std::make_shared<const ComputedStyle>(std::move(style));
}

// Answers the matcher during one pass. It asks about the element being
// restyled and its ancestors, again for every candidate rule; their parents,
// classes and type names are kept here, so a question costs no lookup in
// the storage's id index (whose misses grow with the tree). Neither changes
// while a pass runs; anything else is asked of the tree.
class PassMatchContext final : public zss::SelectorMatchContext {
 public:
  explicit PassMatchContext(const ElementTree& tree) : tree_(tree) {}

  // The element about to be matched, with what the pass already read; kept
  // apart, so the ancestors stay known across a long run of siblings.
  void set_current(ElementId id, std::optional<ElementId> parent, const std::vector<std::string>& classes,
                   std::string_view type) {
    current_.id = id;
    current_.parent = parent;
    current_.classes = classes;
    current_.type = type;
  }

  [[nodiscard]] std::vector<std::string> element_classes(ElementId id) const override {
    const Known* known = lookup(id);
    return known ? known->classes : std::vector<std::string>{};
  }
  [[nodiscard]] std::string_view element_type_name(ElementId id) const override {
    const Known* known = lookup(id);
    return known ? known->type : std::string_view{};
  }
  [[nodiscard]] std::optional<ElementId> parent_id(ElementId id) const override {
    const Known* known = lookup(id);
    return known ? known->parent : std::nullopt;
  }
  [[nodiscard]] std::optional<ElementId> previous_sibling(ElementId id) const override {
    return tree_.previous_sibling(id);
  }
  [[nodiscard]] std::vector<ElementId> previous_siblings(ElementId id) const override {
    return tree_.previous_siblings(id);
  }

 private:
  struct Known {
    ElementId id = 0;
    std::optional<ElementId> parent;
    std::vector<std::string> classes;
    std::string_view type;
  };
  // Deep enough for the ancestor chains of ordinary trees; a deeper chain
  // only costs lookups.
  static constexpr std::size_t kKept = 16;

  const Known* find(ElementId id) const {
    if (current_.id == id && id != 0) return &current_;
    for (std::size_t i = 0; i < used_; ++i)
      if (kept_[i].id == id) return &kept_[i];
    return nullptr;
  }
  const Known* remember(Known known) const {
    Known& slot = kept_[next_];
    slot = std::move(known);
    next_ = (next_ + 1) % kKept;
    used_ = std::max(used_, next_ == 0 ? kKept : next_);
    return &slot;
  }
  // Null for an id that is not live.
  const Known* lookup(ElementId id) const {
    if (const Known* known = find(id)) return known;
    const ElementNode* node = tree_.storage.get(id);
    if (!node || !node->element) return nullptr;
    return remember({id, node->parent, node->element->get_classes(), node->element->element_type_name()});
  }

  const ElementTree& tree_;
  Known current_;
  mutable std::array<Known, kKept> kept_;
  mutable std::size_t next_ = 0;
  mutable std::size_t used_ = 0;
};

class MainPass {
 public:
  MainPass(ElementTree& tree, const StyleEngine& engine, std::array<float, 4>& clear)
      : tree_(tree), engine_(engine), index_(sheet_index(engine)), clear_(clear), match_context_(tree) {}

  // Restyles the subtree of the node in `slot`, whose parent was not
  // restyled in this pass.
  void restyle_subtree(std::uint32_t slot) {
    stack_.clear();
    std::uint32_t parent_slot = kNoSlot;
    if (const ElementNode* node = tree_.storage.at_slot(slot); node && node->parent) {
      parent_slot = tree_.storage.slot_of(*node->parent).value_or(kNoSlot);
    }
    stack_.push_back({slot, parent_slot});
    while (!stack_.empty()) {
      const auto [s, parent] = stack_.back();
      stack_.pop_back();
      ++stats.visited;
      if (!tree_.storage.at_slot(s)) continue;
      restyle(s, parent);
      const auto& children = tree_.storage.at_slot(s)->child_slots();
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack_.push_back({*it, s});
    }
  }

  StylePassStats stats;

 private:
  static constexpr std::uint32_t kNoSlot = ~std::uint32_t{0};

  // `parent_slot` is where the walk came from, which normally holds the
  // node's parent; the id index is asked only when it does not.
  HandDown parent_set(const ElementNode& node, std::uint32_t parent_slot) const {
    if (!node.parent) return nullptr;
    const ElementNode* parent = parent_slot != kNoSlot ? tree_.storage.at_slot(parent_slot) : nullptr;
    if (!parent || parent->id != *node.parent) parent = tree_.storage.get(*node.parent);
    return parent ? parent->style_hand_down : nullptr;
  }

  // The element calls may grow the storage, which moves nodes: the node is
  // fetched again from its slot after them.
  void restyle(std::uint32_t slot, std::uint32_t parent_slot) {
    ++stats.restyled;
    ElementNode* node = tree_.storage.at_slot(slot);
    widget::Element& element = *node->element;
    const ElementId id = node->id;
    HandDown parent = parent_set(*node, parent_slot);
    const ComputedStyle& parent_style = parent ? *parent : empty_style();

    std::vector<std::string> classes = element.get_classes();
    const std::string_view type = element.element_type_name();
    const bool has_subject = !classes.empty() || !type.empty();
    const bool has_inline = !node->inline_styles.empty();

    if (!has_subject && !has_inline) {
      if (node->has_style || parent) {
        forget_layout_part(slot);
        element.reset_zss_styles();
        element.apply_computed_style(parent_style);
        node = tree_.storage.at_slot(slot);
        node->has_style = parent != nullptr;
        store_layout_inputs(*node, parent_style);
        node->hint = element.layout_hint();
      }
      node->needs_restyle = false;
      node->style_hand_down = parent;
      return;
    }

    const Cascaded* cascaded = nullptr;
    if (!has_inline && sibling_.cascaded && node->parent && sibling_.parent == *node->parent &&
        sibling_.parent_style == parent.get() && sibling_.type == type && sibling_.classes == classes) {
      // The same rules as the sibling before, tried one by one, would match.
      stats.rule_tests += index_.complex.rule_count;
      cascaded = sibling_.cascaded;
    } else {
      match_context_.set_current(id, node->parent, classes, type);
      // Matching: simple rules through the per-pass cache, then the complex
      // ones. Every rule of a list counts as tested, as if tried one by one.
      matches_.clear();
      encode_key(key_, classes, type);
      auto cached = match_cache_.find(key_);
      if (cached == match_cache_.end()) {
        std::vector<std::uint32_t> hits;
        stats.rule_tests += index_.simple.rule_count;
        index_.simple.candidates(classes, type, candidates_);
        for (std::uint32_t r : candidates_)
          if (zss::selector_matches(engine_.stylesheet.rules[r].selector, id, match_context_)) hits.push_back(r);
        cached = match_cache_.emplace(key_, std::move(hits)).first;
      }
      for (std::uint32_t r : cached->second) matches_.push_back({r, index_.rules[r].specificity});
      stats.rule_tests += index_.complex.rule_count;
      index_.complex.candidates(classes, type, candidates_);
      bool sibling_dependent = false;
      for (std::uint32_t r : candidates_) {
        sibling_dependent = sibling_dependent || index_.rules[r].sibling_dependent;
        if (zss::selector_matches(engine_.stylesheet.rules[r].selector, id, match_context_))
          matches_.push_back({r, index_.rules[r].specificity});
      }

      if (matches_.empty() && !has_inline && !parent) {
        if (node->has_style) {
          forget_layout_part(slot);
          element.reset_zss_styles();
          element.apply_computed_style(empty_style());
          element.apply_transition_styles(empty_style(), nullptr, nullptr, nullptr, nullptr, nullptr);
          node = tree_.storage.at_slot(slot);
          node->has_style = false;
          store_layout_inputs(*node, empty_style());
          node->hint = element.layout_hint();
        }
        node->needs_restyle = false;
        node->style_hand_down = nullptr;
        return;
      }
      sort_matches(matches_);

      // Elements matching the same rules under the same inherited style get
      // the same cascade: it is computed once per pass and shared. Inline
      // styles make an element's own.
      if (!has_inline) {
        encode_cascade_key(cascade_key_, matches_, parent.get());
        auto found = cascade_memo_.find(cascade_key_);
        if (found == cascade_memo_.end()) {
          if (cascade_memo_.size() >= kMaxMemoEntries) {
            cascade_memo_.clear();
            sibling_.cascaded = nullptr;
          }
          Cascaded c = cascade(parent, parent_style);
          c.hand_down = c.inheritable_written ? share(zss::extract_inherited(c.base)) : parent;
          found = cascade_memo_.emplace(cascade_key_, std::move(c)).first;
        }
        cascaded = &found->second;
        if (node->parent && !sibling_dependent) {
          sibling_.parent = *node->parent;
          sibling_.parent_style = parent.get();
          sibling_.type = type;
          sibling_.classes = classes;
          sibling_.cascaded = cascaded;
        }
      } else {
        Cascaded& own = own_.emplace(cascade(parent, parent_style));
        for (const auto& [name, value] : node->inline_styles) {
          own.base.set(name, resolve(engine_, value, name, parent_style));
          own.inheritable_written = own.inheritable_written || zss::is_inheritable(name);
        }
        own.hand_down = own.inheritable_written ? share(zss::extract_inherited(own.base)) : parent;
        own.layout = LayoutInputs::of(own.base);
        own.layout_part = std::make_shared<const ComputedStyle>(own.base.layout_part());
        cascaded = &own;
      }
    }
    const ComputedStyle& base = cascaded->base;
    const auto& state_styles = cascaded->state_styles;

    // A restyle marks the element for layout; the mark is taken back below
    // when nothing layout reads has changed.
    const bool was_laid_out = !element.is_dirty(widget::kDirtyLayout);
    const widget::LayoutHint old_hint = node->hint;

    // Every restyled element starts from a clean record: one restyled only
    // because its parent changed must not keep what its new style dropped.
    element.reset_zss_styles();
    auto ptr = [](const std::optional<ComputedStyle>& s) { return s ? &*s : nullptr; };
    element.apply_computed_style(base);
    element.apply_transition_styles(base, ptr(state_styles[0]), ptr(state_styles[1]), ptr(state_styles[2]),
                                    ptr(state_styles[3]), ptr(state_styles[4]));
    element.setup_keyframe_animation(base, engine_);
    tree_.storage.wake_animation(slot);  // a transition or keyframe animation may have started

    node = tree_.storage.at_slot(slot);
    store_layout_inputs(*node, cascaded->layout);
    node->has_style = true;
    node->needs_restyle = false;
    node->hint = element.layout_hint();
    // A style that changes only what is drawn keeps every size and position:
    // the element is drawn again but not measured or placed. An element that
    // now wants a rebuild keeps the mark, so the layout pass sees it.
    const bool part_changed = layout_part_changed(slot, id, cascaded->layout_part);
    if (was_laid_out && !part_changed && node->hint == old_hint && !animates_layout(element) &&
        !element.needs_rebuild()) {
      element.clear_dirty(widget::kDirtyLayout);
    }

    if (tree_.root == id) {
      if (auto bg = base.background_color()) {
        clear_ = {srgb_channel(bg->r), srgb_channel(bg->g), srgb_channel(bg->b), static_cast<float>(bg->a) / 255.0f};
      }
    }
    node->style_hand_down = cascaded->hand_down;
  }

  // The cascade of the matched rules (`matches_`, sorted) over the parent's
  // inherited style.
  struct Cascaded {
    HandDown parent;  // held, so the memo's key cannot name a freed style
    ComputedStyle base;
    std::array<std::optional<ComputedStyle>, kStateCount> state_styles;
    HandDown hand_down;
    LayoutInputs layout;  // of `base`
    std::shared_ptr<const ComputedStyle> layout_part;  // of `base`
    bool inheritable_written = false;
  };
  Cascaded cascade(const HandDown& parent, const ComputedStyle& parent_style) const {
    Cascaded out{parent, parent_style, {}, nullptr, {}, nullptr, false};
    std::array<std::optional<ComputedStyle>, kStateCount> states;
    for (const Match& m : matches_) {
      const StyleRule& rule = engine_.stylesheet.rules[m.rule];
      const Target target = index_.rules[m.rule].target;
      if (is_state(target)) {
        auto& state = states[state_slot(target)];
        if (!state) state.emplace();
        write_declarations(engine_, rule.declarations, parent_style, *state);
        continue;
      }
      if (is_window_target(target) && !window_rule_applies(target, tree_.window_flags)) continue;
      out.inheritable_written |= write_declarations(engine_, rule.declarations, parent_style, out.base);
    }
    for (std::size_t i = 0; i < kStateCount; ++i) {
      if (!states[i]) continue;
      ComputedStyle s = out.base;
      for (const auto& [name, value] : states[i]->properties()) s.set(name, value);
      if (s != out.base) out.state_styles[i] = std::move(s);
    }
    out.layout = LayoutInputs::of(out.base);
    out.layout_part = std::make_shared<const ComputedStyle>(out.base.layout_part());
    return out;
  }

  // Whether a running transition or keyframe animation of the element moves
  // a property that layout may read.
  bool animates_layout(widget::Element& element) {
    const zss::ZssFields* fields = element.zss();
    if (!fields) return false;
    for (const auto& t : fields->transitions.running())
      if (!drawn_only(t.property)) return true;
    if (!fields->keyframe_animation || !fields->keyframe_animation->is_running()) return false;
    for (const zss::KeyframeStep& step : fields->keyframe_animation->steps()) {
      for (const auto& [name, value] : step.properties)
        if (!zss::is_drawn_only(name)) return true;
    }
    return false;
  }
  // Siblings styled alike run transitions of the same properties: the
  // answer for the last name is kept.
  bool drawn_only(std::string_view property) {
    if (property != transition_name_) {
      transition_name_ = property;
      transition_drawn_only_ = zss::is_drawn_only(property);
    }
    return transition_drawn_only_;
  }

  // Records `part` as what layout may read of the element's style now;
  // true when that differs from the part recorded for it before (or none
  // was). Siblings styled alike compare the same two parts: the answer is
  // kept for the last pair.
  bool layout_part_changed(std::uint32_t slot, ElementId id, const std::shared_ptr<const ComputedStyle>& part) {
    auto& parts = tree_.style_layout_parts;
    if (slot >= parts.size()) parts.resize(std::max<std::size_t>(slot + 1, tree_.storage.slot_count()));
    auto& entry = parts[slot];
    bool changed = entry.id != id || !entry.part || !part;
    if (!changed && entry.part != part) {
      if (entry.part != compared_.first || part != compared_.second) {
        compared_ = {entry.part, part};
        compared_equal_ = *entry.part == *part;
      }
      changed = !compared_equal_;
    }
    entry.id = id;
    if (entry.part != part) entry.part = part;
    return changed;
  }
  // The element takes a style this pass does not record.
  void forget_layout_part(std::uint32_t slot) {
    if (slot < tree_.style_layout_parts.size()) tree_.style_layout_parts[slot] = {};
  }

  static void encode_cascade_key(std::string& key, const std::vector<Match>& matches, const ComputedStyle* parent) {
    key.clear();
    key.append(reinterpret_cast<const char*>(&parent), sizeof parent);
    for (const Match& m : matches) key.append(reinterpret_cast<const char*>(&m.rule), sizeof m.rule);
  }
  // A pass over a varied tree keeps at most this many cascades.
  static constexpr std::size_t kMaxMemoEntries = 4096;

  ElementTree& tree_;
  const StyleEngine& engine_;
  const SheetIndex& index_;
  // The two parts compared last (held, so neither address is reused) and
  // whether they were equal.
  std::pair<std::shared_ptr<const ComputedStyle>, std::shared_ptr<const ComputedStyle>> compared_;
  bool compared_equal_ = false;
  std::string transition_name_;
  bool transition_drawn_only_ = false;
  std::array<float, 4>& clear_;
  std::unordered_map<std::string, std::vector<std::uint32_t>> match_cache_;
  std::unordered_map<std::string, Cascaded> cascade_memo_;
  // The cascade of the element with inline styles being restyled; a member,
  // so an element without any does not clear its room.
  std::optional<Cascaded> own_;
  std::string cascade_key_;
  std::vector<Match> matches_;
  std::vector<std::uint32_t> candidates_;
  struct Visit {
    std::uint32_t slot;
    std::uint32_t parent_slot;  // kNoSlot: unknown
  };
  std::vector<Visit> stack_;
  PassMatchContext match_context_;
  std::string key_;
  // The last memoised cascade with what it was matched for: a run of
  // siblings alike takes it without matching again. Not kept when a
  // candidate rule looks at the element's previous siblings.
  struct Sibling {
    ElementId parent = 0;
    const ComputedStyle* parent_style = nullptr;
    std::string type;
    std::vector<std::string> classes;
    const Cascaded* cascaded = nullptr;  // into cascade_memo_
  };
  Sibling sibling_;
};

// The topmost marked node on the way from `slot` to the root, or none when
// the way does not reach the tree's root (a detached node).
std::optional<std::uint32_t> restyle_root(const ElementTree& tree, std::uint32_t slot) {
  std::uint32_t top = slot;
  const ElementNode* node = tree.storage.at_slot(slot);
  for (std::size_t steps = 0; node->parent; ++steps) {
    if (steps > tree.storage.size()) return std::nullopt;  // a parent cycle
    auto parent_slot = tree.storage.slot_of(*node->parent);
    if (!parent_slot) return std::nullopt;
    node = tree.storage.at_slot(*parent_slot);
    if (node->needs_restyle) top = *parent_slot;
  }
  if (node->id != tree.root) return std::nullopt;
  return top;
}

// `iterations`: what a pass over every element in pass order would count.
void record_profile(const StylePassStats& stats, std::uint64_t iterations, perf::Clock::time_point start) {
  if (!perf::is_enabled()) return;
  perf::add(perf::PerfCounter::StyleIter, iterations);
  perf::add(perf::PerfCounter::StyleRuleTests, stats.rule_tests);
  perf::add_time(perf::PerfTimer::StylesUs, perf::Clock::now() - start);
}

}  // namespace

std::vector<ElementId> dfs_order(const ElementTree& tree, ElementId root) {
  std::vector<ElementId> out;
  std::vector<ElementId> stack{root};
  while (!stack.empty()) {
    const ElementId id = stack.back();
    stack.pop_back();
    out.push_back(id);
    if (const ElementNode* node = tree.storage.get(id)) {
      const auto& children = node->children();
      stack.insert(stack.end(), children.rbegin(), children.rend());
    }
  }
  return out;
}

bool selector_is_simple(const zss::Selector& selector) {
  using K = zss::Selector::Kind;
  switch (selector.kind) {
    case K::Class:
    case K::ClassPseudo:
    case K::Type:
    case K::TypePseudo:
    case K::Universal:
    case K::Id:
      return true;
    case K::Complex:
    case K::List:
      return std::all_of(selector.chains.begin(), selector.chains.end(),
                         [](const zss::SelectorChain& c) { return c.parts.size() == 1; });
  }
  return false;
}

StylePassStats apply_styles(ElementTree& tree, const StyleEngine& engine, std::array<float, 4>& clear) {
  const auto start = perf::Clock::now();
  perf::incr(perf::PerfCounter::StyleCalls);
  if (!tree.root) return {};
  MainPass pass(tree, engine, clear);
  // Marked entries are taken in recording order; a subtree restyled once
  // clears the marks of everything under it, so repeats fall through.
  std::vector<ElementId> pending = std::move(tree.style_pending);
  tree.style_pending.clear();
  bool marked = false;
  for (ElementId id : pending) {
    auto slot = tree.storage.slot_of(id);
    if (!slot || !tree.storage.at_slot(*slot)->needs_restyle) continue;
    marked = true;
    if (auto top = restyle_root(tree, *slot)) pass.restyle_subtree(*top);
  }
  // The profile counts the pass as one over the whole tree, restyled or
  // not, as the counter is read against the element count; the pass itself
  // visits only the marked subtrees.
  record_profile(pass.stats, marked ? tree.storage.size() : 0, start);
  return pass.stats;
}

StylePassStats apply_styles_to_tree(ElementTree& tree, const StyleEngine& engine) {
  StylePassStats stats;
  // Nothing reads the marks of a secondary tree: its pass covers everything.
  tree.style_pending.clear();
  tree.style_layout_parts.clear();
  if (!tree.root) return stats;
  const auto& rules = engine.stylesheet.rules;
  std::vector<HandDown> hand_down(tree.storage.slot_count());
  std::vector<Match> matches;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;  // slot, parent slot + 1 (0: none)
  auto root_slot = tree.storage.slot_of(*tree.root);
  if (!root_slot) {
    stats.visited = 1;
    return stats;
  }
  stack.push_back({*root_slot, 0});
  while (!stack.empty()) {
    const auto [slot, parent_plus] = stack.back();
    stack.pop_back();
    ++stats.visited;
    ElementNode* node = tree.storage.at_slot(slot);
    if (!node) continue;
    ++stats.restyled;
    widget::Element& element = *node->element;
    const HandDown parent = parent_plus ? hand_down[parent_plus - 1] : nullptr;
    const ComputedStyle& parent_style = parent ? *parent : empty_style();
    std::vector<std::string> classes = element.get_classes();
    const bool has_subject = !classes.empty() || !element.element_type_name().empty();
    const bool has_inline = !node->inline_styles.empty();

    ComputedStyle base = parent_style;
    bool applied = false;
    bool inheritable_written = false;
    if (has_subject || has_inline) {
      matches.clear();
      for (std::uint32_t r = 0; r < rules.size(); ++r) {
        ++stats.rule_tests;
        if (zss::selector_matches(rules[r].selector, node->id, tree))
          matches.push_back({r, rules[r].selector.specificity()});
      }
      sort_matches(matches);
      for (const Match& m : matches) {
        const Target target = target_of(rules[m.rule].selector);
        if (target != Target::Base && !window_rule_applies(target, tree.window_flags)) continue;
        if (target == Target::Base && zss::selector_pseudo(rules[m.rule].selector)) continue;
        inheritable_written |= write_declarations(engine, rules[m.rule].declarations, parent_style, base);
        applied = true;
      }
      for (const auto& [name, value] : node->inline_styles) {
        base.set(name, resolve(engine, value, name, parent_style));
        inheritable_written = inheritable_written || zss::is_inheritable(name);
      }
    }
    if (parent || applied || has_inline) {
      element.apply_computed_style(base);
      node = tree.storage.at_slot(slot);
      node->hint = node->element->layout_hint();
    }
    if (slot >= hand_down.size()) hand_down.resize(tree.storage.slot_count());
    hand_down[slot] = inheritable_written ? share(zss::extract_inherited(base)) : parent;
    const auto& children = node->child_slots();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, slot + 1});
  }
  return stats;
}

std::string_view to_string(RuleUse use) {
  static constexpr std::string_view kNames[] = {"base", "hover", "active", "focus", "selected", "checked", "skipped"};
  static_assert(std::size(kNames) == kRuleUseCount);
  return kNames[static_cast<std::size_t>(use)];
}

std::vector<RuleMatch> matched_rules(const ElementTree& tree, const StyleEngine& engine, ElementId id,
                                     bool secondary) {
  const auto& rules = engine.stylesheet.rules;
  std::vector<Match> matches;
  for (std::uint32_t r = 0; r < rules.size(); ++r)
    if (zss::selector_matches(rules[r].selector, id, tree)) matches.push_back({r, rules[r].selector.specificity()});
  sort_matches(matches);
  std::vector<RuleMatch> out;
  for (const Match& m : matches) {
    const zss::Selector& selector = rules[m.rule].selector;
    const Target target = target_of(selector);
    RuleUse use = RuleUse::Base;
    if (is_state(target)) {
      use = secondary ? RuleUse::Skipped : static_cast<RuleUse>(1 + state_slot(target));
    } else if (is_window_target(target)) {
      use = window_rule_applies(target, tree.window_flags) ? RuleUse::Base : RuleUse::Skipped;
    } else if (secondary && zss::selector_pseudo(selector)) {
      use = RuleUse::Skipped;
    }
    out.push_back({m.rule, m.specificity, use});
  }
  return out;
}

bool settle_first_build(support::FunctionRef<void()> restyle, support::FunctionRef<bool()> rebuild) {
  for (int round = 0; round < kMaxFirstBuildRounds; ++round) {
    restyle();
    if (!rebuild()) return true;
  }
  support::log::warn(kTarget, "first build did not settle after {} rounds", kMaxFirstBuildRounds);
  return false;
}

}  // namespace lumbra2::app::handler
