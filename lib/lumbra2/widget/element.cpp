/*
 * Turns dirty flags and layout hints into readable text, and keeps the process-wide table through
 * which an element reaches the dirty bits of its tree. A LayoutBits claims a table entry when
 * constructed and empties it when destroyed; in between, LayoutBitLink::put unpacks the entry
 * number and slot from its link and updates the bits found there. The mutex orders claims and
 * releases, while put reads the table with an atomic load alone, so a LayoutBits must outlive any
 * put still using the pointer it loaded.
 */
#include "lumbra2/widget/element.hpp"

#include <array>
#include <atomic>
#include <mutex>

#include "lumbra2/layout/flex.hpp"
#include "lumbra2/widget/widget.hpp"
#include "support/number_text.hpp"
#include "support/overloaded.hpp"

namespace lumbra2::widget {
namespace {

struct DirtyBitName {
  DirtyFlags bit;
  std::string_view name;
};
// In bit order, as the developer tools label them.
constexpr std::array<DirtyBitName, 6> kDirtyBitNames{{
    {kDirtyLayout, "LAYOUT"},
    {kDirtyRender, "RENDER"},
    {kDirtyPaint, "PAINT"},
    {kDirtyState, "STATE"},
    {kDirtyChildren, "CHILDREN"},
    {kDirtyAnimation, "ANIMATION"},
}};

// The live layout bits by number; entry 0 stays empty.
std::array<std::atomic<LayoutBits*>, LayoutBitLink::kMaxNumber + 1> registered_bits{};
// Held while a free entry is looked for and taken, so that two LayoutBits built at once on
// different threads cannot get the same number.
std::mutex registry_mutex;

}  // namespace

std::string dirty_flags_to_string(DirtyFlags flags) {
  std::string out;
  for (const DirtyBitName& entry : kDirtyBitNames) {
    if ((flags & entry.bit) == 0) continue;
    if (!out.empty()) out += " | ";
    out += entry.name;
  }
  // Unnamed bits add nothing to the text, so 64 alone also gives "clean", and 65 gives just
  // "LAYOUT".
  return out.empty() ? "clean" : out;
}

namespace {

// `Name { a: 1, b: true }` written field by field.
class HintText {
 public:
  explicit HintText(std::string_view name) : text_(name) {}
  HintText& f(std::string_view name, float v) { return add(name, support::format_f32(v)); }
  HintText& b(std::string_view name, bool v) { return add(name, v ? "true" : "false"); }
  HintText& u(std::string_view name, std::uint64_t v) { return add(name, std::to_string(v)); }
  HintText& e(std::string_view name, std::string_view v) { return add(name, v); }
  // Takes the base type, so any kind derived from Insets can be passed whole and prints its edges
  // in the same order.
  HintText& insets(const LayoutHint::Insets& i) {
    return f("left", i.left).f("top", i.top).f("right", i.right).f("bottom", i.bottom);
  }
  // Without a field no brace was opened, so the bare name is returned. The result is a new string,
  // which outlives the temporary HintText the calls are chained on.
  std::string done() { return fields_ ? text_ + " }" : text_; }

 private:
  HintText& add(std::string_view name, std::string_view value) {
    // The count is tested before it goes up: the first field opens the brace and later ones get a
    // comma, as in "TabBar { equal_width: true, gap: 4 }".
    text_ += fields_++ ? ", " : " { ";
    text_ += name;
    text_ += ": ";
    text_ += value;
    return *this;
  }
  std::string text_;
  int fields_ = 0;
};

std::string_view anchor_name(PortalAnchor a) {
  switch (a) {
    case PortalAnchor::Center: return "Center";
    case PortalAnchor::BottomRight: return "BottomRight";
    case PortalAnchor::TopRight: return "TopRight";
    case PortalAnchor::BottomLeft: return "BottomLeft";
  }
  return "Center";
}

std::string_view tooltip_position_name(TooltipPosition p) {
  switch (p) {
    case TooltipPosition::Below: return "Below";
    case TooltipPosition::Above: return "Above";
    case TooltipPosition::Left: return "Left";
    case TooltipPosition::Right: return "Right";
  }
  return "Below";
}

}  // namespace

std::string to_string(const LayoutHint& hint) {
  using H = LayoutHint;
  // std::visit needs an overload for each alternative, so a new kind must be given a case here
  // before this compiles.
  return std::visit(
      support::Overloaded{
          [](const H::Center&) { return HintText("Center").done(); },
          [](const H::Column& c) {
            return HintText("Column")
                .f("gap", c.gap)
                .e("cross_align", layout::to_string(c.cross_align))
                .e("main_align", layout::to_string(c.main_align))
                .f("padding_left", c.padding_left)
                .f("padding_top", c.padding_top)
                .f("padding_right", c.padding_right)
                .f("padding_bottom", c.padding_bottom)
                .b("expand", c.expand)
                .done();
          },
          [](const H::Row& r) {
            return HintText("Row")
                .f("gap", r.gap)
                .f("offset_x", r.offset_x)
                .e("cross_align", layout::to_string(r.cross_align))
                .e("main_align", layout::to_string(r.main_align))
                .f("padding_left", r.padding_left)
                .f("padding_top", r.padding_top)
                .f("padding_right", r.padding_right)
                .f("padding_bottom", r.padding_bottom)
                .done();
          },
          [](const H::Stack&) { return HintText("Stack").done(); },
          [](const H::Padding& p) { return HintText("Padding").insets(p).done(); },
          [](const H::Grid& g) {
            return HintText("Grid")
                .u("columns", g.columns)
                .f("row_gap", g.row_gap)
                .f("col_gap", g.col_gap)
                .b("masonry", g.masonry)
                .done();
          },
          [](const H::Scroll& s) {
            return HintText("Scroll")
                .insets(s)
                .b("unbounded_width", s.unbounded_width)
                .b("unbounded_height", s.unbounded_height)
                .done();
          },
          [](const H::HorizontalPages&) { return HintText("HorizontalPages").done(); },
          [](const H::Split& s) {
            return HintText("Split").b("horizontal", s.horizontal).f("ratio", s.ratio).f("divider", s.divider).done();
          },
          [](const H::AnimatedSize&) { return HintText("AnimatedSize").done(); },
          [](const H::Container& c) { return HintText("Container").insets(c).done(); },
          [](const H::Loose&) { return HintText("Loose").done(); },
          [](const H::Portal& p) {
            return HintText("Portal")
                .e("anchor", anchor_name(p.anchor))
                .f("margin_a", p.margin_a)
                .f("margin_b", p.margin_b)
                .done();
          },
          [](const H::FloatingWindow& w) { return HintText("FloatingWindow").f("x", w.x).f("y", w.y).done(); },
          [](const H::Flex& f) {
            return HintText("Flex")
                .f("col_gap", f.col_gap)
                .f("row_gap", f.row_gap)
                .e("justify", layout::to_string(f.justify))
                .e("align_items", layout::to_string(f.align_items))
                .done();
          },
          [](const H::Tooltip& t) {
            return HintText("Tooltip")
                .e("position", tooltip_position_name(t.position))
                .f("gap", t.gap)
                .f("padding_l", t.padding_l)
                .f("padding_t", t.padding_t)
                .f("padding_r", t.padding_r)
                .f("padding_b", t.padding_b)
                .done();
          },
          [](const H::TabBar& t) { return HintText("TabBar").b("equal_width", t.equal_width).f("gap", t.gap).done(); },
      },
      hint.kind);
}

LayoutBits::LayoutBits() {
  const std::scoped_lock lock(registry_mutex);
  // Entry 0 is never handed out, because a link value of 0 means no tree. The lowest free number
  // wins: with 1 and 3 in use the next is 2. With all 255 in use number stays 0, and
  // LayoutBitLink::set then answers false.
  for (std::uint32_t n = 1; n <= LayoutBitLink::kMaxNumber; ++n) {
    // Relaxed is enough here, since entries are written only under the mutex held now.
    if (registered_bits[n].load(std::memory_order_relaxed) == nullptr) {
      // Pairs with the acquire load in put: a thread that finds this pointer also sees the members
      // initialised before the store.
      registered_bits[n].store(this, std::memory_order_release);
      number = n;
      return;
    }
  }
}

LayoutBits::~LayoutBits() {
  if (number == 0) return;
  const std::scoped_lock lock(registry_mutex);
  // Links that still carry this number find null from here on, and their put does nothing, until
  // another LayoutBits claims it.
  registered_bits[number].store(nullptr, std::memory_order_release);
}

void LayoutBitLink::put(bool layout, bool on) const {
  // The top 8 bits are the entry number and the low 24 the slot. Number 3 with slot 70 is stored
  // as 3 * 2^24 + 70; the shift gives back 3, the mask 70, and slot 70 is bit 6 of word 1.
  LayoutBits* bits = registered_bits[value >> kSlotBits].load(std::memory_order_acquire);
  if (!bits) return;
  // The vectors are indexed without a range check, so reserve_slots must have covered the slot
  // before its element is linked.
  if (layout) bits->put_dirty(value & kMaxSlot, on);
  // Clearing a flag leaves the animating bit alone: finishing an element's layout must not cancel
  // the animation call it still waits for.
  if (on) bits->put_animating(value & kMaxSlot, true);
}

// Defined here because destroying the vector's unique_ptrs needs the complete Widget, which
// element.hpp only declares.
std::vector<std::unique_ptr<Widget>> Element::build_children() { return {}; }

}  // namespace lumbra2::widget
