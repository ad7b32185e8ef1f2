/*
 * Builds a clickable card for each listed device and hands them to a VirtualFlex as a builder that
 * makes a card from its index. The index goes through the position list to a device, whose id then
 * finds its reading status. build_card stacks a header, the info lines and a row of badges, and a
 * device without a status still gets a full card. The builder owns its inputs, because it is used
 * after build_card_view has returned.
 */
#include "dravik_quorin/pages/devices/card_view.hpp"

#include <string>
#include <utility>

#include "dravik_quorin/pages/devices/field_groups.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/gesture_detector.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/visual/card.hpp"
#include "lumbra2/widgets/visual/icon.hpp"

namespace dravik_quorin::pages::devices {
namespace {

using lumbra2::widget::styled;
using lumbra2::widget::Text;
using lumbra2::widgets::containers::BoxedWidget;
using lumbra2::widgets::containers::Column;
using lumbra2::widgets::containers::CrossAxisAlignment;
using lumbra2::widgets::containers::DecoratedBox;
using lumbra2::widgets::containers::GestureDetector;
using lumbra2::widgets::containers::Row;
using lumbra2::widgets::visual::Icon;
using quorin_common::models::Device;
using quorin_common::models::DeviceReadingStatus;

constexpr std::string_view kDash = "\u2014";

// Gives differently typed widget trees one common type, so the helpers below can all return the
// same thing.
template <class W>
BoxedWidget boxed(W&& widget) {
  return lumbra2::widget::into_widget(std::forward<W>(widget));
}

// The caller's class goes on the outer box and selects the badge's state; icon and text keep the
// same classes in every state.
BoxedWidget badge(std::string_view cls, std::string_view glyph, std::string text) {
  return boxed(styled(DecoratedBox().child(Row()
                                               .gap(4)
                                               .cross_align(CrossAxisAlignment::Center)
                                               .child(styled(Icon(std::string(glyph))).class_("badge-reading-icon"))
                                               .child(styled(Text(std::move(text))).class_("badge-reading-text"))))
                   .class_(cls));
}

BoxedWidget info_line(std::string_view glyph, std::string text, std::string_view cls) {
  // An empty value is shown as a dash, so the line stays in place and every card has the same
  // number of lines.
  if (text.empty()) text = kDash;
  return boxed(Row()
                   .gap(6)
                   .cross_align(CrossAxisAlignment::Center)
                   .child(styled(Icon(std::string(glyph))).style("icon-size", 16.0f).class_("t-secondary"))
                   .child(styled(Text(std::move(text))).style("font-size", 12.0f).class_(cls)));
}

}  // namespace

BoxedWidget build_reading_badge(std::uint32_t count, std::uint32_t expected, std::string_view glyph) {
  std::string_view cls = "badge-reading-ok";
  // Checked first, so a count with nothing expected, such as 3/0, is still "na". Otherwise 0/24 is
  // empty, 5/24 partial, and 24/24 or 30/24 ok.
  if (expected == 0) cls = "badge-reading-na";
  else if (count < expected) cls = count == 0 ? "badge-reading-empty" : "badge-reading-partial";
  return badge(cls, glyph, std::to_string(count) + "/" + std::to_string(expected));
}

BoxedWidget build_error_badge(std::uint32_t errors) {
  // No errors takes the same class as an empty reading badge, so only a count above zero stands
  // out.
  return badge(errors == 0 ? "badge-reading-empty" : "badge-reading-error", "\ue002", std::to_string(errors));
}

BoxedWidget build_card(const Device& device, const DeviceReadingStatus* status, i18n::Lang lang,
                       const OpenAction& open) {
  const ResourceLook& look = resource_look(device.resource_type);
  // Stands in for a missing status. It has to be a named local, since r may refer to it until the
  // end of the function.
  const DeviceReadingStatus none;
  const DeviceReadingStatus& r = status ? *status : none;
  auto header = Row()
                    .gap(8)
                    .cross_align(CrossAxisAlignment::Center)
                    .child(styled(Icon(std::string(look.glyph)))
                               .class_("device-card-resource-icon")
                               .class_(look.colour_class))
                    .child(styled(Text(device.name)).class_("device-card-name"));
  // The monthly badge expects 1 when a status exists and 0 when none does. It is therefore "na"
  // without a status, empty at 0, ok from 1 upwards and never partial.
  auto badges = styled(Row()
                           .gap(4)
                           .cross_align(CrossAxisAlignment::Center)
                           .child(build_reading_badge(r.hourly_count, r.hourly_expected, "\ue8b5"))
                           .child(build_reading_badge(r.daily_count, r.daily_expected, "\ue8df"))
                           // Monthly: one archive a month is enough.
                           .child(build_reading_badge(r.monthly_count, status ? 1 : 0, "\ue935"))
                           .child(build_error_badge(r.error_count)))
                    .class_("reading-indicators");
  // The order of the children is the order on the card. Header and badges are moved in, so neither
  // can be used after this.
  auto body = Column()
                  .gap(8)
                  .child(std::move(header))
                  .child(info_line("\ue1b1", std::string(i18n::t(look.label_key, lang)), "device-card-info"))
                  .child(info_line("\uea67", device_serial(device), "device-card-info"))
                  .child(info_line("\ue1b3", device_location(device), "device-card-info"))
                  .child(info_line("\ue894", device_ip(device), "device-card-info"))
                  .child(info_line("\ue88e", get_meta(device, "device_status"), "device-card-status"))
                  .child(std::move(badges));
  return boxed(GestureDetector()
                   .child(styled(lumbra2::widgets::visual::Card().child(std::move(body))).class_("device-card"))
                   .on_click([open, id = device.id] { open(id); }));
}

lumbra2::widgets::containers::VirtualFlex build_card_view(DeviceList devices, VisiblePositions positions,
                                                          i18n::Lang lang, SharedReadingStatuses statuses,
                                                          OpenAction open) {
  // Read before positions is moved into the builder below; afterwards the pointer could no longer
  // be used. The count is fixed here, so a changed selection needs a new view.
  const std::size_t count = positions->size();
  auto builder = [devices = std::move(devices), positions = std::move(positions), lang,
                  statuses = std::move(statuses), open = std::move(open)](std::size_t i) {
    // With positions {4, 0}, card 0 shows device 4 and card 1 device 0. Neither index is checked,
    // so the positions must belong to this same device list.
    const Device& device = (*devices)[(*positions)[i]];
    // A device missing from the map is an ordinary case and is passed on as null. Otherwise the
    // pointer leads into the map, which the builder's own share keeps alive.
    const auto it = statuses->find(device.id);
    return build_card(device, it == statuses->end() ? nullptr : &it->second, lang, open);
  };
  // All rows get the same height, so adding a line to build_card means looking at kCardRowHeight
  // as well.
  return lumbra2::widgets::containers::VirtualFlex::flex(kCardMinWidth, count, std::move(builder))
      .gap(kCardGap)
      .row_height(kCardRowHeight);
}

}  // namespace dravik_quorin::pages::devices
