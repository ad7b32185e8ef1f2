/*
 * Shows a picture from a shared image store and follows its loading. Mounting takes the store from
 * the tree and requests the source; while the state is loading, each animation tick polls the
 * store under its mutex until the picture is ready or failed. The natural size learned on success
 * feeds both layout and the fit, and the state selects whether painting draws a placeholder, a
 * warning or the picture.
 */
#include "lumbra2/widgets/visual/image.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/widget/tree.hpp"
#include "lumbra2/widgets/visual/style_length.hpp"

namespace lumbra2::widgets::visual {

namespace {

// The smaller (or larger) of two scales; a scale that is not a number gives
// the other.
float pick_scale(float a, float b, bool larger) {
  // std::min and std::max return their first argument when a comparison with NaN fails, so without
  // these checks the result would depend on argument order.
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return larger ? std::max(a, b) : std::min(a, b);
}

}  // namespace

Image Image::from_rgba(std::string key, std::uint32_t width, std::uint32_t height,
                       std::shared_ptr<const std::vector<std::uint8_t>> pixels) {
  return Image(gpu::image_source::Rgba{std::move(key), width, height, std::move(pixels)});
}

std::unique_ptr<widget::Element> Image::create_element() const { return std::make_unique<ImageElement>(*this); }

bool Image::can_update(const widget::Element& element) const {
  return dynamic_cast<const ImageElement*>(&element) != nullptr;
}

void ImageElement::mount(widget::ElementTree& tree) {
  WidgetElement::mount(tree);
  // The store has to be set before the request, which does nothing without one.
  store = tree.image_store;
  request_load();
}

void ImageElement::take_dimensions(const gpu::ImageStore& images) {
  // Callers hold the store's mutex and have set the handle, which is dereferenced here.
  if (const auto size = images.dimensions(*handle)) {
    natural_width = size->first;
    natural_height = size->second;
  }
}

void ImageElement::request_load() {
  if (!store) return;
  // One lock covers the request and the reading of the dimensions.
  std::lock_guard lock(store->mutex);
  const auto [h, s] = store->store.request(props.source);
  handle = h;
  state = s;
  if (state == gpu::ImageLoadState::Ready) take_dimensions(store->store);
}

bool ImageElement::animate(widget::TickDuration /*dt*/) {
  // A settled picture needs no more ticks.
  if (state != gpu::ImageLoadState::Loading) return false;
  if (store && handle) {
    std::lock_guard lock(store->mutex);
    // An empty answer matches neither branch, so the element goes on loading.
    const std::optional<gpu::ImageLoadState> now = store->store.state_of(*handle);
    if (now == gpu::ImageLoadState::Failed) {
      state = *now;
      mark_dirty(widget::kDirtyAll);
    } else if (now == gpu::ImageLoadState::Ready) {
      state = *now;
      take_dimensions(store->store);
      // The natural size can change the layout, so a repaint alone would not do.
      mark_dirty(widget::kDirtyAll);
    }
  }
  // The tick that meets the final state still returns true; the next one returns false.
  return true;
}

void ImageElement::update(const Widget& widget, widget::UpdateContext& /*ctx*/) {
  const Image* image = widget::downcast_widget<Image>(widget);
  if (!image) return;
  // The kind of source is compared as well as its key, so a path and a URL with equal keys still
  // count as different pictures.
  const bool same = image->props.source.index() == props.source.index() &&
                    gpu::source_key(image->props.source) == gpu::source_key(props.source);
  // Fit and tint are taken before the early return, so they change even when the picture stays.
  props.fit = image->props.fit;
  props.tint = image->props.tint;
  if (same) {
    mark_dirty(widget::kDirtyRender);
    return;
  }
  props.source = image->props.source;
  // A request fills in dimensions only when the picture is ready, so the old ones must go first or
  // they would shape the new placeholder.
  handle.reset();
  natural_width.reset();
  natural_height.reset();
  state = gpu::ImageLoadState::Loading;
  request_load();
  mark_dirty(widget::kDirtyAll);
}

void ImageElement::style_applied(const zss::ComputedStyle& /*style*/) {
  // A style without a width or height leaves the earlier value in place.
  if (fields.width) style_width = fields.width;
  if (fields.height) style_height = fields.height;
}

Size ImageElement::layout(const layout::Constraints& c) {
  const float max_w = c.max_width;
  const float max_h = c.max_height;
  const bool natural = natural_width && natural_height;
  const auto styled_height = [&] { return at_most(max_h, resolve_length(*style_height, max_h)); };
  float width = 0;
  if (style_width) {
    width = at_most(max_w, resolve_length(*style_width, max_w));
  } else if (style_height && natural) {
    // The width follows the styled height: 36 high for a 120 x 60 picture gives 36 * 120 / 60 =
    // 72.
    width = at_most(max_w, styled_height() * static_cast<float>(*natural_width) / static_cast<float>(*natural_height));
  } else {
    width = std::min(max_w, natural_width ? static_cast<float>(*natural_width) : 200.0f);
  }
  float height = 0;
  if (style_height) {
    height = styled_height();
  } else if (natural) {
    height = at_most(max_h, width * static_cast<float>(*natural_height) / static_cast<float>(*natural_width));
  } else {
    height = std::min(max_h, natural_height ? static_cast<float>(*natural_height) : 150.0f);
  }
  return store_size({width, height});
}

Rect ImageElement::fitted() const {
  const Rect& b = bounds_;
  // Without a usable natural size there is no scale to compute, and a zero would be divided by
  // below.
  if (!natural_width || !natural_height || *natural_width == 0 || *natural_height == 0) return b;
  const auto nw = static_cast<float>(*natural_width);
  const auto nh = static_cast<float>(*natural_height);
  const auto centred = [&](float w, float h) { return Rect{b.x + (b.width - w) / 2, b.y + (b.height - h) / 2, w, h}; };
  switch (props.fit) {
    case ImageFit::Contain:
    case ImageFit::Cover: {
      // A 120 x 60 picture in a 48 x 36 box has scales 0.4 and 0.6. Contain takes 0.4 and draws 48
      // x 24; Cover takes 0.6 and draws 72 x 36.
      const float s = pick_scale(b.width / nw, b.height / nh, props.fit == ImageFit::Cover);
      return centred(nw * s, nh * s);
    }
    case ImageFit::Fill: return b;
    case ImageFit::Natural: return centred(nw, nh);
  }
  return b;
}

void ImageElement::draw_placeholder(render::DisplayList& list) const {
  const Rect& b = bounds_;
  list.push_rect(b, fields.background_color.value_or(core::Color::from_hex("#F3F4F6")), {4, 4, 4, 4});
  core::Color colour = fields.color.value_or(core::Color::from_hex("#9CA3AF"));
  colour.a = 0.5f;
  // The glyph's side is half the shorter edge, at most 20. It sits 8 above centre to leave room
  // for the caption.
  const float g = std::min({b.width * 0.5f, b.height * 0.5f, 20.0f});
  list.push_text_centered("\U0001F5BC", {b.x + (b.width - g) * 0.5f, b.y + (b.height - g) * 0.5f - 8, g, g}, colour,
                          g * 0.8f);
  if (b.height > 40) list.push_text_centered("Loading...", {b.x, b.y + b.height * 0.5f + 8, b.width, 16}, colour, 11);
}

void ImageElement::draw_failure(render::DisplayList& list) const {
  const Rect& b = bounds_;
  list.push_rect(b, core::Color::from_hex("#FEE2E2"), {4, 4, 4, 4});
  const float g = std::min({b.width * 0.5f, b.height * 0.5f, 20.0f});
  list.push_text_centered("\u26A0", {b.x + (b.width - g) * 0.5f, b.y + (b.height - g) * 0.5f, g, g},
                          core::Color::from_hex("#EF4444"), g * 0.8f);
}

void ImageElement::build_display_list(render::DisplayList& list, const Rect& /*clip*/) {
  switch (state) {
    case gpu::ImageLoadState::Loading: draw_placeholder(list); return;
    case gpu::ImageLoadState::Failed: draw_failure(list); return;
    case gpu::ImageLoadState::Ready: break;
  }
  if (!handle) return;
  // The widget's tint comes first, then the style's; white leaves the picture's colours as they
  // are.
  const core::Color tint = props.tint.value_or(fields.color_tint.value_or(core::Color{1, 1, 1, 1}));
  // The tree clips only an element's children: a covering picture is
  // clipped to the bounds here, or it would spill over its neighbours.
  const bool clip = props.fit == ImageFit::Cover;
  if (clip) list.push_clip(bounds_);
  list.push_image(fitted(), *handle, {0, 0, 1, 1}, tint);
  if (clip) list.pop_clip();
}

std::optional<widget::AccessibilityInfo> ImageElement::accessibility_info() const {
  widget::AccessibilityInfo info;
  info.label = gpu::source_key(props.source);
  info.role = widget::A11yRole::Image;
  return info;
}

}  // namespace lumbra2::widgets::visual
