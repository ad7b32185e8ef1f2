/*
 * Drives the whole Devices page as a user would and checks what it shows, what it stores and how
 * it reacts. show() puts a device list into the app context, builds the page and mounts it in a
 * rig; presses, keys and clicks then go in through the helpers, and the assertions read element
 * properties, drawn texts, app signals and the settings file. The signals are the state shared by
 * test and page, and tick() carries a write to them into the element tree, so a test ticks before
 * it reads the tree again. A frame may replace elements, so ids are looked up afresh.
 */
#include "dravik_quorin/pages/devices/devices_page.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dravik_quorin/pages/devices/view_inputs.hpp"
#include "dravik_quorin/testing/shell_rig.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/signal/effect.hpp"
#include "lumbra2/widgets/buttons/button.hpp"
#include "lumbra2/widgets/buttons/segmented_button.hpp"
#include "lumbra2/widgets/containers/virtual_flex.hpp"
#include "lumbra2/widgets/data/table_view/element.hpp"
#include "lumbra2/widgets/visual/chip.hpp"

namespace dravik_quorin::pages::devices {
namespace {

using lumbra2::core::ElementId;
using quorin_common::models::ClientConnection;
using quorin_common::models::ConnectionMode;
using quorin_common::models::Device;
using quorin_common::models::DeviceType;
using quorin_common::models::ResourceType;
using quorin_common::models::ServerConnection;
using quorin_common::wire::Uuid;
using ::testing::HasSubstr;
using ::testing::Not;
namespace ev = lumbra2::input;

// The id is new on every call, so devices made from equal arguments still differ when selected by
// id. No serial number is set; a test that needs one adds it.
Device make(const char* name, ResourceType resource, ConnectionMode connection, DeviceType type = DeviceType::Kind::Spt941) {
  Device d;
  d.id = Uuid::new_v4();
  d.name = name;
  d.resource_type = resource;
  d.connection = std::move(connection);
  d.device_type = std::move(type);
  return d;
}

// Heating A on 10.0.0.1:502 (Карат-307), cold-water B dialling in on 4001,
// hot-water C on 10.0.0.2:9999.
std::vector<Device> three() {
  return {make("A", ResourceType::Heating, ClientConnection{"10.0.0.1", 502}, DeviceType::Kind::Karat307),
          make("B", ResourceType::ColdWater, ServerConnection{4001}),
          make("C", ResourceType::HotWater, ClientConnection{"10.0.0.2", 9999})};
}

class DevicesPageTest : public testing::ShellTest {
 protected:
  // Settings and devices are in place before the build, so the first frame already shows them. A
  // second call within one test serves as a restart of the page.
  void show(std::vector<Device> list = three(), const std::function<void(config::Settings&)>& edit = {}) {
    open(edit);
    app_->devices.set(DeviceList(std::move(list)));
    // The old rig was made from the old widget, so it is dropped before widget_ is replaced.
    rig_.reset();
    widget_ = build_devices_page();
    rig_.emplace(*widget_);
    tick();
  }
  std::string tick() {
    // Pending effects run before the frame, so the returned tree text already reflects the signal
    // writes made since the last one.
    lumbra2::signal::drain_and_run_effects();
    return frame();
  }
  // "label", with "*" when selected and " x" when it can be deleted.
  std::vector<std::string> chips() {
    std::vector<std::string> out;
    for (ElementId id : all("Chip")) {
      const auto& chip = element<lumbra2::widgets::visual::ChipElement>(id);
      out.push_back(chip.props.label + (chip.props.selected ? "*" : "") + (chip.props.deletable ? " x" : ""));
    }
    return out;
  }
  // The chips after the six resource chips.
  std::vector<std::string> filter_chips() {
    std::vector<std::string> all_chips = chips();
    // With fewer than six chips, as in the detail view, the min keeps the start inside the vector
    // and the result is empty.
    return {all_chips.begin() + std::min<std::size_t>(6, all_chips.size()), all_chips.end()};
  }
  ElementId chip(std::string_view label) {
    for (ElementId id : all("Chip"))
      if (element<lumbra2::widgets::visual::ChipElement>(id).props.label == label) return id;
    // ADD_FAILURE records the failure but does not leave the function, so an id still has to be
    // returned.
    ADD_FAILURE() << "no chip " << label;
    return 0;
  }
  void delete_chip(std::string_view label) {
    // The delete mark has no element id to look up here, so it is hit by position: 8 px in from
    // the chip's right edge, at half its height.
    const lumbra2::core::Rect b = bounds(chip(label));
    rig_->press(b.x + b.width - 8, b.y + b.height / 2);
    rig_->release(b.x + b.width - 8, b.y + b.height / 2);
    tick();
  }
  // The count text: the last "devices-count" text.
  std::string count() {
    const std::vector<ElementId> texts = with_class("Text", "devices-count");
    return texts.empty() ? "" : element<lumbra2::widget::TextElement>(texts.back()).text;
  }
  // Hands the event straight to one element, past the rig's pointer handling, and does not tick.
  // Callers that expect the page to change have to tick themselves, as pick() and type() do.
  bool send(ElementId id, const ev::Event& event) {
    lumbra2::widget::EventContext ctx;
    ctx.viewport = {1280, 800};
    return rig_->tree.get(id)->handle_event(event, ctx);
  }
  struct Drawn {
    std::string text;
    lumbra2::core::Rect rect;
  };
  std::vector<Drawn> drawn(ElementId id) {
    lumbra2::render::DisplayList list;
    lumbra2::widget::Element* e = rig_->tree.get(id);
    e->build_display_list(list, {0, 0, 1280, 800});
    std::vector<Drawn> out;
    // The element's own commands are taken before its overlays, so the first text is the one in
    // the field itself; shown() depends on that order.
    const auto take = [&](const lumbra2::render::DisplayList::Commands& commands) {
      for (const auto& c : commands)
        if (const auto* t = std::get_if<lumbra2::render::display_list::Text>(&c)) out.push_back({t->text, t->bounds});
    };
    take(list.commands());
    for (const auto& overlay : list.overlays()) take(overlay);
    return out;
  }
  // What a dropdown or combobox field shows: its value or its placeholder.
  std::string shown(ElementId id) { return drawn(id).at(0).text; }
  // The entries of its open list, without the chosen one's check mark.
  std::vector<std::string> entries(ElementId id) {
    const lumbra2::core::Rect b = bounds(id);
    send(id, ev::MouseDown{ev::MouseButton::Left, {b.x + 20, b.y + b.height / 2}});
    std::vector<std::string> out;
    const std::vector<Drawn> texts = drawn(id);
    // Texts at or below the field's bottom edge belong to the open list. The test on the position
    // leaves out the field's own value or placeholder, which is drawn above that edge.
    for (const Drawn& d : texts)
      if (d.rect.y >= b.y + b.height && !d.text.starts_with("\ue5ca")) out.push_back(d.text);
    // Leaves the list by Escape and not by a click, so reading the entries chooses none of them.
    send(id, ev::KeyDown{ev::Key::Escape});
    return out;
  }
  // Opens the list and clicks the entry labelled `label`.
  void pick(ElementId id, std::string_view label) {
    const lumbra2::core::Rect b = bounds(id);
    send(id, ev::MouseDown{ev::MouseButton::Left, {b.x + 20, b.y + b.height / 2}});
    for (const Drawn& d : drawn(id)) {
      // The label alone would not do: when the value is already chosen, the field shows the same
      // text. The position picks the one in the list.
      if (d.text == label && d.rect.y >= b.y + b.height) {
        send(id, ev::MouseDown{ev::MouseButton::Left, {d.rect.x + 2, d.rect.y + 4}});
        tick();
        // Returns at the first match, since after the tick the element behind `id` may be gone.
        return;
      }
    }
    ADD_FAILURE() << "no entry " << label;
  }
  // Types into a combobox, one frame per character; a frame may replace it.
  void type(std::size_t combobox, std::u32string_view text) {
    for (char32_t c : text) {
      // The box is looked up and focused again for each character, because an element created by
      // the last frame has not received the focus yet.
      const ElementId id = all("Combobox").at(combobox);
      send(id, ev::FocusGained{});
      send(id, ev::CharInput{c});
      tick();
    }
  }
  // Comboboxes and dropdowns are counted separately, each in the order all() gives them, so a new
  // field placed between the existing ones shifts these positions and the dropdown indexes below.
  // With the detail view open there are no such fields and at() throws.
  static constexpr std::size_t kDeviceTypeBox = 0, kHostBox = 1, kPortBox = 2;
  ElementId device_type_box() { return all("Combobox").at(kDeviceTypeBox); }
  ElementId connection_box() { return all("Dropdown").at(0); }
  ElementId host_box() { return all("Combobox").at(kHostBox); }
  ElementId port_box() { return all("Combobox").at(kPortBox); }
  ElementId reading_box() { return all("Dropdown").at(1); }
  ElementId sort_box() { return all("Dropdown").at(2); }
  ElementId segments() { return all("SegmentedButton").at(0); }
  std::vector<std::string> card_names() {
    std::vector<std::string> out;
    for (ElementId id : with_class("Text", "device-card-name")) out.push_back(element<lumbra2::widget::TextElement>(id).text);
    return out;
  }
  // Clicks the card of the device named `name`.
  void open_card(std::string_view name) {
    for (ElementId id : with_class("Text", "device-card-name")) {
      // The name text does not take the click itself: the loop below climbs from it to the nearest
      // GestureDetector. It dereferences each parent, so the card must have such an ancestor.
      if (element<lumbra2::widget::TextElement>(id).text != name) continue;
      while (rig_->tree.get(id)->element_type_name() != "GestureDetector") id = *rig_->tree.storage.get(id)->parent;
      click(id);
      tick();
      return;
    }
    ADD_FAILURE() << "no card " << name;
  }
  // An empty result is a valid answer, which lets a test assert that a button is absent; a test
  // that needs the button uses at(0), which throws when there is none.
  std::vector<ElementId> buttons(std::string_view label) {
    std::vector<ElementId> out;
    for (ElementId id : all("Button"))
      if (element<lumbra2::widgets::buttons::ButtonElement>(id).props().label == label) out.push_back(id);
    return out;
  }
  DeviceFilters filters() { return app_->device_filters.get_untracked(); }
};

// Sorting has a value from the start, by name, while the connection and reading dropdowns still
// show their placeholder.
TEST_F(DevicesPageTest, TheFirstStartShowsEveryDeviceUnfiltered) {
  show();
  EXPECT_EQ(chips(), (std::vector<std::string>{"Все*", "Отопление", "ХВС", "ГВС", "Электричество", "Автоматика"}));
  EXPECT_EQ(shown(device_type_box()), "Тип прибора");
  EXPECT_EQ(shown(connection_box()), "Select...");
  EXPECT_EQ(shown(host_box()), "IP / Хост");
  EXPECT_EQ(shown(port_box()), "Порт");
  EXPECT_EQ(shown(reading_box()), "Select...");
  EXPECT_EQ(shown(sort_box()), "По имени");
  EXPECT_EQ(count(), "Приборов: 3");
  EXPECT_EQ(card_names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(buttons("Очистить всё").empty());
  EXPECT_EQ(buttons("Импорт XLS").size(), 1u);
  // B has no host and is offered under its listen port. It comes after both hosts although it is
  // second in the device list; in byte order, too, ':' follows the digits.
  EXPECT_EQ(entries(host_box()), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", ":4001"}));
  // The ports are in numeric order: as text, "4001" would come before "502".
  EXPECT_EQ(entries(port_box()), (std::vector<std::string>{"502", "4001", "9999"}));
  EXPECT_EQ(entries(connection_box()), (std::vector<std::string>{"Клиент", "Сервер"}));
  EXPECT_EQ(entries(sort_box()),
            (std::vector<std::string>{"По имени", "Считанные первые", "Несчитанные первые", "По сбоям"}));
  // Building the page stores the filters and the view once.
  EXPECT_THAT(file(), HasSubstr("\"devices_view_mode\": 0"));
  EXPECT_THAT(file(), HasSubstr("\"sort_order\": \"name_asc\""));
}

TEST_F(DevicesPageTest, AnEmptyListCountsNoneAndOffersNoChoices) {
  // The empty list is passed explicitly, since the default argument would load the three devices.
  show({});
  EXPECT_EQ(count(), "Приборов: 0");
  EXPECT_TRUE(entries(host_box()).empty());
  EXPECT_TRUE(entries(port_box()).empty());
  EXPECT_TRUE(card_names().empty());
  // The card container is still mounted for an empty list; it just has no items.
  EXPECT_EQ(element<lumbra2::widgets::containers::VirtualFlexElement>(all("VirtualFlex").at(0)).props.item_count, 0u);
}

TEST_F(DevicesPageTest, TheChoicesFollowTheWholeList) {
  show();
  // This choice leaves only B visible. Choices built from the visible devices would then shrink to
  // ":4001".
  pick(connection_box(), "Клиент");
  EXPECT_EQ(entries(host_box()), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", ":4001"}))
      << "from the whole list, not the visible devices";
  std::vector<Device> list = three();
  // D is appended last, yet its host is expected third and its port 2000 between 502 and 4001, so
  // the choices are put in order again when the list changes.
  list.push_back(make("D", ResourceType::Heating, ClientConnection{"10.0.0.7", 2000}));
  app_->devices.set(DeviceList(list));
  tick();
  EXPECT_EQ(entries(host_box()), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.7", ":4001"}));
  EXPECT_EQ(entries(port_box()), (std::vector<std::string>{"502", "2000", "4001", "9999"}));
}

TEST_F(DevicesPageTest, ResourceChipsNarrowTheListAndCombineWithFilters) {
  std::vector<Device> list = three();
  // D shares resource and port with A and differs in the host, so the resource chip keeps both and
  // the host filter then separates them.
  list.push_back(make("D", ResourceType::Heating, ClientConnection{"10.0.0.9", 502}));
  show(list);
  click(chip("Отопление"));
  tick();
  EXPECT_EQ(chips().at(0), "Все");
  EXPECT_EQ(chips().at(1), "Отопление*");
  EXPECT_EQ(card_names(), (std::vector<std::string>{"A", "D"}));
  EXPECT_EQ(count(), "Приборов: 2");
  pick(host_box(), "10.0.0.9");
  EXPECT_EQ(card_names(), (std::vector<std::string>{"D"}));
  EXPECT_EQ(count(), "Приборов: 1");
  click(chip("Все"));
  tick();
  EXPECT_EQ(filters().resource_type, std::nullopt);
  EXPECT_EQ(count(), "Приборов: 1");
}

// Search text, resource type and sort order have no filter chip and do not count towards the
// clear-all button. With the search and one filter set the button is absent; the reading filter is
// the second chip and brings it up.
TEST_F(DevicesPageTest, EachFilterInForceHasAChipTwoAddClearAll) {
  show();
  app_->search_query.set("a");
  pick(connection_box(), "Сервер");
  EXPECT_EQ(filter_chips(), (std::vector<std::string>{"Сервер* x"}));
  EXPECT_TRUE(buttons("Очистить всё").empty());

  click(chip("ХВС"));
  pick(sort_box(), "По сбоям");
  pick(reading_box(), "Без показаний");
  EXPECT_EQ(filter_chips(),
            (std::vector<std::string>{"Сервер* x", "Без показаний* x"}));
  ASSERT_EQ(buttons("Очистить всё").size(), 1u);
  click(buttons("Очистить всё").at(0));
  tick();
  // Clearing resets the whole filter value, including the resource type and the sort order that
  // had no chip of their own. The search text is kept outside it and survives.
  EXPECT_EQ(filters(), DeviceFilters{});
  EXPECT_EQ(app_->search_query.get_untracked(), "a");
  EXPECT_EQ(chips(), (std::vector<std::string>{"Все*", "Отопление", "ХВС", "ГВС", "Электричество", "Автоматика"}));
  EXPECT_EQ(shown(sort_box()), "По имени");
}

TEST_F(DevicesPageTest, TheHostIsChosenAndClearedByItsChip) {
  show();
  pick(host_box(), "10.0.0.1");
  EXPECT_EQ(filters().host, "10.0.0.1");
  EXPECT_EQ(chips().back(), "IP: 10.0.0.1* x");
  EXPECT_EQ(shown(host_box()), "10.0.0.1");
  EXPECT_EQ(card_names(), (std::vector<std::string>{"A"}));
  // Pressing the chip's delete mark empties the optional host, after which all three devices are
  // back.
  delete_chip("IP: 10.0.0.1");
  EXPECT_EQ(filters().host, std::nullopt);
  EXPECT_EQ(count(), "Приборов: 3");
}

TEST_F(DevicesPageTest, ThePortIsADecimalWithAnOptionalPlus) {
  show();
  pick(port_box(), "9999");
  EXPECT_EQ(filters().port, 9999);
  EXPECT_EQ(chips().back(), "Порт: 9999* x");
  EXPECT_EQ(card_names(), (std::vector<std::string>{"C"}));
  struct Case {
    std::u32string typed;
    std::optional<std::uint16_t> port;
  };
  // The text is typed one character at a time, so a rejected one passes through valid ports first:
  // "50" before "50a", "7000" before "70000". The last character must clear what the shorter text
  // set; 70000 is above the 65535 a port can hold.
  for (const Case& c : {Case{U"+502", 502}, Case{U"50a", std::nullopt}, Case{U"70000", std::nullopt},
                        Case{U"-1", std::nullopt}, Case{U"4001", 4001}}) {
    show();
    type(kPortBox, c.typed);
    EXPECT_EQ(filters().port, c.port);
  }
  // Checks the state left by the last case, so 4001 has to stay at the end. It matches B by its
  // listen port, just as 9999 matched C by its remote port.
  EXPECT_EQ(card_names(), (std::vector<std::string>{"B"}));
}

TEST_F(DevicesPageTest, TheDeviceTypeIsSetOnlyByAWholeLabel) {
  show();
  pick(device_type_box(), "Карат-307");
  EXPECT_EQ(filters().device_type, DeviceType(DeviceType::Kind::Karat307));
  EXPECT_EQ(chips().back(), "Тип прибора: Карат-307* x");
  EXPECT_EQ(shown(device_type_box()), "Карат-307");
  EXPECT_EQ(card_names(), (std::vector<std::string>{"A"}));
  // The filters are reset through the signal, so the typing below starts without a chosen model.
  app_->device_filters.set(DeviceFilters{});
  tick();
  // This is the beginning of "Карат-307" but not a whole label, so no model is set and the list
  // stays complete.
  type(kDeviceTypeBox, U"Карат");
  EXPECT_EQ(filters().device_type, std::nullopt);
  EXPECT_EQ(count(), "Приборов: 3");
}

// The choice names the role of the device, not of the program. A and C hold a ClientConnection,
// meaning they are dialled, and appear under "Сервер"; B holds a ServerConnection and appears
// under "Клиент".
TEST_F(DevicesPageTest, TheServerRoleKeepsTheDevicesTheServerDials) {
  show();
  pick(connection_box(), "Сервер");
  EXPECT_EQ(filters().connection_filter, ConnectionFilter::Server);
  EXPECT_EQ(card_names(), (std::vector<std::string>{"A", "C"}));
  pick(connection_box(), "Клиент");
  EXPECT_EQ(card_names(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(chips().back(), "Клиент* x");
}

TEST_F(DevicesPageTest, TheViewSwitchShowsTheTableAndStoresTheMode) {
  show();
  // Measured once and used again for the press that switches back, so the switch must keep its
  // place when the view changes.
  const lumbra2::core::Rect b = bounds(segments());
  // The segments are hit by position: 10 px in from the right edge is the table, 10 px in from the
  // left edge is the cards.
  rig_->press(b.x + b.width - 10, b.y + b.height / 2);
  rig_->release(b.x + b.width - 10, b.y + b.height / 2);
  std::string tree = tick();
  EXPECT_EQ(app_->devices_view_mode.get_untracked(), 1u);
  EXPECT_THAT(file(), HasSubstr("\"devices_view_mode\": 1"));
  ASSERT_EQ(all("TableView").size(), 1u);
  EXPECT_TRUE(all("VirtualFlex").empty());

  // The table follows the filters: a new row count and row source.
  click(chip("ГВС"));
  tick();
  auto& table = element<lumbra2::widgets::data::table_view::TableViewElement>(all("TableView").at(0));
  // C is the only hot-water device, so one row remains.
  EXPECT_EQ(table.row_count(), 1u);

  rig_->press(b.x + 10, b.y + b.height / 2);
  rig_->release(b.x + 10, b.y + b.height / 2);
  tick();
  EXPECT_EQ(app_->devices_view_mode.get_untracked(), 0u);
  EXPECT_THAT(file(), HasSubstr("\"devices_view_mode\": 0"));
  EXPECT_EQ(all("VirtualFlex").size(), 1u);
}

TEST_F(DevicesPageTest, ChosenFiltersAreInForceAfterARestart) {
  show();
  pick(reading_box(), "Частично считанные");
  pick(sort_box(), "Считанные первые");
  EXPECT_THAT(file(), HasSubstr("\"reading_status_filter\": \"partial\""));
  EXPECT_THAT(file(), HasSubstr("\"sort_order\": \"reading_complete\""));

  // Builds the page again from the stored settings; the two choices must come back in the filters
  // and in the fields.
  show();
  EXPECT_EQ(filters().reading_status_filter, ReadingStatusFilter::Partial);
  EXPECT_EQ(filters().sort_order, DeviceSortOrder::ReadingComplete);
  EXPECT_EQ(shown(reading_box()), "Частично считанные");
  EXPECT_EQ(shown(sort_box()), "Считанные первые");
  // The restored filter is applied and not just displayed: without readings no device counts as
  // partly read.
  EXPECT_EQ(count(), "Приборов: 0") << "no device has readings";
}

TEST_F(DevicesPageTest, ACardOpensItsDeviceWithACrumbAndBackKeepsTheFilters) {
  std::vector<Device> list = three();
  list[0].name = "Узел 1";
  list[0].serial_number = "12345";
  show(list);
  click(chip("Отопление"));
  tick();
  ASSERT_EQ(card_names(), (std::vector<std::string>{"Узел 1"}));
  open_card("Узел 1");
  std::string tree = frame();
  EXPECT_EQ(app_->selected_device.get_untracked(), list[0].id);
  ASSERT_FALSE(app_->breadcrumbs.get_untracked().empty());
  // The label joins name and serial with " #", and the crumb carries the device's id.
  EXPECT_EQ(app_->breadcrumbs.get_untracked().back(),
            (context::BreadcrumbCrumb{"devices", "Узел 1 #12345", "\ue1b1", 2, list[0].id}));
  EXPECT_THAT(tree, HasSubstr("Text .device-title \"Узел 1\""));
  // The detail view takes the place of the list, so the filter chips are gone along with it.
  EXPECT_TRUE(all("Chip").empty());

  // Going back clears the selection alone; the heating chip is still selected and still narrows
  // the cards.
  click(with_class("Button", "device-back-btn").at(0));
  tree = tick();
  EXPECT_EQ(app_->selected_device.get_untracked(), std::nullopt);
  EXPECT_EQ(chips().at(1), "Отопление*");
  EXPECT_EQ(card_names(), (std::vector<std::string>{"Узел 1"}));

  // Without a serial the crumb is the name alone.
  click(chip("Все"));
  tick();
  // B is a cold-water device, so the heating chip had to be released before its card could be
  // clicked.
  open_card("B");
  EXPECT_EQ(app_->breadcrumbs.get_untracked().back().label, "B");
}

TEST_F(DevicesPageTest, ASelectionMissingFromTheListShowsTheList) {
  // One list is kept for the whole test, because three() makes new ids on each call and B could
  // not return under the selected id.
  const std::vector<Device> list = three();
  show(list);
  app_->selected_device.set(list[1].id);
  EXPECT_THAT(tick(), HasSubstr("Text .device-title \"B\""));
  app_->devices.set(DeviceList({list[0], list[2]}));
  EXPECT_THAT(tick(), Not(HasSubstr("device-title")));
  EXPECT_EQ(count(), "Приборов: 2");
  // The selection outlives the missing device, which is what lets the detail view come back
  // without another click.
  EXPECT_EQ(app_->selected_device.get_untracked(), list[1].id);
  // It shows again when the device comes back.
  app_->devices.set(DeviceList(list));
  EXPECT_THAT(tick(), HasSubstr("Text .device-title \"B\""));
}

TEST_F(DevicesPageTest, ALanguageChangeRelabelsEverythingTheChosenValuesIncluded) {
  show();
  pick(connection_box(), "Сервер");
  pick(reading_box(), "Частично считанные");
  pick(sort_box(), "Считанные первые");
  // Only the language changes here. The choices are held as values and not as labels, so the
  // fields, the chips and the sort order are expected in English at once.
  app_->lang.set(i18n::Lang::En);
  tick();
  EXPECT_EQ(chips(), (std::vector<std::string>{"All*", "Heating", "Cold water", "Hot water", "Electricity",
                                               "Automation", "Server* x", "Partially read* x"}));
  EXPECT_EQ(shown(connection_box()), "Server");
  EXPECT_EQ(shown(reading_box()), "Partially read");
  EXPECT_EQ(shown(sort_box()), "Read first");
  EXPECT_EQ(shown(device_type_box()), "Device type");
  EXPECT_EQ(shown(host_box()), "IP / Host");
  EXPECT_EQ(shown(port_box()), "Port");
  // The count is 0 because the reading filter is still in force and no device has readings.
  EXPECT_EQ(count(), "Devices: 0");
  EXPECT_EQ(buttons("Clear all").size(), 1u);
  EXPECT_EQ(buttons("Import XLS").size(), 1u);
  EXPECT_EQ(buttons("Add").size(), 1u);
  // The handlers read the new language's labels.
  pick(connection_box(), "Client");
  EXPECT_EQ(filters().connection_filter, ConnectionFilter::Client);
}

TEST_F(DevicesPageTest, TheAddButtonOpensTheAddDialog) {
  show();
  click(buttons("Добавить").at(0));
  // The button is judged by the signal it sets; the dialog itself is not looked for.
  EXPECT_TRUE(app_->show_add_device.get_untracked());
}

}  // namespace
}  // namespace dravik_quorin::pages::devices
