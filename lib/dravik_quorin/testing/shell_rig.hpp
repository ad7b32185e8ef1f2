/*
 * Builds the app and auth contexts, mounts one widget under them and lets a test draw it, search
 * its element tree and click in it. A test calls open() first, since log_in() writes to the auth
 * context made there, and then mount(), since the drawing, searching and clicking helpers go
 * through the rig. frame() returns the tree as text, while all() and with_class() give element ids
 * that element(), bounds() and click() accept.
 */
#pragma once
// The two contexts over a private settings folder and one mounted shell
// part, for the header, sidebar and theme menu tests.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dravik_quorin/auth/auth_ctx.hpp"
#include "dravik_quorin/config/token_store.hpp"
#include "dravik_quorin/context/app_ctx.hpp"
#include "dravik_quorin/testing/config_home.hpp"
#include "dravik_quorin/testing/element_outline.hpp"
#include "lumbra2/context_provider/context_provider.hpp"
#include "lumbra2/testing/reactive.hpp"
#include "lumbra2/testing/widget_fixtures.hpp"

namespace dravik_quorin::testing {

class ShellTest : public lumbra2::testing::ReactiveTest {
 protected:
  // Both contexts from the settings, edited first by `edit`.
  void open(const std::function<void(config::Settings&)>& edit = {}) {
    config::Settings s = config::Settings::load(store_);
    if (edit) edit(s);
    // emplace replaces what an earlier open() made, so a second call starts from freshly loaded
    // settings and provides the new contexts.
    app_.emplace(context::AppCtx::make(s, lumbra2::signal::use_signal<std::string>(""), home_.root() / "tiles"));
    auth_.emplace(auth::AuthCtx::make(s));
    lumbra2::context_provider::provide_context(*app_);
    lumbra2::context_provider::provide_context(*auth_);
  }
  // Sets the session signal directly, with the fixed token "t" and no request to a server.
  void log_in(std::vector<quorin_common::models::Permission> permissions = {}, std::string username = "admin") {
    quorin_common::protocol::auth::UserInfo user;
    user.username = std::move(username);
    user.permissions = std::move(permissions);
    auth_->session.set(auth::revalidated_session("t", user));
  }
  template <class W>
  void mount(W widget) {
    // The rig is built on *widget_, so the old rig has to go before its widget is replaced.
    rig_.reset();
    widget_ = std::make_unique<W>(std::move(widget));
    rig_.emplace(*widget_);
  }
  std::string frame(float width = 1280, float height = 800) {
    rig_->frame(width, height);
    std::string out;
    outline(rig_->tree, rig_->root, 0, out);
    return out;
  }
  std::vector<lumbra2::core::ElementId> all(std::string_view type) const {
    std::vector<lumbra2::core::ElementId> ids;
    find_all(rig_->tree, rig_->root, type, ids);
    return ids;
  }
  // The elements of `type` whose classes include `cls`, in outline order.
  std::vector<lumbra2::core::ElementId> with_class(std::string_view type, std::string_view cls) const {
    std::vector<lumbra2::core::ElementId> ids;
    for (lumbra2::core::ElementId id : all(type)) {
      // There is no break after a match, so an element that lists `cls` twice is returned twice.
      for (const std::string& c : rig_->tree.get(id)->get_classes())
        if (c == cls) ids.push_back(id);
    }
    return ids;
  }
  template <class E>
  E& element(lumbra2::core::ElementId id) {
    return rig_->element<E>(id);
  }
  lumbra2::core::Rect bounds(lumbra2::core::ElementId id) const { return rig_->tree.get(id)->bounds(); }
  // A press and release at the element's centre.
  void click(lumbra2::core::ElementId id) {
    // Read once before the press, so that the release lands on the same point even if the press
    // moves the element.
    const lumbra2::core::Rect b = bounds(id);
    rig_->press(b.x + b.width / 2, b.y + b.height / 2);
    rig_->release(b.x + b.width / 2, b.y + b.height / 2);
  }
  // The settings file as written last.
  std::string file() const { return home_.read().value_or(""); }

  // Members are destroyed in reverse order: the rig goes before the widget it is built on, and the
  // settings folder outlives the contexts.
  ConfigHome home_;
  std::shared_ptr<config::MemoryTokenStore> store_ = std::make_shared<config::MemoryTokenStore>();
  std::optional<context::AppCtx> app_;
  std::optional<auth::AuthCtx> auth_;
  std::unique_ptr<lumbra2::widget::Widget> widget_;
  std::optional<lumbra2::testing::WidgetRig> rig_;
};

}  // namespace dravik_quorin::testing
