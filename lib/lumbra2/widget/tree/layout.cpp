// The layout pass: invalidation, the measure driver with its per-slot cache,
// the position driver and the trace. The per-kind rules are in
// lumbra2/layout/.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lumbra2/widget/tree/clamp.hpp"
#include "lumbra2/widget/tree/kinds.hpp"
#include "lumbra2/widget/tree/trace.hpp"
#include "lumbra2/perf/perf.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widget/tree/overlay_requests.hpp"
#include "support/log.hpp"

namespace lumbra2::widget {
namespace {

using layout::Constraints;
using tree::MeasureCall;
using tree::PlaceCall;
using tree::trace;
using perf::PerfCounter;

constexpr std::string_view kLogTarget = "lumbra2::widget::tree::layout";

// Kinds that call their element themselves during measuring: no final tight
// layout call, and (with Scroll) no content size from the position driver.
bool measures_own_element(const LayoutHint& hint) {
  return hint.is<LayoutHint::AnimatedSize>() || hint.is<LayoutHint::Container>() ||
         hint.is<LayoutHint::Portal>() || hint.is<LayoutHint::FloatingWindow>() ||
         hint.is<LayoutHint::Tooltip>();
}

Size measure_kind(const MeasureCall& m, const LayoutHint& hint) {
  using H = LayoutHint;
  return std::visit(
      [&](const auto& h) -> Size {
        using K = std::decay_t<decltype(h)>;
        if constexpr (std::is_same_v<K, H::Center>) return tree::measure_center(m);
        else if constexpr (std::is_same_v<K, H::Column>) return tree::measure_column(m, h);
        else if constexpr (std::is_same_v<K, H::Row>) return tree::measure_row(m, h);
        else if constexpr (std::is_same_v<K, H::Stack>) return tree::measure_stack(m, h);
        else if constexpr (std::is_same_v<K, H::Padding>) return tree::measure_padding(m, h);
        else if constexpr (std::is_same_v<K, H::Grid>) return tree::measure_grid(m, h);
        else if constexpr (std::is_same_v<K, H::Scroll>) return tree::measure_scroll(m, h);
        else if constexpr (std::is_same_v<K, H::HorizontalPages>) return tree::measure_pages(m);
        else if constexpr (std::is_same_v<K, H::Split>) return tree::measure_split(m, h);
        else if constexpr (std::is_same_v<K, H::AnimatedSize>) return tree::measure_animated_size(m);
        else if constexpr (std::is_same_v<K, H::Container>) return tree::measure_container(m, h);
        else if constexpr (std::is_same_v<K, H::Loose>) return tree::measure_loose(m);
        else if constexpr (std::is_same_v<K, H::Portal>) return tree::measure_portal(m, h);
        else if constexpr (std::is_same_v<K, H::FloatingWindow>) return tree::measure_floating(m);
        else if constexpr (std::is_same_v<K, H::Flex>) return tree::measure_flex(m, h);
        else if constexpr (std::is_same_v<K, H::Tooltip>) return tree::measure_tooltip(m);
        else return tree::measure_tab_bar(m, h);
      },
      hint.kind);
}

void position_kind(const PlaceCall& p, const LayoutHint& hint) {
  using H = LayoutHint;
  std::visit(
      [&](const auto& h) {
        using K = std::decay_t<decltype(h)>;
        if constexpr (std::is_same_v<K, H::Center>) tree::position_center(p);
        else if constexpr (std::is_same_v<K, H::Column>) tree::position_column(p, h);
        else if constexpr (std::is_same_v<K, H::Row>) tree::position_row_children(p, h);
        else if constexpr (std::is_same_v<K, H::Padding> || std::is_same_v<K, H::Container>)
          tree::position_inset(p, h.left, h.top);
        else if constexpr (std::is_same_v<K, H::Grid>) tree::position_grid(p, h);
        else if constexpr (std::is_same_v<K, H::Scroll>) tree::position_scroll(p, h);
        else if constexpr (std::is_same_v<K, H::HorizontalPages>) tree::position_pages(p);
        else if constexpr (std::is_same_v<K, H::Split>) tree::position_split(p, h);
        else if constexpr (std::is_same_v<K, H::Portal>) tree::position_portal(p, h);
        else if constexpr (std::is_same_v<K, H::FloatingWindow>) tree::position_floating(p);
        else if constexpr (std::is_same_v<K, H::Flex>) tree::position_flex(p, h);
        else if constexpr (std::is_same_v<K, H::Tooltip>) tree::position_tooltip(p, h);
        else if constexpr (std::is_same_v<K, H::TabBar>) tree::position_tab_bar(p, h);
        else tree::position_at_origin(p);  // Stack, AnimatedSize, Loose
      },
      hint.kind);
}

// The cache keys of the last few constraints: siblings mostly see the same
// constraints, and a walk down a row of padded leaves alternates between
// two or three.
class KeyMemo {
 public:
  std::uint64_t key(const Constraints& c) {
    const Limits limits{std::bit_cast<std::uint32_t>(c.min_width), std::bit_cast<std::uint32_t>(c.max_width),
                        std::bit_cast<std::uint32_t>(c.min_height), std::bit_cast<std::uint32_t>(c.max_height)};
    for (std::size_t i = 0; i < kEntries; ++i) {
      if (filled_[i] && limits_[i] == limits) return keys_[i];
    }
    const std::size_t at = next_;
    next_ = (next_ + 1) % kEntries;
    limits_[at] = limits;
    keys_[at] = c.hash_key();
    filled_[at] = true;
    return keys_[at];
  }

 private:
  // The key is a function of the limits' bit patterns alone.
  using Limits = std::array<std::uint32_t, 4>;
  static constexpr std::size_t kEntries = 4;
  std::array<Limits, kEntries> limits_{};
  std::array<std::uint64_t, kEntries> keys_{};
  std::array<bool, kEntries> filled_{};
  std::size_t next_ = 0;
};
thread_local KeyMemo key_memo;

// The opening scan reads an element only while its slot's layout bit is set
// or it does not keep that bit (LayoutBits), and the elements of `extra`
// (sorted slots); 4,096 clean slots cost one word of `words_in_use`. The
// elements it reads are fetched a few ahead, which hides most of the memory
// latency.
constexpr std::uint32_t kPrefetchAhead = 16;

// Calls `visit(slot, element)` for those elements in slot order.
template <class Visit>
void scan_marked(ElementStorage& storage, const std::vector<std::uint32_t>& extra, Visit&& visit) {
  LayoutBits* bits = storage.layout_bits();
  if (!bits) return;
  const std::vector<Element*>& elements = storage.elements();
  const auto n = static_cast<std::uint32_t>(elements.size());
  std::array<std::uint32_t, kPrefetchAhead> ring{};
  std::uint32_t queued = 0;
  const auto take = [&](std::uint32_t slot) {
    if (slot >= n || !elements[slot]) return;
    // The element's first 64 bytes, wherever its allocation starts: the
    // dirty bits may lie on the line after the vtable pointer.
    const char* head = reinterpret_cast<const char*>(elements[slot]);
    __builtin_prefetch(head);
    __builtin_prefetch(head + 63);
    std::uint32_t& at = ring[queued % kPrefetchAhead];
    if (queued >= kPrefetchAhead) visit(at, *elements[at]);
    at = slot;
    ++queued;
  };
  const std::uint64_t* dirty = bits->dirty.data();
  const std::uint64_t* unreported = bits->unreported.data();
  const std::size_t words = bits->dirty.size();
  // The words to read: those in use and those holding a slot of `extra`.
  std::vector<std::uint64_t>& in_use = bits->words_in_use;
  auto group_extra = extra.cbegin();
  auto next_extra = extra.cbegin();
  for (std::size_t g = 0; g < in_use.size(); ++g) {
    std::uint64_t group = in_use[g];
    for (; group_extra != extra.cend() && *group_extra / 4096 <= g; ++group_extra) {
      if (*group_extra / 4096 == g && *group_extra / 64 < words) group |= std::uint64_t{1} << (*group_extra / 64 % 64);
    }
    while (group != 0) {
      const std::size_t w = g * 64 + static_cast<std::size_t>(std::countr_zero(group));
      group &= group - 1;
      std::uint64_t word = dirty[w] | unreported[w];
      // The word holds no marked slot any more: its mark goes until a bit of
      // it is set again.
      if (word == 0) in_use[g] &= ~(std::uint64_t{1} << (w % 64));
      for (; next_extra != extra.cend() && *next_extra / 64 <= w; ++next_extra) {
        if (*next_extra / 64 == w) word |= std::uint64_t{1} << (*next_extra % 64);
      }
      while (word != 0) {
        take(static_cast<std::uint32_t>(w * 64 + static_cast<unsigned>(std::countr_zero(word))));
        word &= word - 1;
      }
    }
  }
  const std::uint32_t first = queued > kPrefetchAhead ? queued - kPrefetchAhead : 0;
  for (std::uint32_t i = first; i < queued; ++i) {
    const std::uint32_t slot = ring[i % kPrefetchAhead];
    visit(slot, *elements[slot]);
  }
}

// Clearing only what is set leaves clean elements' memory unwritten.
void clear_layout_bit(Element& element) {
  if (element.is_dirty(kDirtyLayout)) element.clear_dirty(kDirtyLayout);
}

void note_measured(ElementTree& tree, std::uint32_t slot) {
  if (slot >= tree.layout_cache.size()) tree.layout_cache.resize(slot + 1);
  tree.layout_cache.placed(slot).measured = true;
  tree.measured_in_pass.push_back(slot);
  // What a measure hands an element (its content size) may start a glide.
  tree.storage.wake_animation(slot);
}

using SlotRequests = std::vector<std::pair<std::uint32_t, OverlayRequest>>;

// An overlay that takes no room and places its children in window
// coordinates: what changes inside it changes nothing around it.
bool is_overlay_boundary(const ElementNode& node) {
  return (node.hint.is<LayoutHint::Portal>() || node.hint.is<LayoutHint::FloatingWindow>()) &&
         node.element->is_relayout_boundary();
}

// After the pass every element's layout bit is clear and the overlay
// requests are read in slot order. The opening scan read every element's
// bit and request; since then only the elements the pass called can have
// changed. A placed element cleared its bit and read its request when
// placed; the ones the pass measured without placing them and the dirty
// ones it did not reach are visited here. Every other element keeps its
// clear bit and the request the opening scan read.
void finish_pass(ElementTree& tree, const std::vector<std::uint32_t>& dirty,
                 const SlotRequests& scanned, tree::OverlayRequests& requests) {
  const LayoutSlots& slots = tree.layout_cache;
  const std::uint32_t pass = tree.layout_pass;
  const auto placed_now = [&](std::uint32_t slot) {
    return slot < slots.size() && slots.placed(slot).pass == pass;
  };
  std::vector<std::uint32_t> visit;
  const std::vector<std::uint32_t>& measured = tree.measured_in_pass;
  for (const std::vector<std::uint32_t>* list : {&dirty, &measured}) {
    for (std::uint32_t slot : *list) {
      if (!placed_now(slot)) visit.push_back(slot);
    }
  }
  std::sort(visit.begin(), visit.end());
  visit.erase(std::unique(visit.begin(), visit.end()), visit.end());

  SlotRequests& fresh = tree.placed_overlays;
  const std::vector<Element*>& elements = tree.storage.elements();
  for (std::uint32_t slot : visit) {
    Element* element = slot < elements.size() ? elements[slot] : nullptr;
    if (!element) continue;
    clear_layout_bit(*element);
    if (std::optional<OverlayRequest> request = element->overlay_request()) fresh.emplace_back(slot, *request);
  }
  const auto read_again = [&](std::uint32_t slot) {
    return placed_now(slot) || std::binary_search(visit.begin(), visit.end(), slot);
  };
  for (const auto& [slot, request] : scanned) {
    if (!read_again(slot)) fresh.emplace_back(slot, request);
  }
  std::stable_sort(fresh.begin(), fresh.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  requests.clear();
  for (const auto& [slot, request] : fresh) requests.push_back({request, tree.storage.node_at(slot).id});
}

}  // namespace

Size ElementTree::layout(ElementId root_id, const layout::Constraints& constraints) {
  nan_max_warned = false;
  if (std::isfinite(constraints.max_width) && std::isfinite(constraints.max_height)) {
    window_size = {constraints.max_width, constraints.max_height};
  }
  // Memoised: a frame with nothing to lay out offers the same constraints.
  const std::uint64_t key = key_memo.key(constraints);
  const std::optional<std::uint32_t> root_slot = storage.slot_of(root_id);

  if (placed_window != window_size) {
    // Portals and floating content are placed against the window.
    for (LayoutSlots::Record& r : layout_cache) r.placed.measured = true;
    placed_window = window_size;
  }

  // One scan reads the layout bit, visibility change and overlay request of
  // every element that may have one: those whose layout bit is set, those
  // that do not keep the tree's bits (any answer may have changed) and those
  // with an invalid entry. The rest are visible, clean and ask for no
  // overlay. The pass then calls only the elements it measures or places.
  std::vector<std::uint32_t> collected;
  SlotRequests scanned;
  // Only the measure driver's hidden path writes a non-empty invalid entry,
  // and it notes the slot in hidden_entries; so a visible element's entry is
  // read only where it may be invalid, and the scan walks the cache for the
  // hidden elements alone.
  const auto entry_is = [&](std::uint32_t slot, bool valid) {
    return slot < layout_cache.size() && !layout_cache[slot].empty() && layout_cache[slot].valid == valid;
  };
  std::erase_if(hidden_entries, [&](std::uint32_t slot) { return !entry_is(slot, false); });
  std::sort(hidden_entries.begin(), hidden_entries.end());
  hidden_entries.erase(std::unique(hidden_entries.begin(), hidden_entries.end()), hidden_entries.end());
  auto next_hidden = hidden_entries.cbegin();
  scan_marked(storage, hidden_entries, [&](std::uint32_t slot, const Element& element) {
    bool changed = element.is_dirty(kDirtyLayout);
    if (!changed) {
      if (element.is_visible()) {
        while (next_hidden != hidden_entries.cend() && *next_hidden < slot) ++next_hidden;
        changed = next_hidden != hidden_entries.cend() && *next_hidden == slot;
      } else {
        changed = entry_is(slot, true);
      }
    }
    if (changed) collected.push_back(slot);
    if (std::optional<OverlayRequest> request = element.overlay_request()) scanned.emplace_back(slot, *request);
  });

  tree::OverlayRequests requests;
  if (collected.empty() && key == last_root_key) {
    for (const auto& [slot, request] : scanned) requests.push_back({request, storage.node_at(slot).id});
    tree::apply_overlay_requests(*this, requests);
    if (!root_slot || *root_slot >= layout_cache.size() || layout_cache[*root_slot].empty()) {
      return {};
    }
    return layout_cache[*root_slot].size;
  }

  // Overlay boundaries whose ancestors keep their entries: measured again
  // with their last constraints and placed where they were, after the pass.
  std::vector<std::uint32_t> boundaries;
  if (!collected.empty()) {
    // Each ancestor chain stops at the first element already emptied, or at
    // an overlay boundary that was laid out before (it took no room).
    if (chain_seen.size() < storage.slot_count()) chain_seen.resize(storage.slot_count(), false);
    for (std::uint32_t slot : collected) {
      std::optional<std::uint32_t> at = slot;
      while (at && !chain_seen[*at]) {
        chain_seen[*at] = true;
        chain_reached.push_back(*at);
        const ElementNode* node = storage.at_slot(*at);
        bool stop = false;
        if (*at < layout_cache.size()) {
          const LayoutCache& entry = layout_cache[*at];
          stop = node && key == last_root_key && is_overlay_boundary(*node) && !entry.empty() &&
                 entry.size == Size{} && layout_cache.placed(*at).pass != 0 && boundary_constraints.contains(*at);
          layout_cache[*at] = LayoutCache{};
        }
        if (stop) {
          boundaries.push_back(*at);
          break;
        }
        at = node && node->parent ? storage.slot_of(*node->parent) : std::nullopt;
      }
    }
    for (std::uint32_t slot : chain_reached) chain_seen[slot] = false;
    chain_reached.clear();
  } else {
    for (LayoutSlots::Record& r : layout_cache) r.cache = LayoutCache{};
  }

  if (++layout_pass == 0) {
    // Pass numbers wrapped: no entry may look placed by the coming pass.
    for (LayoutSlots::Record& r : layout_cache) r.placed.pass = 0;
    layout_pass = 1;
  }
  placed_overlays.clear();
  measured_in_pass.clear();
  Size result;
  if (root_slot) {
    result = measure_recursive_by_idx(*root_slot, constraints);
    position_recursive_by_idx(*root_slot, 0, 0);
  }
  for (std::uint32_t slot : boundaries) {
    if (layout_cache.placed(slot).pass == layout_pass) continue;  // the pass reached it
    const Point at = layout_cache.placed(slot).at;
    (void)measure_recursive_by_idx(slot, boundary_constraints.at(slot));
    position_recursive_by_idx(slot, at.x, at.y);
  }
  finish_pass(*this, collected, scanned, requests);
  for (ElementId id : own_children) {
    const Element* element = get(id);
    if (element && element->needs_rebuild()) rebuild_pending.insert(id);
  }
  last_root_key = key;
  tree::apply_overlay_requests(*this, requests);
  return result;
}

Size ElementTree::measure_recursive_by_idx(std::uint32_t slot,
                                           const layout::Constraints& constraints) {
  perf::incr(PerfCounter::MeasureVisits);
  ElementNode* node = storage.at_slot(slot);
  Element* element = node ? node->element.get() : nullptr;

  Constraints c = constraints;
  if (std::isnan(c.max_width) || std::isnan(c.max_height)) {
    // Style text can produce this (an infinite flex-grow shares out NaN);
    // it must not stop the program, so the axis counts as unbounded.
    if (!nan_max_warned) {
      nan_max_warned = true;
      support::log::warn(kLogTarget, "element {} was offered a NaN maximum size; laid out unbounded",
                         node ? node->id : 0);
    }
    if (std::isnan(c.max_width)) c.max_width = tree::kInf;
    if (std::isnan(c.max_height)) c.max_height = tree::kInf;
  }
  const std::uint64_t key = key_memo.key(c);
  if (slot >= layout_cache.size()) layout_cache.resize(slot + 1);

  if (node && is_overlay_boundary(*node)) boundary_constraints.insert_or_assign(slot, c);
  if (element && !element->is_visible()) {
    if (element->is_relayout_boundary()) {
      element->set_viewport_size(window_size.width, window_size.height);
      (void)element->layout(c);
    }
    layout_cache[slot] = {Size{}, key, false};
    hidden_entries.push_back(slot);
    note_measured(*this, slot);
    return {};
  }
  if (const LayoutCache& entry = layout_cache[slot];
      !entry.empty() && entry.valid && entry.constraints_key == key) {
    perf::incr(PerfCounter::MeasureCacheHits);
    return entry.size;
  }

  const LayoutHint hint = node ? node->hint : LayoutHint{};
  if (layout_log) {
    log(log_depth,
        fmt::format("[MEASURE] Element {} - hint: {}", node ? node->id : 0, tree::describe_hint(hint)));
  }
  ++log_depth;
  trace(*this, "constraints: min={}x{} max={}x{}", tree::d1(c.min_width),
        tree::d1(c.min_height), tree::d1(c.max_width), tree::d1(c.max_height));

  const bool leaf = !node || !node->has_children();
  Size result;
  if (leaf) {
    const Size size = element ? element->layout(c) : Size{};
    const ExplicitDimensions ex =
        element ? element->explicit_dimensions(c.parent_width, c.parent_height) : ExplicitDimensions{};
    result = tree::clamp_finite_explicit(size, c, ex.width, ex.height);
    trace(*this, "leaf: {}x{} -> clamped: {}x{}", tree::d1(size.width), tree::d1(size.height),
          tree::d1(result.width), tree::d1(result.height));
    // An element that took an unbounded axis for its size keeps the size
    // measured for it instead, so it draws inside its slot.
    if (element && !(std::isfinite(size.width) && std::isfinite(size.height))) {
      (void)element->layout(tree::tight(c.parent_width, c.parent_height, result.width, result.height));
    }
  } else {
    result = measure_kind({*this, *node, c}, hint);
  }
  trace(*this, "-> measured: {}x{}", tree::d1(result.width), tree::d1(result.height));
  if (!leaf && !measures_own_element(hint)) (void)element->layout(tree::tight(result));
  layout_cache[slot] = {result, key, true};
  note_measured(*this, slot);
  --log_depth;
  return result;
}

void ElementTree::position_recursive(ElementId id, float x, float y) {
  if (const std::optional<std::uint32_t> slot = storage.slot_of(id)) {
    position_recursive_by_idx(*slot, x, y);
  }
}

void ElementTree::position_recursive_by_idx(std::uint32_t slot, float x, float y) {
  ElementNode* node = storage.at_slot(slot);
  if (!node) return;
  if (slot >= layout_cache.size()) layout_cache.resize(slot + 1);
  LayoutPlacement& placed = layout_cache.placed(slot);
  // Nothing below was measured and the place is the same: placing again
  // would repeat every call. An element new in a reused slot has no entry
  // yet and is placed; the trace shows every placement.
  // Nothing measured since the last placement also means the element was
  // told this content size then.
  const bool unchanged = !placed.measured && !layout_cache[slot].empty();
  if (unchanged && placed.at == Point{x, y} && !layout_log) return;
  placed.at = Point{x, y};
  placed.measured = false;
  const Size size = tree::cached_size(*this, slot);
  trace(*this, "[POSITION] Element {} at ({}, {})", node->id, tree::d1(x), tree::d1(y));
  ++log_depth;
  Element& element = *node->element;
  element.set_position(x, y);
  const LayoutHint& hint = node->hint;
  if (!unchanged && !hint.is<LayoutHint::Scroll>() && !measures_own_element(hint)) {
    element.set_content_size(size.width, size.height);
  }
  if (node->has_children()) position_kind({*this, *node, x, y, size}, hint);
  // The end of the pass needs nothing more of this element. One placed
  // unchanged was neither dirty at the opening scan nor measured since, so
  // its bit is clear.
  if (!unchanged) clear_layout_bit(element);
  LayoutPlacement& done = layout_cache.placed(slot);
  if (done.pass == layout_pass) {
    // Placed twice in one pass: the later request counts.
    std::erase_if(placed_overlays, [slot](const auto& r) { return r.first == slot; });
  }
  done.pass = layout_pass;
  if (std::optional<OverlayRequest> request = element.overlay_request()) {
    placed_overlays.emplace_back(slot, *request);
  }
  --log_depth;
}

std::optional<LayoutCache> ElementTree::cache_get(ElementId id) const {
  const std::optional<std::uint32_t> slot = storage.slot_of(id);
  if (!slot || *slot >= layout_cache.size() || layout_cache[*slot].empty()) return std::nullopt;
  return layout_cache[*slot];
}

void ElementTree::log(std::uint64_t depth, std::string_view message) const {
  if (!layout_log_requested()) return;
  std::string line(2 * depth, ' ');
  line += message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace lumbra2::widget
