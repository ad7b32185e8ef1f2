// dravik-quorin-inspect shell run, the steps every page is checked with:
// waiting until the client has settled, the pointer on elements chosen by
// class, type and text, the dump of one subtree, the entries of lists and
// pickers, and the desktop the client reaches: its file dialogs, the
// programs it starts, its clipboard and its clock.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dravik_quorin/platform/clock.hpp"
#include "dravik_quorin/platform/dialogs.hpp"
#include "dravik_quorin/platform/process.hpp"
#include "lumbra2/async_runtime/activity.hpp"
#include "lumbra2/widgets/buttons/segmented_button.hpp"
#include "lumbra2/widgets/data/list_view.hpp"
#include "lumbra2/widgets/input/combobox.hpp"
#include "lumbra2/widgets/input/dropdown.hpp"
#include "lumbra2/widgets/input/multiselect.hpp"
#include "lumbra2/widgets/input/popup_list.hpp"
#include "shell_run.hpp"
#include "shell_ui.hpp"
#include "support/debug_text.hpp"
#include "support/log.hpp"

namespace dravik_quorin_inspect {

namespace {

namespace win = lumbra2::window;
namespace in = lumbra2::widgets::input;
namespace platform = dravik_quorin::platform;
using lumbra2::core::ElementId;
using lumbra2::core::Point;
using lumbra2::core::Rect;
using lumbra2::input::MouseButton;
using std::chrono::milliseconds;

constexpr std::string_view kLogTarget = "dravik_quorin_inspect::shell";

// --- words ------------------------------------------------------------------------

std::optional<double> real_of(std::string_view text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<long> whole_of(std::string_view text) {
  long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// `SEL [N]`: the N-th match in dump order (from 1; negative: from the last).
struct Target {
  Selector selector;
  long n = 1;
  std::string words;  // as written, for the step's failure line
};

// The target at args[at] and the index after it. A word after SEL is its N
// when it is a whole number and `more` words are still to follow it (no
// selector is a number).
std::expected<std::pair<Target, std::size_t>, std::string> target_at(const std::vector<std::string>& args,
                                                                     std::size_t at, std::size_t more) {
  if (at >= args.size()) return std::unexpected("expected a selector");
  auto selector = parse_selector(args[at]);
  if (!selector) return std::unexpected("not a selector: " + args[at]);
  Target t{std::move(*selector), 1, args[at]};
  std::size_t next = at + 1;
  const std::optional<long> n = next < args.size() ? whole_of(args[next]) : std::nullopt;
  if (n && args.size() - next > more) {
    if (*n == 0) return std::unexpected("N counts from 1, or from the last when negative");
    t.n = *n;
    t.words += " " + args[next];
    ++next;
  }
  return std::pair{std::move(t), next};
}

// The target as the last words of the step, after nothing, before `more`.
std::expected<Target, std::string> whole_target(const Step& s, std::size_t more) {
  auto t = target_at(s.args, 0, more);
  if (!t) return std::unexpected(t.error());
  if (t->second + more != s.args.size()) return std::unexpected("too many words");
  return std::move(t->first);
}

// --- the pointer --------------------------------------------------------------------

lumbra2::app::handler::AppHandler& handler(Run& run) { return run.loop.handler(); }

std::optional<ElementId> element_of(Run& run, const Target& t) {
  auto& h = handler(run);
  h.render_main_frame();
  return find_element(h, t.selector, t.n);
}

StepResult no_element(Run& run, const Target& t) {
  run.print("no element " + t.words);
  return false;
}

// A point of the element's box in the window: its nearest scrolling
// ancestor brings it into view first, as focus does, and its box stays in
// the content's space, so the point is where the scrolled content shows it.
Point on_screen(Run& run, ElementId id, Point in_box) {
  auto& h = handler(run);
  h.tree.scroll_element_into_view(id);
  h.render_main_frame();
  const Point scrolled = h.tree.accumulated_scroll_offset(id);
  return {in_box.x - scrolled.x, in_box.y - scrolled.y};
}

Rect box_of(Run& run, ElementId id) { return handler(run).tree.get(id)->bounds(); }

Point centre_of(const Rect& b) { return {b.x + b.width / 2, b.y + b.height / 2}; }

// `at X,Y` from the box's top-left; a negative coordinate (-0 too) from its
// right or bottom edge.
std::optional<Point> at_of(const Rect& b, std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto x = real_of(text.substr(0, comma));
  const auto y = real_of(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  const auto along = [](float start, float length, double d) {
    return static_cast<float>(std::signbit(d) ? start + length + d : start + d);
  };
  return Point{along(b.x, b.width, *x), along(b.y, b.height, *y)};
}

void move_to(Run& run, Point p) { run.loop.send(win::CursorMoved{p.x, p.y}); }

void button(Run& run, MouseButton which, win::ElementState state) { run.loop.send(win::MouseInput{state, which}); }

// Two click steps are two clicks: a press comes well after the
// double-click interval of the last one (it lands a turn after the clock
// read here).
void apart_from_the_last_click(Run& run) {
  constexpr milliseconds kApart{400};
  const auto since = run.loop.platform().elapsed() - run.last_click;
  if (run.clicked && since < kApart) run.loop.advance(std::chrono::ceil<milliseconds>(kApart - since));
  run.clicked = true;
  run.last_click = run.loop.platform().elapsed();
}

void click_at(Run& run, Point p, MouseButton which = MouseButton::Left, int clicks = 1) {
  move_to(run, p);
  apart_from_the_last_click(run);
  for (int i = 0; i < clicks; ++i) {
    button(run, which, win::ElementState::Pressed);
    button(run, which, win::ElementState::Released);
  }
}

// One wheel step of `lines` (positive: away from the user, up) at p.
void wheel_at(Run& run, Point p, double lines) {
  move_to(run, p);
  run.loop.send(win::MouseWheel{win::MouseWheel::Unit::Lines, 0, lines});
}

enum class Pointer { Move, Click, DoubleClick, RightClick };

StepResult point(Run& run, const Step& s, Pointer what) {
  std::size_t more = 0;
  if (s.args.size() >= 2 && s.args[s.args.size() - 2] == "at") more = 2;
  auto t = whole_target(s, more);
  if (!t) return std::unexpected(t.error());
  const auto id = element_of(run, *t);
  if (!id) return no_element(run, *t);
  const Rect b = box_of(run, *id);
  Point in_box = centre_of(b);
  if (more) {
    auto at = at_of(b, s.args.back());
    if (!at) return std::unexpected("at takes X,Y, got " + s.args.back());
    in_box = *at;
  }
  const Point p = on_screen(run, *id, in_box);
  switch (what) {
    case Pointer::Move: move_to(run, p); break;
    case Pointer::Click: click_at(run, p); break;
    case Pointer::DoubleClick: click_at(run, p, MouseButton::Left, 2); break;
    case Pointer::RightClick: click_at(run, p, MouseButton::Right); break;
  }
  return true;
}

StepResult click(Run& run, const Step& s) { return point(run, s, Pointer::Click); }
StepResult move(Run& run, const Step& s) { return point(run, s, Pointer::Move); }
StepResult dclick(Run& run, const Step& s) { return point(run, s, Pointer::DoubleClick); }
StepResult rclick(Run& run, const Step& s) { return point(run, s, Pointer::RightClick); }

// Press at the first element's centre, five moves to the second's, release.
StepResult drag(Run& run, const Step& s) {
  auto from = target_at(s.args, 0, 1);
  if (!from) return std::unexpected(from.error());
  auto to = target_at(s.args, from->second, 0);
  if (!to) return std::unexpected(to.error());
  if (to->second != s.args.size()) return std::unexpected("too many words");
  const auto a = element_of(run, from->first);
  if (!a) return no_element(run, from->first);
  const auto b = element_of(run, to->first);
  if (!b) return no_element(run, to->first);
  const Point start = on_screen(run, *a, centre_of(box_of(run, *a)));
  const Point end = on_screen(run, *b, centre_of(box_of(run, *b)));
  move_to(run, start);
  apart_from_the_last_click(run);
  button(run, MouseButton::Left, win::ElementState::Pressed);
  constexpr int kSteps = 5;
  for (int i = 1; i <= kSteps; ++i) {
    const float f = static_cast<float>(i) / kSteps;
    move_to(run, {start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f});
  }
  button(run, MouseButton::Left, win::ElementState::Released);
  return true;
}

StepResult wheel(Run& run, const Step& s) {
  auto t = whole_target(s, 1);
  if (!t) return std::unexpected(t.error());
  const auto lines = real_of(s.args.back());
  if (!lines) return std::unexpected("expected DY lines, got " + s.args.back());
  const auto id = element_of(run, *t);
  if (!id) return no_element(run, *t);
  wheel_at(run, on_screen(run, *id, centre_of(box_of(run, *id))), *lines);
  return true;
}

StepResult hover_out(Run& run, const Step&) {
  run.loop.send(win::CursorLeft{});
  return true;
}

// --- the dump -----------------------------------------------------------------------

StepResult dump(Run& run, const Step& s) {
  const bool rects = !s.args.empty() && s.args[0] == "rects";
  auto& h = handler(run);
  // Laid out as the window shows it now.
  h.render_main_frame();
  std::vector<std::string> lines;
  if (s.args.size() == (rects ? 1u : 0u)) {
    lines = dump_lines(h, rects);
  } else {
    auto t = target_at(s.args, rects ? 1 : 0, 0);
    if (!t) return std::unexpected(t.error());
    if (t->second != s.args.size()) return std::unexpected("usage: dump [rects] [SEL [N]]");
    const auto id = find_element(h, t->first.selector, t->first.n);
    if (!id) return no_element(run, t->first);
    lines = dump_lines(h, *id, rects);
  }
  for (std::string& line : lines) run.print(std::move(line));
  return true;
}

// --- entries of lists and pickers ---------------------------------------------------

// Wheel steps over `area` until the row [top, top + height) is inside it;
// `row` gives the row's top as the element scrolls. False when no step
// brings it in.
bool scroll_row_into(Run& run, ElementId id, const std::function<float()>& row, float height,
                     const std::function<Rect()>& area) {
  constexpr int kMostSteps = 200;
  for (int i = 0; i < kMostSteps; ++i) {
    const Rect a = area();
    const float top = row();
    if (top >= a.y - 0.5f && top + height <= a.y + a.height + 0.5f) return true;
    const float before = top;
    wheel_at(run, on_screen(run, id, centre_of(a)), top < a.y ? 1 : -1);
    if (row() == before) return false;
  }
  return false;
}

// The entry labelled `text`, else the one whose value is `text`.
std::optional<std::size_t> entry_of(const std::vector<in::DropdownItem>& items, std::string_view text) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].label == text) return i;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].value == text) return i;
  }
  return std::nullopt;
}

// The element as E while the tree holds it; null once it has gone.
template <class E>
const E* as(Run& run, ElementId id) {
  return dynamic_cast<const E*>(handler(run).tree.get(id));
}

// The row `position` of a list that opened over `area` (its rows from
// `rows_top` on, as the list scrolls), clicked once the list shows it.
bool click_row(Run& run, ElementId id, const std::function<float()>& rows_top, std::size_t position,
               const std::function<std::optional<Rect>()>& area) {
  constexpr float kRow = in::kPopupRowHeight;
  const auto top = [&] { return rows_top() + kRow * static_cast<float>(position); };
  const auto shown = [&] { return area().value_or(Rect{}); };
  if (!area() || !scroll_row_into(run, id, top, kRow, shown)) return false;
  const Rect a = shown();
  click_at(run, on_screen(run, id, {a.x + a.width / 2, top() + kRow / 2}));
  return true;
}

// Opens a closed list with a click on the field's centre; whether it is
// open then.
template <class E>
bool opened(Run& run, ElementId id) {
  const E* e = as<E>(run, id);
  if (e && !e->open()) click_at(run, on_screen(run, id, centre_of(e->bounds())));
  e = as<E>(run, id);
  return e && e->open();
}

bool pick_dropdown(Run& run, ElementId id, std::size_t index) {
  if (!opened<in::DropdownElement>(run, id)) return false;
  const auto d = [&] { return as<in::DropdownElement>(run, id); };
  return click_row(
      run, id, [&] { return d() ? d()->rows().top : 0.0f; }, index,
      [&]() -> std::optional<Rect> { return d() && d()->open() ? std::optional(d()->list_rect()) : std::nullopt; });
}

bool pick_combobox(Run& run, ElementId id, std::size_t index) {
  if (!opened<in::ComboboxElement>(run, id)) return false;
  const auto c = [&] { return as<in::ComboboxElement>(run, id); };
  const auto& shown = c()->filtered();
  const auto at = std::find(shown.begin(), shown.end(), index);
  if (at == shown.end()) return false;
  return click_row(
      run, id, [&] { return c() ? c()->dropdown_rect().y - c()->list_scroll() : 0.0f; },
      static_cast<std::size_t>(at - shown.begin()),
      [&]() -> std::optional<Rect> { return c() && c()->open() ? std::optional(c()->dropdown_rect()) : std::nullopt; });
}

// Chooses the entry unless it is chosen already; the list closes again.
bool pick_multiselect(Run& run, ElementId id, std::size_t index) {
  const auto m = [&] { return as<in::MultiselectElement>(run, id); };
  const auto& chosen = m()->selected_items();
  if (std::find(chosen.begin(), chosen.end(), index) == chosen.end()) {
    if (!opened<in::MultiselectElement>(run, id)) return false;
    const auto rows = m()->display_indices();
    const auto at = std::find(rows.begin(), rows.end(), index);
    if (at == rows.end()) return false;
    // Below the search row, when there is one.
    const auto search = [&] { return m() && m()->searchable() ? in::MultiselectElement::kSearchRow : 0.0f; };
    const bool clicked = click_row(
        run, id, [&] { return m() ? m()->dropdown_rect().y + search() - m()->list_scroll() : 0.0f; },
        static_cast<std::size_t>(at - rows.begin()), [&]() -> std::optional<Rect> {
          if (!m() || !m()->open()) return std::nullopt;
          Rect r = m()->dropdown_rect();
          r.y += search();
          r.height -= search();
          return r;
        });
    if (!clicked) return false;
  }
  // A press on the field, clear of its chips.
  if (m() && m()->open()) {
    const Rect b = m()->bounds();
    click_at(run, on_screen(run, id, {b.x + 2, b.y + 2}));
  }
  return true;
}

StepResult pick(Run& run, const Step& s) {
  auto t = whole_target(s, 1);
  if (!t) return std::unexpected(t.error());
  const std::string& text = s.args.back();
  const auto id = element_of(run, *t);
  if (!id) return no_element(run, *t);
  bool picked = false;
  if (const auto* d = as<in::DropdownElement>(run, *id)) {
    const auto index = entry_of(d->items(), text);
    picked = index && pick_dropdown(run, *id, *index);
  } else if (const auto* c = as<in::ComboboxElement>(run, *id)) {
    const auto index = entry_of(c->items(), text);
    picked = index && pick_combobox(run, *id, *index);
  } else if (const auto* m = as<in::MultiselectElement>(run, *id)) {
    const auto index = entry_of(m->items(), text);
    picked = index && pick_multiselect(run, *id, *index);
  } else {
    return std::unexpected(t->words + " is no dropdown, combobox or multiselect");
  }
  if (!picked) run.print("no entry " + support::debug_quote(text) + " in " + t->words);
  return picked;
}

StepResult segment(Run& run, const Step& s) {
  auto t = whole_target(s, 1);
  if (!t) return std::unexpected(t.error());
  const auto i = number_of(s.args.back());
  if (!i) return std::unexpected("expected a segment index, got " + s.args.back());
  const auto id = element_of(run, *t);
  if (!id) return no_element(run, *t);
  const auto* b = dynamic_cast<const lumbra2::widgets::buttons::SegmentedButtonElement*>(handler(run).tree.get(*id));
  if (!b) return std::unexpected(t->words + " is no segmented button");
  const auto& widths = b->widths();
  if (*i >= b->segments().size() || *i >= widths.size()) {
    run.print("no segment " + s.args.back() + " in " + t->words);
    return false;
  }
  const Rect box = b->bounds();
  float x = box.x;
  for (std::size_t k = 0; k < *i; ++k) x += widths[k];
  click_at(run, on_screen(run, *id, {x + widths[*i] / 2, box.y + box.height / 2}));
  return true;
}

// A list, or the first list inside the element (a sidebar's).
StepResult click_item(Run& run, const Step& s) {
  auto t = whole_target(s, 1);
  if (!t) return std::unexpected(t.error());
  const auto i = number_of(s.args.back());
  if (!i) return std::unexpected("expected an item index, got " + s.args.back());
  const auto found = element_of(run, *t);
  if (!found) return no_element(run, *t);
  auto& tree = handler(run).tree;
  const auto id = find_of_type(tree, *found, "ListView");
  if (!id) return std::unexpected(t->words + " holds no list");
  namespace da = lumbra2::widgets::data;
  const auto list = [&]() -> const da::ListViewElement& { return dynamic_cast<const da::ListViewElement&>(*tree.get(*id)); };
  if (*i >= list().count()) {
    run.print("no item " + s.args.back() + " in " + t->words);
    return false;
  }
  // The list itself into view first; then its own scroll brings the item.
  (void)on_screen(run, *id, {});
  const auto top = [&] {
    const auto& l = list();
    return l.bounds().y + l.item_height * static_cast<float>(*i) - l.scroll_y;
  };
  const auto area = [&] { return list().bounds(); };
  if (!scroll_row_into(run, *id, top, list().item_height, area)) {
    run.print("no item " + s.args.back() + " in " + t->words);
    return false;
  }
  const Rect b = list().bounds();
  click_at(run, on_screen(run, *id, {b.x + b.width / 2, top() + list().item_height / 2}));
  return true;
}

// --- settling -------------------------------------------------------------------------

StepResult settle(Run& run, const Step& s) {
  auto bound = bound_of(s.args, 0);
  if (!bound) return std::unexpected(bound.error());
  if (run.loop.settle(*bound)) {
    run.print("ok");
    return true;
  }
  run.print("timeout settle");
  return false;
}

// --- the desktop ------------------------------------------------------------------------

StepResult dialog(Run&, const Step& s) {
  platform::DialogKind kind;
  if (s.args[0] == "open") kind = platform::DialogKind::Open;
  else if (s.args[0] == "save") kind = platform::DialogKind::Save;
  else return std::unexpected("usage: dialog open|save PATH|cancel");
  std::optional<std::filesystem::path> answer;
  if (s.args[1] != "cancel") {
    std::error_code ec;
    answer = std::filesystem::absolute(s.args[1], ec);
    if (ec) return std::unexpected("bad path " + s.args[1]);
  }
  platform::queue_dialog_answer(kind, std::move(answer));
  return true;
}

StepResult spawned(Run& run, const Step&) {
  for (const auto& argv : platform::take_started_programs()) {
    std::string line;
    for (const std::string& word : argv) line += (line.empty() ? "" : " ") + support::debug_quote(word);
    run.print(std::move(line));
  }
  return true;
}

StepResult clipboard(Run& run, const Step&) {
  auto& shared = *handler(run).clipboard;
  std::optional<std::string> text;
  {
    std::lock_guard lock(shared.mutex);
    if (shared.clipboard) text = shared.clipboard->get_text();
  }
  run.print(support::debug_quote(text.value_or("")));
  return true;
}

StepResult now(Run&, const Step& s) {
  auto instant = quorin_common::wire::DateTime::parse_strict(s.args[0]);
  if (!instant) return std::unexpected("not an RFC 3339 time: " + s.args[0]);
  platform::set_now(*instant);
  return true;
}

constexpr StepSpec kPageSteps[] = {
    {"settle", 0, 1, Refs::None, "settle [MS]", settle},
    {"click", 1, 4, Refs::None, "click SEL [N] [at X,Y]", click},
    {"move", 1, 4, Refs::None, "move SEL [N] [at X,Y]", move},
    {"dclick", 1, 4, Refs::None, "dclick SEL [N] [at X,Y]", dclick},
    {"rclick", 1, 4, Refs::None, "rclick SEL [N] [at X,Y]", rclick},
    {"drag", 2, 4, Refs::None, "drag SEL [N] SEL [N]", drag},
    {"wheel", 2, 3, Refs::None, "wheel SEL [N] DY", wheel},
    {"hover-out", 0, 0, Refs::None, "hover-out", hover_out},
    {"dump", 0, 3, Refs::None, "dump [rects] [SEL [N]]", dump},
    {"pick", 2, 3, Refs::None, "pick SEL [N] TEXT", pick},
    {"segment", 2, 3, Refs::None, "segment SEL [N] I", segment},
    {"click-item", 2, 3, Refs::None, "click-item SEL [N] I", click_item},
    {"dialog", 2, 2, Refs::None, "dialog open|save PATH|cancel", dialog},
    {"spawned", 0, 0, Refs::None, "spawned", spawned},
    {"clipboard", 0, 0, Refs::None, "clipboard", clipboard},
    {"now", 1, 1, Refs::None, "now RFC3339", now},
};

}  // namespace

std::span<const StepSpec> page_steps() { return kPageSteps; }

void begin_page_steps(const RunLog& log) {
  lumbra2::async_runtime::track_activity(true);
  platform::record_started_programs(true);
  platform::script_dialogs([&log](platform::DialogKind kind, std::string_view title) {
    const std::string line =
        "dialog " + std::string(platform::to_string(kind)) + " " + support::debug_quote(title) + " unanswered";
    support::log::info(kLogTarget, "{}", line);
    log.print(line);
  });
}

void end_page_steps() {
  platform::script_dialogs({});
  platform::record_started_programs(false);
  platform::set_now(std::nullopt);
  lumbra2::async_runtime::track_activity(false);
}

}  // namespace dravik_quorin_inspect
