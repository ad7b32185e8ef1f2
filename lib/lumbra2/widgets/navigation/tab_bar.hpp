#pragma once
// TabBar: the row that holds a strip's tabs. It draws an optional
// background and bottom border, gives every tab the same width while the
// style's "--tab-fillequal" reads "equal", and takes no input itself.
#include <concepts>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "lumbra2/signal/signal.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/containers/reactive.hpp"
#include "lumbra2/widgets/element_base.hpp"

namespace lumbra2::widgets::navigation {

// Whether a "--tab-fillequal" value turns equal widths on: a keyword or
// text that reads "equal" once trimmed and ASCII-lowered.
[[nodiscard]] bool reads_equal(const zss::StyleValue* value);

class TabBar final : public Widget {
 public:
  // No tabs; a new selected signal holding 0.
  TabBar();

  // Appends a tab (any widget), boxed.
  template <containers::WidgetValue W>
  TabBar tab(W&& tab) && {
    tabs.push_back(std::make_unique<std::remove_cvref_t<W>>(std::forward<W>(tab)));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;
  void mount(widget::ElementTree& tree, ElementId id) const override { containers::mount_children(tree, id, tabs); }
  std::vector<const Widget*> child_widgets() const override { return containers::borrow(tabs); }

  std::vector<containers::BoxedWidget> tabs;
  // Created for the strip's pages to share; the bar never reads it.
  signal::RwSignal<std::size_t> selected;
};

class TabBarElement final : public WidgetElement {
 public:
  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  // The maximum width; the style's height, else 44.
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  widget::LayoutHint layout_hint() const override { return widget::LayoutHint::TabBar{equal_, 0}; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;
  std::string_view element_type_name() const override { return "TabBar"; }

  [[nodiscard]] bool equal_width() const { return equal_; }

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  bool equal_ = false;
};

}  // namespace lumbra2::widgets::navigation
