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
#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/app/run_entry.hpp"
#include "lumbra2/gpu/image_store.hpp"
#include "lumbra2/testing/text_input.hpp"
#include "lumbra2/widgets/navigation/router.hpp"
#include "lumbra2/window/headless.hpp"
#include "lumbra2/zss/parser.hpp"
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

std::string rect_form(const lumbra2::core::Rect& r) {
  return f32(r.x) + "," + f32(r.y) + "," + f32(r.width) + "," + f32(r.height);
}

// `TYPE NAME X,Y,W,H [STATE]`, two spaces a level; a hidden element is
// `TYPE NAME hidden` with nothing below it.
void dump(const ElementTree& tree, ElementId id, std::size_t depth) {
  const lumbra2::widget::ElementNode* node = tree.storage.get(id);
  if (!node) return;
  const lumbra2::widget::Element& element = *node->element;
  const std::optional<std::string_view> name = elements::element_name(element);
  std::string line = std::string(depth * 2, ' ') + std::string(element.element_type_name()) + " " +
                     (name && !name->empty() ? std::string(*name) : "-");
  if (!element.is_visible()) {
    out(line + " hidden");
    return;
  }
  const std::string state = widget_form::state_words(element);
  out(line + " " + rect_form(element.bounds()) + (state.empty() ? "" : " " + state));
  for (const ElementId child : node->children()) dump(tree, child, depth + 1);
}

// --- The display list --------------------------------------------------------

std::string radii_form(const dl::Radii& r) {
  if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0) return {};
  return " r=" + floats(r.data(), 4);
}

std::string point_form(float x, float y) { return f32(x) + "," + f32(y); }

std::string decoration_form(dl::TextDecoration d) {
  switch (d) {
    case dl::TextDecoration::None: return "none";
    case dl::TextDecoration::Underline: return "underline";
    case dl::TextDecoration::LineThrough: return "line-through";
  }
  return std::to_string(static_cast<int>(d));
}

std::string family_form(const std::optional<std::string>& family) {
  return family ? support::debug_quote(*family) : std::string("-");
}

// A push keeps only its rectangle: a rounded clip shows in the clip of the
// first command drawn inside it.
dl::Radii clip_radii(const dl::DisplayList::Commands& list, std::size_t push) {
  int depth = 0;
  for (std::size_t i = push + 1; i < list.size(); ++i) {
    if (std::holds_alternative<dl::PushClip>(list[i])) ++depth;
    if (std::holds_alternative<dl::PopClip>(list[i]) && depth-- == 0) break;
    if (const lumbra2::render::ClipRect* clip = dl::command_clip(list[i])) return clip->corner_radii;
  }
  return {0, 0, 0, 0};
}

std::string command_form(const dl::DisplayList::Commands& list, std::size_t index) {
  struct Visitor {
    const dl::DisplayList::Commands& list;
    std::size_t index;

    std::string operator()(const dl::RoundedRect& c) const {
      std::string s = "rect " + rect_form(c.rect) + " " + color_floats(c.color) + radii_form(c.corner_radii);
      if (c.border) s += " border=" + f32(c.border->width) + " " + color_floats(c.border->color);
      if (c.side_borders) {
        s += " sides=" + floats(c.side_borders->widths.data(), 4) + " " + color_floats(c.side_borders->color);
      }
      return s;
    }
    std::string operator()(const dl::GradientRect& c) const {
      return "gradient " + rect_form(c.rect) + " " + gradient_form(c.gradient) + radii_form(c.corner_radii);
    }
    std::string operator()(const dl::BoxShadow& c) const {
      return "shadow " + rect_form(c.rect) + " " + color_floats(c.color) + " blur=" + f32(c.blur) +
             " offset=" + point_form(c.offset_x, c.offset_y) + radii_form(c.corner_radii) + (c.inset ? " inset" : "");
    }
    std::string operator()(const dl::GlowShadow& c) const {
      return "glow " + rect_form(c.rect) + " " + color_floats(c.color) + " blur=" + f32(c.blur) +
             " offset=" + point_form(c.offset_x, c.offset_y) + radii_form(c.corner_radii);
    }
    std::string operator()(const dl::Outline& c) const {
      return "outline " + rect_form(c.rect) + " " + color_floats(c.color) + " width=" + f32(c.width) +
             radii_form(c.corner_radii);
    }
    std::string operator()(const dl::Text& c) const {
      std::string s = "text " + rect_form(c.bounds) + " " + color_floats(c.color) + " size=" + f32(c.font_size) +
                      " weight=" + std::to_string(c.font_weight) + " align=" + std::to_string(c.align.bits) + " " +
                      support::debug_quote(c.text);
      if (c.decoration != dl::TextDecoration::None) s += " decoration=" + decoration_form(c.decoration);
      if (c.font_family) s += " family=" + support::debug_quote(*c.font_family);
      return s;
    }
    std::string operator()(const dl::Image& c) const {
      return "image " + std::to_string(c.texture_id) + " " + rect_form(c.rect) + " uv=" + rect_form(c.uv_rect) +
             " tint=" + color_floats(c.tint);
    }
    std::string operator()(const dl::LineStrip& c) const {
      std::string s = "line " + color_floats(c.color) + " width=" + f32(c.width);
      for (const auto& p : c.points) s += " " + point_form(p.x, p.y);
      return s;
    }
    std::string operator()(const dl::Canvas& c) const {
      const lumbra2::core::Color colour = c.vertices.empty() ? lumbra2::core::Color{}
                                                             : lumbra2::core::Color{c.vertices[0].color[0],
                                                                                    c.vertices[0].color[1],
                                                                                    c.vertices[0].color[2],
                                                                                    c.vertices[0].color[3]};
      std::string s = "polygon " + color_floats(colour);
      for (const auto& v : c.vertices) s += " " + point_form(v.position[0], v.position[1]);
      return s;
    }
    std::string operator()(const dl::PushClip& c) const {
      return "clip " + rect_form(c.rect) + radii_form(clip_radii(list, index));
    }
    std::string operator()(const dl::PopClip&) const { return "pop_clip"; }
    std::string operator()(const dl::PushTransform& c) const {
      const lumbra2::core::Transform& m = c.transform;
      const float v[6] = {m.m11, m.m12, m.m21, m.m22, m.m31, m.m32};
      return "transform " + floats(v, 6);
    }
    std::string operator()(const dl::PopTransform&) const { return "pop_transform"; }
    std::string operator()(const dl::PushOpacity& c) const { return "opacity " + f32(c.opacity); }
    std::string operator()(const dl::PopOpacity&) const { return "pop_opacity"; }
    std::string operator()(const dl::PushEffectLayer& c) const {
      return "effect " + effect_form(c.effect) + " " + rect_form(c.bounds);
    }
    std::string operator()(const dl::PopEffectLayer&) const { return "pop_effect"; }
    std::string operator()(const dl::ZBarrier&) const { return "zbarrier"; }
    // The rest by kind name and fields in declaration order (clips show as
    // clip lines).
    std::string operator()(const dl::TextCursor& c) const {
      return "TextCursor " + color_floats(c.color) + " " + std::to_string(c.cursor) + " " +
             family_form(c.font_family) + " " + support::debug_quote(c.text) + " " + f32(c.x) + " " + f32(c.y) + " " +
             f32(c.height) + " " + f32(c.font_size) + " " + std::to_string(c.font_weight);
    }
    std::string operator()(const dl::TextSelection& c) const {
      return "TextSelection " + color_floats(c.color) + " " + std::to_string(c.start) + " " + std::to_string(c.end) +
             " " + family_form(c.font_family) + " " + support::debug_quote(c.text) + " " + f32(c.x) + " " +
             f32(c.y) + " " + f32(c.height) + " " + f32(c.font_size);
    }
    std::string operator()(const dl::Reserved3&) const { return "Reserved3"; }
    std::string operator()(const dl::Reserved6&) const { return "Reserved6"; }
  };
  return std::visit(Visitor{list, index}, list[index]);
}

void print_list(const dl::DisplayList& list) {
  for (std::size_t i = 0; i < list.commands().size(); ++i) out("main " + command_form(list.commands(), i));
  for (std::size_t k = 0; k < list.overlays().size(); ++k) {
    const std::string head = "overlay" + std::to_string(k) + " ";
    for (std::size_t i = 0; i < list.overlays()[k].size(); ++i) out(head + command_form(list.overlays()[k], i));
  }
}

// --- widget replay ----------------------------------------------------------

// Waits for the decodes in flight (at most 5 s) and moves them into the
// store, so that an image file is ready by the frame after its request,
// whatever the machine's speed.
void settle_decodes(lumbra2::gpu::SharedImageStore* images) {
  if (!images) return;
  {
    std::lock_guard lock(images->mutex);
    if (!images->store.has_loading()) return;
  }
  (void)images->store.wait_for_results(std::chrono::seconds(5));
  std::lock_guard lock(images->mutex);
  images->store.poll_bg();
}

int replay(std::span<const std::string_view> args) {
  static constexpr OptionSpec kOptions[] = {{"--tree", true},     {"--size", true},      {"--sheet", true},
                                            {"--measurer", true}, {"--clipboard", true}, {"--dump", false},
                                            {"--draw", false}};
  std::string error;
  const std::optional<ParsedArgs> parsed = parse_args(args, kOptions, &error);
  if (!parsed) return usage_error("widget", error);
  if (!parsed->positional().empty()) return usage_error("widget");
  app::AppBuilder config = tool_config(1280, 720);
  if (const auto s = parsed->value("--size")) {
    const auto size = parse_window_size(*s);
    if (!size) return usage_error("widget", "--size takes WxH, whole numbers from 1");
    config = tool_config(size->first, size->second);
  }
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
      warnings.push_back(lumbra2::zss::ParseWarning::from_error(sheet.error(), sheet.error().line));
    }
    for (const auto& w : warnings) out("warning " + std::to_string(w.line) + " " + w.message);
    if (!warnings.empty()) return 1;
    config.base_stylesheet = std::move(sheet->first);
  }

  auto platform = std::make_shared<win::HeadlessPlatform>();
  widget_form::session().clock = [platform] { return platform->now(); };
  widget_form::session().origin = platform->now();
  win::EventLoop loop = win::EventLoop::with_platform(platform);
  AppHandler* running = nullptr;
  const app::RootFactory made = elements::root_factory(desc, {});
  // Start-up hands the tree the renderer's measurer just before it builds
  // the root: the chosen one (or none) takes its place there.
  auto root = std::make_shared<const app::WidgetFactory>([&running, measure, made](lumbra2::widget::BuildContext& b) {
    if (running) running->tree.text_measure = measure;
    return (*made)(b);
  });
  app::InitialStyle style = app::initial_style(config);
  AppHandler handler(std::move(config), std::move(root), std::move(style.engine), style.dark, loop.active().now());
  running = &handler;
  const std::optional<std::string_view> clipboard = parsed->value("--clipboard");
  if (clipboard) handler.clipboard->clipboard = std::make_unique<MemoryClipboard>(std::string(*clipboard));

  script::PlayHooks hooks;
  hooks.signal = [&](const script::SignalSet& set) { (void)widget_form::set_signal(signals.at(set.name), set.value); };
  hooks.before_frame = [&handler] { settle_decodes(handler.tree.image_store.get()); };
  hooks.navigate = [&](const script::RouterNavigate& nav) {
    const auto& shared = widget_form::session().routers.at(nav.router);
    {
      std::lock_guard lock(shared->mutex);
      shared->router.navigate(nav.path);
    }
    for (const auto& window : loop.active().live_windows()) window->request_redraw();
  };
  if (!script::play(handler, loop, *platform, *steps, 1, hooks, &error)) return fail(error);
  // One frame after the last event: what --dump and --draw show.
  settle_decodes(handler.tree.image_store.get());
  handler.render_main_frame();

  if (clipboard) {
    const std::optional<std::string> held = handler.clipboard->clipboard->get_text();
    out("clipboard " + support::debug_quote(held.value_or("")));
  }
  if (parsed->has("--dump")) {
    if (handler.root) dump(handler.tree, *handler.root, 0);
    for (const lumbra2::widget::OverlayEntry& entry : handler.tree.overlay_stack) {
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
  if (args.empty() || args[0] != "replay") return usage_error("widget");
  return replay(args.subspan(1));
}

const GroupRegistration kWidget("widget", kUsage, widget_main);

}  // namespace

void print_display_list(const dl::DisplayList& list) { print_list(list); }

}  // namespace lumbra2_inspect
