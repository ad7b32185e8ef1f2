#pragma once
// Image: one picture of the window's image store, placed by a fit mode and
// multiplied by a tint. A grey placeholder shows while the store loads it,
// a light-red box with a warning glyph when loading failed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumbra2/core/color.hpp"
#include "lumbra2/gpu/image_store.hpp"
#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/element_base.hpp"
#include "lumbra2/zss/dimension.hpp"

namespace lumbra2::widgets::visual {

enum class ImageFit : std::uint8_t { Contain = 0, Cover = 1, Fill = 2, Natural = 3 };

class Image final : public Widget {
 public:
  struct Props {
    gpu::ImageSource source;
    std::optional<core::Color> tint;  // wins over the style's color-tint
    ImageFit fit = ImageFit::Contain;
  };

  explicit Image(gpu::ImageSource source) { props.source = std::move(source); }
  // RGBA rows under `key`; the pixels stay shared, never copied.
  [[nodiscard]] static Image from_rgba(std::string key, std::uint32_t width, std::uint32_t height,
                                       std::shared_ptr<const std::vector<std::uint8_t>> pixels);

  Image tint(core::Color tint) && {
    props.tint = tint;
    return std::move(*this);
  }
  Image fit(ImageFit fit) && {
    props.fit = fit;
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  Props props;
};

class ImageElement final : public WidgetElement {
 public:
  explicit ImageElement(const Image& image) : props(image.props) {}

  void update(const Widget& widget, widget::UpdateContext& ctx) override;
  Size layout(const layout::Constraints& constraints) override;
  void build_display_list(render::DisplayList& list, const Rect& clip) override;
  // Looks the image up in the store while it loads; true until then.
  bool animate(widget::TickDuration dt) override;
  // Takes the tree's store and asks it for the image.
  void mount(widget::ElementTree& tree) override;
  bool clip_content() const override { return props.fit == ImageFit::Cover; }
  std::string_view element_type_name() const override { return "Image"; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override;

  // Asks the store for the source, keeping its handle and state; without a
  // store the element stays loading.
  void request_load();
  // Where the ready picture is drawn within the bounds.
  [[nodiscard]] Rect fitted() const;

  Image::Props props;
  std::shared_ptr<gpu::SharedImageStore> store;
  std::optional<gpu::ImageHandle> handle;
  std::optional<std::uint32_t> natural_width;
  std::optional<std::uint32_t> natural_height;
  // From the style; each stays once a style gave it.
  std::optional<zss::Dimension> style_width;
  std::optional<zss::Dimension> style_height;
  gpu::ImageLoadState state = gpu::ImageLoadState::Loading;

 protected:
  void style_applied(const zss::ComputedStyle& style) override;

 private:
  void take_dimensions(const gpu::ImageStore& images);
  void draw_placeholder(render::DisplayList& list) const;
  void draw_failure(render::DisplayList& list) const;
};

}  // namespace lumbra2::widgets::visual
