// The widget form's MapView, with its markers and providers.
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lumbra2/widgets/visual/map_view.hpp"
#include "map_forms.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using lumbra2::widgets::visual::MapView;
using lumbra2::widgets::visual::map_view::Instant;
using lumbra2::widgets::visual::map_view::MapMarker;
using lumbra2::widgets::visual::map_view::TileCache;
using lumbra2::widgets::visual::map_view::TileProvider;

// Builds a MapView from JSON arguments and applies method calls to it, each handler taking the
// builder by value and handing it on by move. Coordinates and whole numbers pass through f64_at
// and whole, which turn bad input away before the builder sees it. Markers are read against
// origin(), an instant taken on its first call and then kept in the session, so markers read later
// share the same zero. That instant and the map's clock come from the same source: the session's
// clock if one is set, otherwise steady_clock.
Instant origin() {
  Session& s = session();
  if (!s.origin) s.origin = s.clock ? s.clock() : std::chrono::steady_clock::now();
  return *s.origin;
}

double f64_at(const Args& a, std::size_t i) {
  if (!a.at(i).is_number()) a.fail("expected a number");
  return a.at(i).get<double>();
}

std::uint32_t whole(const Args& a, std::size_t i) {
  const double v = f64_at(a, i);
  if (!(v >= 0 && v <= 4294967295.0) || v != static_cast<double>(static_cast<std::uint64_t>(v))) {
    a.fail("expected a whole number");
  }
  return static_cast<std::uint32_t>(v);
}

// "openstreetmap" or {"name", "url_template", "subdomains", "attribution",
// "id", "max_zoom"}, every field given.
TileProvider provider_of(const Args& a) {
  a.count(1);
  const json& v = a.at(0);
  if (v.is_string()) {
    if (v.get<std::string>() != "openstreetmap") a.fail("unknown provider " + v.get<std::string>());
    return TileProvider::openstreetmap();
  }
  static const char* const kFields[] = {"name", "url_template", "subdomains", "attribution", "id", "max_zoom"};
  // Six entries that include all six names leave no room for an unknown one. The loop must finish
  // before the reads below, since indexing a const json object with a missing key is undefined.
  if (!v.is_object() || v.size() != std::size(kFields)) a.fail("a provider needs its six fields");
  for (const char* f : kFields) {
    if (!v.contains(f)) a.fail(std::string("provider: missing ") + f);
  }
  TileProvider p;
  try {
    p.name = v["name"].get<std::string>();
    p.url_template = v["url_template"].get<std::string>();
    p.subdomains = v["subdomains"].get<std::vector<std::string>>();
    p.attribution = v["attribution"].get<std::string>();
    const auto id = v["id"].get<int>(), max_zoom = v["max_zoom"].get<int>();
    // Checked while still int: narrowed first, 256 would wrap to 0 and pass.
    if (id < 0 || id > 255 || max_zoom < 0 || max_zoom > 255) a.fail("provider: id and max_zoom are 0..255");
    p.id = static_cast<std::uint8_t>(id);
    p.max_zoom = static_cast<std::uint8_t>(max_zoom);
  } catch (const json::exception&) {
    a.fail("provider: a field of the wrong kind");
  }
  return p;
}

MapView made(const Args& a) {
  a.count(2);
  MapView v(f64_at(a, 0), f64_at(a, 1));
  // The session is looked up on each tick rather than captured, so a clock set there after this
  // map is built still takes effect.
  v.props.clock = [] { return session().clock ? session().clock() : std::chrono::steady_clock::now(); };
  return v;
}

const Registration<MapView> kMapView =
    Registration<MapView>("MapView", made)
        .method("zoom",
                [](MapView w, const Args& a) {
                  a.count(1);
                  return std::move(w).zoom(whole(a, 0));
                })
        .method("animate_to",
                [](MapView w, const Args& a) {
                  a.count(3);
                  return std::move(w).animate_to(f64_at(a, 0), f64_at(a, 1), whole(a, 2));
                })
        .method("marker",
                [](MapView w, const Args& a) {
                  a.count(1);
                  // The failure callback holds the arguments by reference, so it is good only for
                  // the length of this call.
                  return std::move(w).marker(read_marker(a.at(0), origin(), [&a](const std::string& why) { a.fail(why); }));
                })
        .method("markers",
                [](MapView w, const Args& a) {
                  a.count(1);
                  if (!a.at(0).is_array()) a.fail("expected a list of markers");
                  std::vector<MapMarker> list;
                  // Order is kept, and an empty list gives an empty vector.
                  for (const json& m : a.at(0)) list.push_back(read_marker(m, origin(), [&a](const std::string& why) { a.fail(why); }));
                  return std::move(w).markers(std::move(list));
                })
        .method("width",
                [](MapView w, const Args& a) {
                  a.count(1);
                  return std::move(w).width(a.number(0));
                })
        .method("height",
                [](MapView w, const Args& a) {
                  a.count(1);
                  return std::move(w).height(a.number(0));
                })
        .method("provider", [](MapView w, const Args& a) { return std::move(w).provider(provider_of(a)); })
        .method("tile_cache",
                [](MapView w, const Args& a) {
                  a.count(1);
                  // A new TileCache is made per call, so two maps given the same text still hold
                  // separate cache objects.
                  return std::move(w).tile_cache_arc(std::make_shared<TileCache>(a.text(0)));
                })
        .method("easing",
                [](MapView w, const Args& a) {
                  return std::move(w).easing(lumbra2::zss::animation::Easing::of(easing_of(a)));
                })
        .method("duration_ms", [](MapView w, const Args& a) {
          a.count(1);
          return std::move(w).duration_ms(whole(a, 0));
        });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
