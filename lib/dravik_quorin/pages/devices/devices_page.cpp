/*
 * Builds the device list page. body reads the filters, search text, view mode and devices from the
 * signals in AppCtx, keeps the list positions that pass, sorts them and hands them to the card or
 * table view; a selected device found in the list is shown in its detail view instead. The
 * toolbar, filter bar and chips do not change the page themselves: they write to those signals,
 * and body runs again because it has read them. A separate effect stores the filters and the view
 * mode in the settings.
 */
#include "dravik_quorin/pages/devices/devices_page.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dravik_quorin/config/changes.hpp"
#include "dravik_quorin/config/mutate.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/pages/devices/card_view.hpp"
#include "dravik_quorin/pages/devices/detail_view.hpp"
#include "dravik_quorin/pages/devices/field_groups.hpp"
#include "dravik_quorin/pages/devices/filters.hpp"
#include "dravik_quorin/pages/devices/table_view.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/signal/effect.hpp"
#include "lumbra2/widget/basic.hpp"
#include "lumbra2/widget/styled.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/buttons/segmented_button.hpp"
#include "lumbra2/widgets/containers/column.hpp"
#include "lumbra2/widgets/containers/decorated_box.hpp"
#include "lumbra2/widgets/containers/flex.hpp"
#include "lumbra2/widgets/containers/padding.hpp"
#include "lumbra2/widgets/containers/row.hpp"
#include "lumbra2/widgets/input/combobox.hpp"
#include "lumbra2/widgets/input/dropdown.hpp"
#include "lumbra2/widgets/visual/chip.hpp"

namespace dravik_quorin::pages::devices {
namespace {

using lumbra2::signal::RwSignal;
using lumbra2::widget::styled;
using lumbra2::widget::Text;
using lumbra2::widgets::buttons::Button;
using lumbra2::widgets::buttons::Segment;
using lumbra2::widgets::buttons::SegmentedButton;
using lumbra2::widgets::containers::BoxedWidget;
using lumbra2::widgets::containers::Column;
using lumbra2::widgets::containers::CrossAxisAlignment;
using lumbra2::widgets::containers::DecoratedBox;
using lumbra2::widgets::containers::Flex;
using lumbra2::widgets::containers::Row;
using lumbra2::widgets::input::Combobox;
using lumbra2::widgets::input::Dropdown;
using lumbra2::widgets::input::DropdownItem;
using lumbra2::widgets::visual::Chip;
using quorin_common::models::Device;
using quorin_common::models::ResourceType;
using quorin_common::wire::Uuid;
using lumbra2::zss::Dimension;

// The host and port choices of one device list. Worked out again only when
// the list changes: the body runs on every character typed into the search.
struct Choices {
  std::optional<DeviceList> devices;
  std::vector<DropdownItem> hosts;
  std::vector<DropdownItem> ports;
};

// Copied into the closure that runs body. Copies share one Choices through the pointer, so the
// cached items survive from run to run and can be refilled through a const Page.
struct Page {
  context::AppCtx app;
  RwSignal<std::optional<std::string>> import_status;
  std::shared_ptr<Choices> choices;
};

const Choices& choices_for(Choices& c, const DeviceList& devices) {
  // Asks whether both handles share one list instead of comparing devices, so a run with an
  // unchanged list does no collecting; a new list with equal contents is worked out again.
  if (c.devices && c.devices->shares_with(devices)) return c;
  c.devices = devices;
  c.hosts.clear();
  // Braced fields are evaluated left to right: the first takes ip before the second moves it away.
  // Swapping them would leave one field with a moved-from string.
  for (std::string& ip : collect_unique_ips(*devices)) c.hosts.push_back({ip, std::move(ip), std::nullopt, false});
  c.ports.clear();
  for (std::uint16_t port : collect_unique_ports(*devices)) c.ports.push_back(DropdownItem::simple(std::to_string(port)));
  return c;
}

template <class W>
BoxedWidget boxed(W&& widget) {
  return lumbra2::widget::into_widget(std::forward<W>(widget));
}

BoxedWidget grow_box() { return boxed(styled(DecoratedBox()).class_("grow")); }

Row centred_row(float gap) { return Row().gap(gap).cross_align(CrossAxisAlignment::Center); }

std::string tr(std::string_view key, i18n::Lang lang) { return std::string(i18n::t(key, lang)); }

// Reads the current record, lets `change` edit it and stores it.
template <class F>
void edit_filters(const context::AppCtx& app, F change) {
  // An untracked read, because this runs in event handlers and must not subscribe anything to the
  // filters. The change is made on a copy of the whole record, so the other filters keep their
  // values.
  DeviceFilters f = app.device_filters.get_untracked();
  change(f);
  app.device_filters.set(std::move(f));
}

// An item carries just its translated label, so a handler gets that label back and has to map it
// to a value in the same language. by_label takes the first match, so labels within one table must
// differ.
template <class E, std::size_t N>
std::vector<DropdownItem> label_items(const std::array<FilterRow<E>, N>& rows, i18n::Lang lang) {
  std::vector<DropdownItem> items;
  for (const FilterRow<E>& row : rows) items.push_back(DropdownItem::simple(i18n::t(row.label_key, lang)));
  return items;
}

// The row whose label is `text` in `lang`, else none.
template <class E, std::size_t N>
std::optional<E> by_label(const std::array<FilterRow<E>, N>& rows, std::string_view text, i18n::Lang lang) {
  for (const FilterRow<E>& row : rows)
    if (i18n::t(row.label_key, lang) == text) return row.value;
  return std::nullopt;
}

// The empty string stands for no filter in both directions: the dropdown is given it here, and the
// handlers clear the filter on empty text.
template <class E>
std::string label_or_empty(const std::optional<E>& value, i18n::Lang lang) {
  return value ? tr(label_key(*value), lang) : std::string();
}

// Decimal 0..65535 with one optional leading "+".
std::optional<std::uint16_t> parse_port(std::string_view text) {
  // from_chars takes no plus sign itself. One is removed, so "+80" gives 80, while "++80" still
  // fails.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint16_t port = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, port);
  // Rejects what from_chars alone would let through: for "80a" it parses 80 and stops at the a,
  // which ptr != end catches. "65536" does not fit the type and sets ec.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return port;
}

// The resource chips in the toolbar's order; none is "all".
constexpr std::optional<ResourceType> kChipResources[] = {
    std::nullopt,           ResourceType::Heating,     ResourceType::ColdWater,
    ResourceType::HotWater, ResourceType::Electricity, ResourceType::Automation,
};

BoxedWidget toolbar(const Page& p, const DeviceFilters& filters, const std::optional<std::string>& status,
                    i18n::Lang lang) {
  auto row = centred_row(8);
  for (const std::optional<ResourceType>& value : kChipResources) {
    // Two empty optionals compare equal, so the "all" chip is the selected one while no resource
    // is chosen.
    auto chip = Chip(tr(value ? resource_look(*value).label_key : "filter.all", lang))
                    .selected(filters.resource_type == value)
                    .on_click([app = p.app, value] { edit_filters(app, [&](DeviceFilters& f) { f.resource_type = value; }); });
    if (value) chip = std::move(chip).icon(std::string(resource_look(*value).glyph));
    row = std::move(row).child(std::move(chip));
  }
  row = std::move(row).child(grow_box());
  if (status) row = std::move(row).child(styled(Text(*status)).style("font-size", 12.0f).class_("devices-count"));
  // The import of a spreadsheet export is not built yet.
  row = std::move(row).child(Button(tr("btn.import_xls", lang)).icon("\ue9fc").class_("secondary"));
  row = std::move(row).child(Button(tr("btn.add_device", lang))
                                 .icon("\ue145")
                                 .class_("primary")
                                 .on_click([flag = p.app.show_add_device] { flag.set(true); }));
  return boxed(std::move(row));
}

// The controls show the values handed in and write changes back to the context's signals; body
// then runs again and builds them anew. The handlers outlive this call, so they capture the
// context and language by copy.
BoxedWidget filter_bar(const Page& p, const DeviceFilters& filters, const DeviceList& devices, std::size_t view_mode,
                       i18n::Lang lang) {
  const context::AppCtx& app = p.app;
  std::vector<DropdownItem> types;
  for (const DeviceTypeRow& row : kDeviceTypes) types.push_back({std::string(row.key), std::string(row.label), {}, false});
  const Choices& choices = choices_for(*p.choices, devices);

  auto type_box = Combobox()
                      .items(std::move(types))
                      .text(filters.device_type ? std::string(device_type_display_name(*filters.device_type)) : "")
                      .placeholder(tr("filter.device_type", lang))
                      .width(Dimension::px(200))
                      .on_change([app](std::string_view text) {
                        edit_filters(app, [&](DeviceFilters& f) { f.device_type = parse_device_type_by_label(text); });
                      });
  auto connection =
      Dropdown::with_items(label_items(kConnectionFilters, lang))
          .selected(label_or_empty(filters.connection_filter, lang))
          .on_change([app, lang](std::string_view text) {
            // Non-empty text that is not the Client label is taken as Server, so a further kind
            // would need a lookup here.
            edit_filters(app, [&](DeviceFilters& f) {
              if (text.empty()) f.connection_filter = std::nullopt;
              else f.connection_filter = text == i18n::t(label_key(ConnectionFilter::Client), lang)
                                             ? ConnectionFilter::Client
                                             : ConnectionFilter::Server;
            });
          });
  auto host = Combobox()
                  .items(choices.hosts)
                  .text(filters.host.value_or(""))
                  .placeholder(tr("filter.ip_host", lang))
                  .width(Dimension::px(180))
                  .on_change([app](std::string_view text) {
                    edit_filters(app, [&](DeviceFilters& f) {
                      // Empty text clears the filter, since a stored empty string would count as a
                      // filter in force and get a chip. Other text is copied into a string that
                      // the record owns.
                      f.host = text.empty() ? std::nullopt : std::optional<std::string>(text);
                    });
                  });
  auto port = Combobox()
                  .items(choices.ports)
                  .text(filters.port ? std::to_string(*filters.port) : "")
                  .placeholder(tr("filter.port", lang))
                  .width(Dimension::px(120))
                  .on_change([app](std::string_view text) {
                    // Text that is not a port clears the filter rather than keeping the last good
                    // one.
                    edit_filters(app, [&](DeviceFilters& f) { f.port = parse_port(text); });
                  });
  auto reading = Dropdown::with_items(label_items(kReadingStatusFilters, lang))
                     .selected(label_or_empty(filters.reading_status_filter, lang))
                     .on_change([app, lang](std::string_view text) {
                       // The items were labelled in the captured language; text that matches no
                       // row falls back to WithErrors.
                       edit_filters(app, [&](DeviceFilters& f) {
                         if (text.empty()) f.reading_status_filter = std::nullopt;
                         else f.reading_status_filter = by_label(kReadingStatusFilters, text, lang)
                                                            .value_or(ReadingStatusFilter::WithErrors);
                       });
                     });
  auto sort = Dropdown::with_items(label_items(kDeviceSortOrders, lang))
                  .selected(tr(label_key(filters.sort_order), lang))
                  .on_change([app, lang](std::string_view text) {
                    // There is no unsorted state: empty or unknown text gives ErrorsDesc.
                    edit_filters(app, [&](DeviceFilters& f) {
                      f.sort_order = by_label(kDeviceSortOrders, text, lang).value_or(DeviceSortOrder::ErrorsDesc);
                    });
                  });
  // The order of the segments fixes the numbers: index 0 is the cards, which body tests for, and 1
  // the table.
  auto views = SegmentedButton({Segment(tr("devices.view.cards", lang), "\ue9b0"),
                                Segment(tr("devices.view.table", lang), "\uf101")})
                   .selected_index(view_mode)
                   .on_change([mode = app.devices_view_mode](std::size_t i) { mode.set(i); });
  // The controls flow onto a second line where the content area is too
  // narrow for all of them (a 1280-pixel window), so that the sort order
  // and the view switch stay within reach.
  auto controls = Flex()
                      .wrap(true)
                      .gap(8)
                      .align_items(CrossAxisAlignment::Center)
                      .child(std::move(type_box))
                      .child(std::move(connection))
                      .child(std::move(host))
                      .child(std::move(port))
                      .child(std::move(reading))
                      .child(std::move(sort))
                      .child(std::move(views));
  return boxed(styled(DecoratedBox().child(std::move(controls))).class_("grow"));
}

// The chips of the filters in force, each clearing its own; none without one.
std::optional<BoxedWidget> active_filters(const Page& p, const DeviceFilters& filters, i18n::Lang lang) {
  const context::AppCtx& app = p.app;
  std::vector<BoxedWidget> chips;
  // clear edits a single field of the record and edit_filters keeps the rest, so deleting one chip
  // leaves the others. The inner capture copies the context itself, although app is a reference
  // here.
  const auto chip = [&](std::string label, auto clear) {
    chips.push_back(boxed(Chip(std::move(label)).selected(true).deletable(true).on_delete([app, clear] {
      edit_filters(app, clear);
    })));
  };
  if (filters.device_type) {
    chip(tr("filter.device_type", lang) + ": " + std::string(device_type_display_name(*filters.device_type)),
         [](DeviceFilters& f) { f.device_type = std::nullopt; });
  }
  if (filters.connection_filter) {
    chip(tr(label_key(*filters.connection_filter), lang), [](DeviceFilters& f) { f.connection_filter = std::nullopt; });
  }
  if (filters.host) chip("IP: " + *filters.host, [](DeviceFilters& f) { f.host = std::nullopt; });
  if (filters.port) {
    chip(tr("filter.port", lang) + ": " + std::to_string(*filters.port), [](DeviceFilters& f) { f.port = std::nullopt; });
  }
  if (filters.reading_status_filter) {
    chip(tr(label_key(*filters.reading_status_filter), lang),
         [](DeviceFilters& f) { f.reading_status_filter = std::nullopt; });
  }
  if (chips.empty()) return std::nullopt;
  // Counted before children() takes the vector. With a single chip, its own delete button is
  // enough.
  const bool clear_all = chips.size() >= 2;
  auto row = centred_row(6).children(std::move(chips));
  if (clear_all) {
    // Also the resource and the sort order, which have no chip; the search stays.
    row = std::move(row).child(Button(tr("filter.clear_all", lang)).class_("text").on_click([filters = app.device_filters] {
      filters.set(DeviceFilters{});
    }));
  }
  return boxed(std::move(row));
}

// Selects the device, with a crumb when it is in the list the action holds.
OpenAction open_action(const context::AppCtx& app, DeviceList devices) {
  // Context and list sit behind one shared pointer, so copying the action copies a pointer and not
  // the two.
  return [shared = std::make_shared<const std::pair<context::AppCtx, DeviceList>>(app, std::move(devices))](
             const Uuid& id) {
    const auto& [app, devices] = *shared;
    const auto it = std::find_if(devices->begin(), devices->end(), [&](const Device& d) { return d.id == id; });
    if (it != devices->end()) {
      const std::string serial = device_serial(*it);
      // Name "A" with serial "12345" becomes "A #12345"; without a serial it is the name alone.
      app.push_history({"devices", serial.empty() ? it->name : it->name + " #" + serial, "\ue1b1", 2, id});
    }
    // Also set for an id that was not found; body then shows the list unless its own current list
    // has the device.
    app.selected_device.set(id);
  };
}

BoxedWidget body(const Page& p) {
  const context::AppCtx& app = p.app;
  const i18n::Lang lang = app.lang.get();
  if (const std::optional<Uuid> selected = app.selected_device.get()) {
    const DeviceList devices = app.devices.get();
    const auto it = std::find_if(devices->begin(), devices->end(), [&](const Device& d) { return d.id == *selected; });
    if (it != devices->end()) {
      return build_detail_view(*it, [selection = app.selected_device] { selection.set(std::nullopt); });
    }
  }
  // Reached with no selection, or with one whose device is not in the list. The selection is kept
  // in that case, so the device opens once a later list holds it.
  const DeviceFilters filters = app.device_filters.get();
  const std::string search = app.search_query.get();
  const std::size_t view_mode = app.devices_view_mode.get();
  const DeviceList devices = app.devices.get();
  const std::optional<std::string> status = p.import_status.get();
  // One snapshot for the whole run: filter, sort and cards look at the same records.
  const auto statuses = std::make_shared<const ReadingStatusMap>(app.reading_statuses.get());

  // Positions into devices, not copies of the devices, so they hold for this list only and both
  // must be passed on together. With A, B, C and B filtered out this holds 0, 2; a sort that puts
  // C first makes it 2, 0.
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < devices->size(); ++i) {
    const Device& d = (*devices)[i];
    if (filters.matches(d) && matches_search(d, search) &&
        matches_reading_status(d, filters.reading_status_filter, *statuses)) {
      kept.push_back(i);
    }
  }
  sort_device_indices(kept, *devices, filters.sort_order, *statuses);
  // Taken here because the next line moves kept away.
  const std::string count = tr("devices.count", lang) + ": " + std::to_string(kept.size());
  const auto positions = std::make_shared<const std::vector<std::size_t>>(std::move(kept));

  OpenAction open = open_action(app, devices);
  BoxedWidget view = view_mode == 0 ? boxed(build_card_view(devices, positions, lang, statuses, std::move(open)))
                                    : boxed(build_table_view(devices, positions, lang, std::move(open)));
  auto column = Column()
                    .gap(8)
                    .child(toolbar(p, filters, status, lang))
                    .child(centred_row(12)
                               .child(filter_bar(p, filters, devices, view_mode, lang))
                               .child(styled(Text(count)).style("font-size", 12.0f).class_("devices-count")));
  // Goes in above the view, and just when there are chips, so that no empty row takes up a gap.
  if (std::optional<BoxedWidget> chips = active_filters(p, filters, lang)) column = std::move(column).child(std::move(*chips));
  return boxed(std::move(column).child(styled(DecoratedBox().child(std::move(view))).class_("grow")));
}

}  // namespace

// Sets up what must outlive a run of body: the context, the import status signal and the choices
// cache. Made inside body, the signal and the cache would start over with every rebuild.
std::unique_ptr<lumbra2::widget::Widget> build_devices_page() {
  Page page{lumbra2::context_provider::use_context<context::AppCtx>(),
            lumbra2::signal::use_signal<std::optional<std::string>>(std::nullopt), std::make_shared<Choices>()};
  // Both values are read with get(), so a change of either stores the pair in the settings. The
  // inner lambda takes copies of them.
  lumbra2::signal::create_effect([app = page.app] {
    const DeviceFilters filters = app.device_filters.get();
    const std::size_t view_mode = app.devices_view_mode.get();
    config::mutate_settings(app.settings,
                            [filters, view_mode](config::Settings& s) { config::set_device_view(s, filters, view_mode); });
  });
  // The child is a closure, not a finished widget, so its reads are tracked and it can run again.
  // It holds its own copy of page, as the local is gone after the return.
  return boxed(lumbra2::widgets::containers::Padding::all(24).child(
      styled(DecoratedBox().child([page] { return body(page); })).class_("grow")));
}

}  // namespace dravik_quorin::pages::devices
