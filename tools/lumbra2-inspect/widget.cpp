// widget: `widget replay`, events played into a headless window showing a
// tree of widget nodes (and boxes), on the fake clock of `input replay`;
// prints the callback lines, then on request the laid-out tree and the
// display list of a last frame.
#include <chrono>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app_runner.hpp"
#include "draw_form.hpp"
#include "element_json.hpp"
#include "event_script.hpp"
#include "inspect.hpp"
#include "list_form.hpp"
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/run_entry.hpp"
#include "lumbra2/gpu/image_store.hpp"
#include "lumbra2/testing/text_input.hpp"
#include "lumbra2/widgets/navigation/router.hpp"
#include "lumbra2/window/headless.hpp"
#include "lumbra2/zss/parser.hpp"
#include "state_words.hpp"
#include "support/debug_text.hpp"
#include "text_measurer.hpp"
#include "value_form.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect {
namespace {

namespace app = lumbra2::app;
namespace dl = lumbra2::render::display_list;
namespace win = lumbra2::window;
using app::handler::AppHandler;
using lumbra2::core::ElementId;
using lumbra2::widget::ElementTree;

constexpr std::string_view kUsage =
    "widget replay [--tree F] [--size WxH] [--sheet F] [--measurer none|fixed:PX|font|font:PATH] "
    "[--clipboard TEXT] [--dump] [--draw] < EVENTS";

using lumbra2::testing::MemoryClipboard;

// --- The laid-out tree -------------------------------------------------------

// `TYPE NAME X,Y,W,H [STATE]`, two spaces a level; a hidden element is
// `TYPE NAME hidden` with nothing below it.
void dump(const ElementTree& tree, ElementId id, std::size_t depth) {
  const lumbra2::widget::ElementNode* node = tree.storage.get(id);
  // An id without a node prints nothing, and its subtree is skipped.
  if (!node) return;
  const lumbra2::widget::Element& element = *node->element;
  const std::optional<std::string_view> name = elements::element_name(element);
  // A missing and an empty name both become "-", so the name column is never blank and later words
  // keep their place. At depth 2 the line starts with four spaces.
  std::string line = std::string(depth * 2, ' ') + std::string(element.element_type_name()) + " " +
                     (name && !name->empty() ? std::string(*name) : "-");
  if (!element.is_visible()) {
    out(line + " hidden");
    return;
  }
  const std::string state = state_words(element);
  // The parent is printed before its children, so indentation alone shows the nesting. The state
  // words bring their own leading space, which leaves no trailing blank when there are none.
  out(line + " " + rect_form(element.bounds()) + (state.empty() ? "" : " " + state));
  for (const ElementId child : node->children()) dump(tree, child, depth + 1);
}

// --- widget replay ----------------------------------------------------------

// Waits for the decodes in flight (at most 5 s) and moves them into the
// store, so that an image file is ready by the frame after its request,
// whatever the machine's speed.
void settle_decodes(lumbra2::gpu::SharedImageStore* images) {
  if (!images) return;
  {
    // The inner block releases the mutex before the wait below; holding it there could block other
    // users of the store for up to five seconds.
    std::lock_guard lock(images->mutex);
    if (!images->store.has_loading()) return;
  }
  (void)images->store.wait_for_results(std::chrono::seconds(5));
  // Taken again for the store update, which runs whether the wait ended with results or by
  // timeout.
  std::lock_guard lock(images->mutex);
  images->store.poll_bg();
}

// Options, tree, script and sheet are all checked before the platform and handler exist, so bad
// input ends the run before any event is played.
int replay(std::span<const std::string_view> args) {
  static constexpr OptionSpec kOptions[] = {{"--tree", true},     {"--size", true},      {"--sheet", true},
                                            {"--measurer", true}, {"--clipboard", true}, {"--dump", false},
                                            {"--draw", false}};
  std::string error;
  const std::optional<ParsedArgs> parsed = parse_args(args, kOptions, &error);
  if (!parsed) return usage_error("widget", error);
  if (!parsed->positional().empty()) return usage_error("widget");
  // The --size branch replaces the whole configuration, so settings such as the base stylesheet
  // must be applied after it.
  app::AppBuilder config = tool_config(1280, 720);
  if (const auto s = parsed->value("--size")) {
    const auto size = parse_window_size(*s);
    if (!size) return usage_error("widget", "--size takes WxH, whole numbers from 1");
    config = tool_config(size->first, size->second);
  }
  // Failure is read from error, not from the returned pointer, which relies on error still being
  // empty after the options were parsed.
  const std::shared_ptr<lumbra2::text::TextMeasure> measure =
      make_measure(parsed->value("--measurer").value_or("none"), error);
  if (!error.empty()) return usage_error("widget", error);

  elements::ElementDesc desc;
  try {
    desc = elements::load_tree(parsed->value("--tree"));
  } catch (const elements::FormError& e) {
    return fail(e.what());
  }
  const std::optional<std::vector<script::Step>> steps = script::parse_steps(read_stdin(), true, &error);
  if (!steps) return fail(error);
  const auto& signals = widget_form::session().signals;
  // Checks the whole script first: an unknown name in the last step fails before the first step
  // runs. The hooks below look names up with at(), which throws on a missing key, and depend on
  // this pass.
  for (const script::Step& step : *steps) {
    if (const auto* set = std::get_if<script::SignalSet>(&step.event)) {
      const auto it = signals.find(set->name);
      if (it == signals.end()) return fail("unknown signal " + set->name);
      // The value's form is checked before anything is played.
      if (const std::optional<std::string> bad = widget_form::set_signal(it->second, set->value, false)) {
        return fail("signal " + set->name + ": " + *bad);
      }
    }
    if (const auto* nav = std::get_if<script::RouterNavigate>(&step.event);
        nav && !widget_form::session().routers.contains(nav->router)) {
      return fail("unknown router " + nav->router);
    }
  }

  if (const auto path = parsed->value("--sheet")) {
    const std::optional<std::string> text = read_file(std::string(*path));
    if (!text) return fail("cannot read " + std::string(*path));
    lumbra2::zss::parser::ZssParser parser(*text);
    auto sheet = parser.parse();
    std::vector<lumbra2::zss::ParseWarning> warnings;
    if (sheet) {
      warnings = std::move(sheet->second);
    } else {
      // A failed parse becomes one warning, so both outcomes print in the same form.
      warnings.push_back(lumbra2::zss::ParseWarning::from_error(sheet.error(), sheet.error().line));
    }
    for (const auto& w : warnings) out("warning " + std::to_string(w.line) + " " + w.message);
    // Any warning ends the run with 1. The dereference of sheet below depends on this too: a
    // failed parse always leaves a warning, so an empty list means sheet holds a value.
    if (!warnings.empty()) return 1;
    config.base_stylesheet = std::move(sheet->first);
  }

  auto platform = std::make_shared<win::HeadlessPlatform>();
  // The lambda holds its own shared pointer, so the platform lives at least as long as the
  // session's clock.
  widget_form::session().clock = [platform] { return platform->now(); };
  widget_form::session().origin = platform->now();
  win::EventLoop loop = win::EventLoop::with_platform(platform);
  // Null until the handler exists. The root factory has to be made first, because the handler's
  // constructor takes it, so it captures this variable by reference and sees the address assigned
  // later.
  AppHandler* running = nullptr;
  const app::RootFactory made = elements::root_factory(desc, {});
  // Start-up hands the tree the renderer's measurer just before it builds
  // the root: the chosen one (or none) takes its place there.
  auto root = std::make_shared<const app::WidgetFactory>([&running, measure, made](lumbra2::widget::BuildContext& b) {
    if (running) running->tree.text_measure = measure;
    return (*made)(b);
  });
  // Must come before the next line, which moves config away.
  app::InitialStyle style = app::initial_style(config);
  AppHandler handler(std::move(config), std::move(root), std::move(style.engine), style.dark, loop.active().now());
  running = &handler;
  const std::optional<std::string_view> clipboard = parsed->value("--clipboard");
  // Without --clipboard the handler keeps the clipboard it already has, and no clipboard line is
  // printed at the end.
  if (clipboard) handler.clipboard->clipboard = std::make_unique<MemoryClipboard>(std::string(*clipboard));

  script::PlayHooks hooks;
  // The result can be dropped because name and value form were checked before play.
  hooks.signal = [&](const script::SignalSet& set) { (void)widget_form::set_signal(signals.at(set.name), set.value); };
  hooks.before_frame = [&handler] { settle_decodes(handler.tree.image_store.get()); };
  hooks.navigate = [&](const script::RouterNavigate& nav) {
    const auto& shared = widget_form::session().routers.at(nav.router);
    {
      // The lock covers only the navigation and is released before the windows are asked to
      // redraw.
      std::lock_guard lock(shared->mutex);
      shared->router.navigate(nav.path);
    }
    for (const auto& window : loop.active().live_windows()) window->request_redraw();
  };
  if (!script::play(handler, loop, *platform, *steps, 1, hooks, &error)) return fail(error);
  // One frame after the last event: what --dump and --draw show.
  settle_decodes(handler.tree.image_store.get());
  // Decodes are settled first, so an image requested during play can appear in this frame.
  handler.render_main_frame();

  if (clipboard) {
    const std::optional<std::string> held = handler.clipboard->clipboard->get_text();
    // A clipboard without text prints the same as one holding an empty string.
    out("clipboard " + support::debug_quote(held.value_or("")));
  }
  if (parsed->has("--dump")) {
    // Without a root the tree is left out, but overlays and signals are still printed.
    if (handler.root) dump(handler.tree, *handler.root, 0);
    for (const lumbra2::widget::OverlayEntry& entry : handler.tree.overlay_stack) {
      // The dash stays when the overlay's element is no longer in the tree or has no name. A modal
      // overlay reads like: overlay menu 10,20,200,80 modal.
      std::string name = "-";
      if (const lumbra2::widget::Element* element = handler.tree.get(entry.element)) {
        if (const std::optional<std::string_view> n = elements::element_name(*element); n && !n->empty()) name = *n;
      }
      out("overlay " + name + " " +
          rect_form({entry.position.x, entry.position.y, entry.size.width, entry.size.height}) +
          (entry.modal ? " modal" : " -"));
    }
    for (const auto& [name, signal] : signals) out("signal " + name + " " + widget_form::signal_text(signal));
  }
  if (parsed->has("--draw")) print_list(handler.display_list);
  return 0;
}

int widget_main(std::span<const std::string_view> args) {
  // The empty test comes first because args[0] on an empty span is undefined.
  if (args.empty() || args[0] != "replay") return usage_error("widget");
  return replay(args.subspan(1));
}

// Constructed during static initialisation with the group's name, usage text and entry point;
// nothing else here refers to widget_main.
const GroupRegistration kWidget("widget", kUsage, widget_main);

}  // namespace

// Sits outside the unnamed namespace so that other translation units can link to it.
void print_display_list(const dl::DisplayList& list) { print_list(list); }

}  // namespace lumbra2_inspect
