#pragma once
// An application handler on the headless platform with a tree of fixed
// boxes that log every event they receive as "NAME: <event text>".
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "lumbra2/app/handler/handler.hpp"
#include "lumbra2/testing/tree_elements.hpp"
#include "lumbra2/window/headless.hpp"

namespace lumbra2::testing {

// One box: where it is (layout does not move it), what it reports and what
// it does with an event.
struct RigNode {
  RigNode(std::string n, Rect r, std::optional<widget::A11yRole> described_as = std::nullopt)
      : name(std::move(n)), rect(r), role(described_as) {}

  std::string name;
  Rect rect;
  std::optional<widget::A11yRole> role;  // described with this role when present
  bool disabled = false;
  bool consumes_tab = false;
  // Answers handled; may set requests on the context.
  std::function<bool(const input::Event&, EventContext&)> on_event;
  std::vector<RigNode> children;
};

// Logs into `log` when it is given.
class RigElement final : public ScriptedElement {
 public:
  RigElement(const RigNode& node, std::vector<std::string>* log) : ScriptedElement(node.name), node_(node) {
    rect = node.rect;
    on_event = [this, log](const input::Event& e, EventContext& ctx) {
      if (log) log->push_back(node_.name + ": " + input::to_string(e));
      return node_.on_event ? node_.on_event(e, ctx) : false;
    };
  }
  void set_position(float, float) override {}
  bool consumes_tab_key() const override { return node_.consumes_tab; }
  std::optional<widget::AccessibilityInfo> accessibility_info() const override {
    if (!node_.role) return std::nullopt;
    widget::AccessibilityInfo info;
    info.role = *node_.role;
    info.label = node_.name;
    info.disabled = node_.disabled;
    return info;
  }

 private:
  RigNode node_;
};

class RigWidget final : public Widget {
 public:
  RigWidget(RigNode node, std::vector<std::string>* log) : node_(std::move(node)), log_(log) {}
  std::unique_ptr<Element> create_element() const override { return std::make_unique<RigElement>(node_, log_); }
  bool can_update(const Element&) const override { return false; }
  void mount(ElementTree& tree, ElementId id) const override {
    for (const RigNode& child : node_.children) {
      RigWidget widget(child, log_);
      const ElementId c = tree.insert_with_type_id(widget.create_element(), id, std::type_index(typeid(RigWidget)));
      widget.mount(tree, c);
    }
  }

 private:
  RigNode node_;
  std::vector<std::string>* log_;
};

// The handler, its loop and the platform; the main window is window 1 once
// `start` (or `run`) resumed the handler.
struct AppRig {
  explicit AppRig(RigNode root, app::AppBuilder config = app::AppBuilder::new_().with_width(200).with_height(100)) {
    config.min_width = std::min(config.min_width, config.width);
    config.min_height = std::min(config.min_height, config.height);
    auto factory = std::make_shared<const app::WidgetFactory>(
        [root = std::move(root), log = &log](BuildContext&) { return std::make_unique<RigWidget>(root, log); });
    handler = app::handler::AppHandler::new_(std::move(config), std::move(factory), zss::StyleEngine(), false,
                                             loop.active().now());
  }

  window::ActiveEventLoop& active() { return loop.active(); }
  std::shared_ptr<window::HeadlessWindow> window(window::WindowId id = 1) const { return platform->window(id); }

  // Resumes the handler (creating the window) without running the loop.
  void start() { handler->on_resume(active()); }
  // Hands one event of the main window to the handler at once.
  void send(const window::WindowEvent& event) {
    if (auto w = window(*handler->main_window_id)) w->apply(event);
    handler->on_window_event(active(), *handler->main_window_id, event);
  }
  // Scripts an event for `run`.
  void play(std::chrono::milliseconds at, window::WindowEvent event, window::WindowId id = 1) {
    platform->play(at, id, std::move(event));
  }
  void play(std::chrono::milliseconds at, window::LumbraUserEvent event) { platform->play(at, std::move(event)); }
  // Runs the loop until the script is played out or the handler ends it.
  [[nodiscard]] bool run() { return window::run_event_loop(loop, *handler).has_value(); }
  // The log since the last take.
  std::vector<std::string> take() { return std::exchange(log, {}); }

  std::shared_ptr<window::HeadlessPlatform> platform = std::make_shared<window::HeadlessPlatform>();
  window::EventLoop loop = window::EventLoop::with_platform(platform);
  std::vector<std::string> log;
  std::unique_ptr<app::handler::AppHandler> handler;
};

}  // namespace lumbra2::testing
