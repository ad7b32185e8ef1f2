// map: the map view's tile geometry, provider URLs, tile grid, marker
// animation and the disk tile cache, one subcommand each.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include <unistd.h>

#include <cstdio>

#include "inspect.hpp"
#include "lumbra2/render/display_list/display_list.hpp"
#include "lumbra2/testing/tile_server.hpp"
#include "lumbra2/widgets/visual/map_view.hpp"
#include "lumbra2/widgets/visual/map_view/tile_loader.hpp"
#include "support/log.hpp"
#include "lumbra2/widgets/visual/map_view/marker.hpp"
#include "lumbra2/widgets/visual/map_view/provider.hpp"
#include "lumbra2/widgets/visual/map_view/tile_cache.hpp"
#include "lumbra2/widgets/visual/map_view/tile_math.hpp"
#include "draw_form.hpp"
#include "map_forms.hpp"
#include "support/debug_text.hpp"
#include "support/number_text.hpp"

namespace lumbra2_inspect {
namespace {

namespace mv = lumbra2::widgets::visual::map_view;
namespace fs = std::filesystem;
using lumbra2::gpu::TileKey;
using support::format_f32;
using support::format_f64;

// One line per subcommand. map_main picks the branch by the first word after `map`, so a new
// subcommand needs both a line here and a branch there.
constexpr std::string_view kUsage =
    "map url [--template T] [--subdomains a,b] X Y Z\n"
    "map geo to-pixel LAT LON CLAT CLON Z W H\n"
    "map geo to-geo X Y CLAT CLON Z W H\n"
    "map grid --size WxH LAT LON Z\n"
    "map marker --at S,... < MARKER\n"
    "map cache [--max-tiles N] [--max-bytes B] DIR < OPS\n"
    "map cell [--atlas KEY,...] KEY\n"
    "map draw [--size WxH] [--atlas KEY,...] [--marker M]... [--now S] LAT LON Z\n"
    "map fetch [--cache DIR] [--again] TEMPLATE KEY...\n"
    "map serve DIR";

// Carries the message for malformed input out of any depth of the helpers below. map_main catches
// this type and no other, so an error that should end as a plain failure message has to be turned
// into a Bad first.
struct Bad : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the whole text as one number or throws Bad, naming `what` and the text. std::from_chars
// takes no leading space or plus sign, and no minus sign for unsigned types, so "-1" as a column
// is refused.
template <class T>
T number_of(std::string_view text, std::string_view what) {
  T v{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end check refuses trailing characters: "12x" parses as 12 but stops one short of the end.
  // A value too large for T comes back as an error code and is refused too.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
    throw Bad("bad " + std::string(what) + " " + std::string(text));
  }
  return v;
}

// Reads into a wider type and checks the range before narrowing, so 256 is an error instead of
// wrapping to zoom 0.
std::uint8_t zoom_of(std::string_view text) {
  const auto z = number_of<unsigned>(text, "zoom");
  if (z > 255) throw Bad("bad zoom " + std::string(text));
  return static_cast<std::uint8_t>(z);
}

// Keeps empty pieces: "a,,b" gives "a", "" and "b", and an empty text gives one empty string,
// never an empty list. Callers that parse the pieces therefore reject a stray comma.
std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t next = text.find(sep, at);
    // For the last piece `next` is npos, and npos - at is still larger than what remains, so
    // substr cuts it at the end of the text.
    out.emplace_back(text.substr(at, next - at));
    if (next == std::string_view::npos) return out;
    at = next + 1;
  }
}

int url(std::span<const std::string_view> args) {
  static constexpr OptionSpec kSpecs[] = {{"--template", true}, {"--subdomains", true}};
  std::string error;
  const auto parsed = parse_args(args, kSpecs, &error);
  if (!parsed || parsed->positional().size() != 3) return usage_error("map", error);
  // The built-in provider is the base, and each option replaces one field, so a template given
  // alone still uses the built-in subdomains.
  mv::TileProvider p = mv::TileProvider::openstreetmap();
  if (const auto t = parsed->value("--template")) p.url_template = std::string(*t);
  if (const auto s = parsed->value("--subdomains")) p.subdomains = split(*s, ',');
  const auto& pos = parsed->positional();
  out(p.tile_url(number_of<std::uint32_t>(pos[0], "column"), number_of<std::uint32_t>(pos[1], "row"),
                 zoom_of(pos[2])));
  return 0;
}

// Both directions take eight words, counting the direction itself. Words 3 to 7 mean the same in
// each (centre, zoom, view size), while words 1 and 2 are a latitude and longitude for to-pixel
// but a pixel position for to-geo. Degrees are handled as double and pixels as float, and each is
// printed with the matching formatter.
int geo(std::span<const std::string_view> args) {
  if (args.size() != 8 || (args[0] != "to-pixel" && args[0] != "to-geo")) return usage_error("map");
  const double clat = number_of<double>(args[3], "latitude"), clon = number_of<double>(args[4], "longitude");
  const std::uint8_t z = zoom_of(args[5]);
  const float w = number_of<float>(args[6], "width"), h = number_of<float>(args[7], "height");
  if (args[0] == "to-pixel") {
    const auto [x, y] = mv::geo_to_pixel(number_of<double>(args[1], "latitude"), number_of<double>(args[2], "longitude"),
                                         clat, clon, z, w, h);
    out(format_f32(x) + "," + format_f32(y));
  } else {
    const auto [lat, lon] =
        mv::pixel_to_geo(number_of<float>(args[1], "x"), number_of<float>(args[2], "y"), clat, clon, z, w, h);
    out(format_f64(lat) + "," + format_f64(lon));
  }
  return 0;
}

// Splits at the first 'x': "800x600" gives 800 and 600. A second 'x' lands in the height text,
// where number_of refuses it.
std::pair<float, float> size_of(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) throw Bad("bad size " + std::string(text));
  return {number_of<float>(text.substr(0, x), "width"), number_of<float>(text.substr(x + 1), "height")};
}

int grid(std::span<const std::string_view> args) {
  static constexpr OptionSpec kSpecs[] = {{"--size", true}};
  std::string error;
  const auto parsed = parse_args(args, kSpecs, &error);
  // --size is written as an option but is required here, and the dereference on the next line
  // relies on this check.
  if (!parsed || parsed->positional().size() != 3 || !parsed->value("--size")) return usage_error("map", error);
  const auto [w, h] = size_of(*parsed->value("--size"));
  const auto& pos = parsed->positional();
  for (const mv::TileCell& c : mv::tile_grid(number_of<double>(pos[0], "latitude"),
                                             number_of<double>(pos[1], "longitude"), zoom_of(pos[2]), 0, 0, w, h)) {
    out("cell " + std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z) + " " +
        format_f32(c.left) + "," + format_f32(c.top));
  }
  return 0;
}

// The markers' times count from here, as in `map marker`.
mv::Instant marker_origin() { return mv::Instant{} + std::chrono::hours(1); }

// Turns seconds, which may be fractional or negative, into an instant on the markers' time line.
// The cast cuts off whatever is finer than the clock's tick.
mv::Instant at_seconds(std::string_view text) {
  return marker_origin() +
         std::chrono::duration_cast<mv::Instant::duration>(std::chrono::duration<double>(number_of<double>(text, "time")));
}

// Evaluates one marker at several instants. The marker's own times and the --at times share
// marker_origin, so a marker with created_at 2 is one second old at --at 3.
int marker(std::span<const std::string_view> args) {
  static constexpr OptionSpec kSpecs[] = {{"--at", true}};
  std::string error;
  const auto parsed = parse_args(args, kSpecs, &error);
  if (!parsed || !parsed->positional().empty() || !parsed->value("--at")) return usage_error("map", error);
  // With exceptions switched off the parser returns a discarded value for bad JSON. A parse
  // exception would not be a Bad and would pass map_main's handler.
  const nlohmann::json v = nlohmann::json::parse(read_stdin(), nullptr, false);
  if (v.is_discarded()) throw Bad("the marker is not JSON");
  // read_marker needs a callback that does not return, and throwing Bad meets that while keeping
  // its reason as the message.
  const mv::MapMarker m = read_marker(v, marker_origin(), [](const std::string& why) { throw Bad(why); });
  for (const std::string& s : split(*parsed->value("--at"), ',')) {
    const mv::Instant t = at_seconds(s);
    out(s + " scale=" + format_f32(m.current_scale(t)) + " opacity=" + format_f32(m.current_opacity(t)) +
        " expired=" + (m.is_expired(t) ? "true" : "false") + " animating=" + (m.is_animating(t) ? "true" : "false"));
  }
  return 0;
}

// For keys that must be valid: turns parse_tile_key's empty result into a Bad that names the text.
TileKey key_of(std::string_view text) {
  const auto key = parse_tile_key(text);
  if (!key) throw Bad("bad tile key " + std::string(text));
  return *key;
}

// Joins the keys after the head, with "-" standing for an empty list, so `order -` still shows
// that the list was looked at.
std::string keys_line(std::string_view head, const std::vector<TileKey>& keys) {
  std::string s(head);
  if (keys.empty()) return s + " -";
  for (const TileKey& k : keys) s += " " + tile_key_form(k);
  return s;
}

// The tile files under DIR by provider, zoom, column and row.
std::vector<TileKey> files_in(const fs::path& dir) {
  std::vector<TileKey> keys;
  // With an error code the iterator's constructor does not throw for a directory it can't open. It
  // yields an end iterator instead, and the result is an empty list.
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
    const fs::path rel = e.path().lexically_relative(dir);
    std::vector<std::string> parts;
    for (const auto& p : rel) parts.push_back(p.string());
    // A tile file sits exactly three parts deep, as provider/zoom/column_row.png. Other entries,
    // such as the directories themselves or index.bin at the top, are passed over.
    if (parts.size() != 3 || !e.is_regular_file() || !parts[2].ends_with(".png")) continue;
    // Rebuilds the text form of a key from the path: "0/4/5_3.png" gives "5_3", then "5/3", and
    // finally "5/3/4@0".
    std::string xy = parts[2].substr(0, parts[2].size() - 4);
    std::replace(xy.begin(), xy.end(), '_', '/');
    // A name that does not parse as a key is skipped without an error.
    if (auto k = parse_tile_key(xy + "/" + parts[1] + "@" + parts[0])) keys.push_back(*k);
  }
  // Directory iteration has no fixed order, so sorting is what makes the printed line repeatable.
  std::sort(keys.begin(), keys.end(), [](const TileKey& a, const TileKey& b) {
    return std::tie(a.provider_id, a.z, a.x, a.y) < std::tie(b.provider_id, b.z, b.x, b.y);
  });
  return keys;
}

// Runs a script of operations from stdin against one disk cache, then prints the cache's own order
// and total beside the files found on disk. Operations run as they are read, so those before a bad
// line have already taken effect when Bad is thrown.
int cache(std::span<const std::string_view> args) {
  static constexpr OptionSpec kSpecs[] = {{"--max-tiles", true}, {"--max-bytes", true}};
  std::string error;
  const auto parsed = parse_args(args, kSpecs, &error);
  if (!parsed || parsed->positional().size() != 1) return usage_error("map", error);
  const fs::path dir(std::string(parsed->positional()[0]));
  // The limits are fields set after construction, not stored by this tool anywhere else, so
  // opening goes through this lambda to give a reopened cache the same limits as the first.
  const auto open = [&] {
    auto c = std::make_unique<mv::TileCache>(dir);
    if (const auto n = parsed->value("--max-tiles")) c->max_tiles = number_of<std::uint64_t>(*n, "tile limit");
    if (const auto b = parsed->value("--max-bytes")) c->max_bytes = number_of<std::uint64_t>(*b, "byte limit");
    return c;
  };
  auto c = open();
  std::istringstream ops(read_stdin());
  std::string line;
  while (std::getline(ops, line)) {
    std::istringstream words(line);
    std::string op;
    // Extraction fails on a blank line, so blank lines and those whose first word starts with '#'
    // are skipped.
    if (!(words >> op) || op.starts_with("#")) continue;
    if (op == "put") {
      std::string key, file;
      if (!(words >> key >> file)) throw Bad("put KEY FILE");
      const std::optional<std::string> bytes = read_file(file);
      if (!bytes) throw Bad("cannot read " + file);
      c->put(key_of(key), {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    } else if (op == "get") {
      std::string key;
      if (!(words >> key)) throw Bad("get KEY");
      // The size is fixed text: only whether get returned something is tested.
      out(c->get(key_of(key)) ? "hit 256x256" : "miss");
    } else if (op == "index") {
      // Tells a missing index file from one that lists no keys, which prints as `index -`.
      if (!fs::exists(dir / "index.bin")) {
        out("index absent");
      } else {
        // Loaded from the directory, not asked of `c`, so the line shows what has been written to
        // disk rather than what the open cache holds in memory.
        out(keys_line("index", mv::TileCache::load_index_from_disk(dir)));
      }
    } else if (op == "flush") {
      c->flush();
    } else if (op == "reopen") {
      // The old cache is destroyed before the new one is built. Assigning open() directly would
      // construct the second while the first still existed on the same directory.
      c.reset();
      c = open();
    } else {
      throw Bad("unknown cache operation " + op);
    }
  }
  out(keys_line("order", c->order()));
  out("total " + std::to_string(c->total()));
  out(keys_line("files", files_in(dir)));
  return 0;
}

std::string uv_form(const lumbra2::core::Rect& r) {
  return format_f32(r.x) + "," + format_f32(r.y) + "," + format_f32(r.width) + "," + format_f32(r.height);
}

// Shows how one tile cell would be drawn given a chosen set of held tiles: from its own atlas
// slot, from part of an ancestor's tile, or as a placeholder.
int cell(std::span<const std::string_view> args) {
  static constexpr OptionSpec kSpecs[] = {{"--atlas", true}};
  std::string error;
  const auto parsed = parse_args(args, kSpecs, &error);
  if (!parsed || parsed->positional().size() != 1) return usage_error("map", error);
  const TileKey key = key_of(parsed->positional()[0]);
  lumbra2::gpu::TileAtlas atlas;  // its slots filled with the keys in order
  if (const auto held = parsed->value("--atlas")) {
    // The grey value does not matter, since the output holds only keys and uv rectangles.
    const std::vector<std::uint8_t> pixels(lumbra2::gpu::kTileBytes, 128);
    for (const std::string& k : split(*held, ',')) (void)atlas.insert_tile(key_of(k), pixels);
  }
  // Only looked up: a cell that is not held asks no loader here.
  mv::TileLoader loader;
  lumbra2::render::display_list::DisplayList list;
  const auto d = lumbra2::widgets::visual::resolve_tile_cell(list, atlas, loader, mv::TileProvider::openstreetmap(),
                                                             key, {0, 0, 256, 256}, false);
  using Kind = lumbra2::widgets::visual::TileCellDraw::Kind;
  if (d.kind == Kind::Placeholder) {
    out("placeholder");
  } else if (d.kind == Kind::Ancestor) {
    // The ancestor's key is printed because it differs from the one asked for; the uv is the
    // rectangle returned with it.
    out("ancestor " + tile_key_form(d.key) + " uv=" + uv_form(d.uv));
  } else {
    out("atlas uv=" + uv_form(d.uv));
  }
  return 0;
}

// While it lives, stdout goes nowhere: the log's console lines are not the
// subcommand's output (they are taken from the log's capture instead).
class QuietStdout {
 public:
  // Flushes first, because text already buffered would otherwise be written after descriptor 1
  // points at /dev/null and be lost. The redirection covers the whole process, so output from
  // other threads is dropped too.
  QuietStdout() {
    std::fflush(stdout);
    saved_ = ::dup(1);
    if (FILE* null = std::fopen("/dev/null", "w")) {
      ::dup2(::fileno(null), 1);
      // Closes only the stream's own descriptor. Descriptor 1 is a separate duplicate and stays
      // open on /dev/null.
      std::fclose(null);
    }
  }
  ~QuietStdout() {
    // Pushes out what was buffered during the quiet time while descriptor 1 still goes to
    // /dev/null. Restoring first would let that text appear on the real stdout.
    std::fflush(stdout);
    if (saved_ >= 0) {
      ::dup2(saved_, 1);
      ::close(saved_);
    }
  }
  // A copy would restore and close the same saved descriptor a second time.
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  // Holds the duplicate of the real stdout; a negative value means there is nothing to restore.
  int saved_ = -1;
};

// Polls until the loader has nothing pending and returns false after 60 seconds. The steady clock
// keeps the limit independent of changes to the system time.
bool settle(const mv::TileLoader& loader) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (loader.has_pending()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// One frame of a map view of WxH: the built-in provider's look, its
// downloads sent to a closed loopback port so nothing leaves the machine.
int draw(std::span<const std::string_view> args) {
  static constexpr OptionSpec kSpecs[] = {{"--size", true}, {"--atlas", true}, {"--marker", true}, {"--now", true}};
  std::string error;
  const auto parsed = parse_args(args, kSpecs, &error);
  if (!parsed || parsed->positional().size() != 3) return usage_error("map", error);
  const auto [w, h] = size_of(parsed->value("--size").value_or("800x600"));
  const double lat = number_of<double>(parsed->positional()[0], "latitude");
  const double lon = number_of<double>(parsed->positional()[1], "longitude");
  const std::uint8_t zoom = zoom_of(parsed->positional()[2]);
  std::vector<mv::MapMarker> markers;
  for (const std::string_view text : parsed->values("--marker")) {
    const nlohmann::json v = nlohmann::json::parse(text, nullptr, false);
    if (v.is_discarded()) throw Bad("the marker is not JSON: " + std::string(text));
    markers.push_back(read_marker(v, marker_origin(), [](const std::string& why) { throw Bad(why); }));
  }
  // Without --now the frame is taken at the markers' origin, the instant that a created_at of 0
  // also means.
  const mv::Instant now = at_seconds(parsed->value("--now").value_or("0"));
  mv::TileProvider provider = mv::TileProvider::openstreetmap();
  provider.url_template = "http://127.0.0.1:1/{z}/{x}/{y}.png";
  auto shared = std::make_shared<lumbra2::gpu::SharedTileAtlas>();
  if (const auto held = parsed->value("--atlas")) {
    // The pixels only fill slots; what the frame shows of them is which keys the atlas holds.
    const std::vector<std::uint8_t> pixels(lumbra2::gpu::kTileBytes, 128);
    std::lock_guard lock(shared->mutex);
    for (const std::string& k : split(*held, ',')) (void)shared->atlas.insert_tile(key_of(k), pixels);
  }
  const auto view = lumbra2::widgets::visual::MapView(lat, lon).zoom(zoom).provider(provider).markers(std::move(markers));
  std::unique_ptr<lumbra2::widget::Element> made = view.create_element();
  auto& e = static_cast<lumbra2::widgets::visual::MapViewElement&>(*made);
  // Pins the element's time before anything is built, so marker scale and opacity depend on --now
  // and not on when the tool runs.
  e.clock = [now] { return now; };
  e.set_atlas(shared);
  (void)e.layout(lumbra2::layout::Constraints{.min_width = w, .max_width = w, .min_height = h, .max_height = h});
  lumbra2::render::display_list::DisplayList list;
  {
    // The failed downloads' warnings are not the frame.
    const support::log::Installed was = support::log::installed();
    // The filter in force was saved just above and goes back at the end of the block.
    support::log::install(support::log::Filter(support::log::Level::Off), false);
    QuietStdout quiet;
    // Settling straight after this keeps the log output of tile requests inside the quiet block.
    e.build_display_list(list, e.bounds());
    (void)settle(*e.loader());
    support::log::install(was.filter, was.colour);
  }
  // Has to come after the block closes, since until QuietStdout is destroyed anything printed
  // would go to /dev/null.
  print_display_list(list);
  return 0;
}

// Downloads the keys through a real loader in up to three passes: one to start each download, one
// to read the final states after settling, and with --again one more to show what a repeated
// request does. Results are gathered in vectors while stdout is quiet and printed afterwards.
int fetch(std::span<const std::string_view> args) {
  static constexpr OptionSpec kSpecs[] = {{"--cache", true}, {"--again", false}};
  std::string error;
  const auto parsed = parse_args(args, kSpecs, &error);
  if (!parsed || parsed->positional().size() < 2) return usage_error("map", error);
  mv::TileProvider p{"fetch", std::string(parsed->positional()[0]), {"a"}, "", 0, 19};
  std::vector<TileKey> keys;
  for (std::size_t i = 1; i < parsed->positional().size(); ++i) keys.push_back(key_of(parsed->positional()[i]));
  std::shared_ptr<mv::TileCache> cache;
  if (const auto dir = parsed->value("--cache")) cache = std::make_shared<mv::TileCache>(std::string(*dir));
  mv::TileLoader loader(cache);
  std::vector<std::string> lines;
  std::vector<std::string> states, again;
  std::size_t downloads = 0;
  {
    const support::log::Installed was = support::log::installed();
    support::log::install(support::log::Filter(support::log::Level::Warn), false);
    support::log::set_capture(&lines);
    QuietStdout quiet;
    // Sets the provider id from the key on each call, so keys of different providers can share the
    // one template.
    const auto url_of = [&](const TileKey& k) {
      p.id = k.provider_id;
      return p.tile_url(k.x, k.y, k.z);
    };
    // One at a time past the limit of 8: every key gets its download.
    for (const TileKey& k : keys) {
      // Pending without an entry means the loader has not taken the key on, so the request is
      // repeated after a short sleep. Pending with an entry means it has, and the loop moves to
      // the next key.
      while (loader.request_tile(k, [&] { return url_of(k); }).state == mv::TileEntry::State::Pending &&
             !loader.has_entry(k)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    const bool settled = settle(loader);
    for (const TileKey& k : keys) {
      // Every key was requested above, so after settling this reads the outcome.
      const mv::TileEntry e = loader.request_tile(k, [&] { return url_of(k); });
      states.push_back(e.state == mv::TileEntry::State::Ready ? "ready 256x256" : std::string(mv::to_string(e.state)));
    }
    if (parsed->has("--again")) {
      for (const TileKey& k : keys) again.emplace_back(mv::to_string(loader.request_tile(k, [&] { return url_of(k); }).state));
      // Read after the repeated requests, so a download they started shows up in the count.
      downloads = loader.downloads();
    }
    (void)settle(loader);
    // The log holds a pointer to the local `lines`, so it must be detached before this function
    // returns. Settling beforehand lets late warnings still be captured.
    support::log::set_capture(nullptr);
    support::log::install(was.filter, was.colour);
    // Checked only after the capture and filter are put back, so this early return leaves neither
    // changed.
    if (!settled) return fail("a download did not end");
  }
  for (std::size_t i = 0; i < keys.size(); ++i) out(tile_key_form(keys[i]) + " " + states[i]);
  // The warnings in key order.
  for (const TileKey& k : keys) {
    // The colon closes the key's text, so a key that is merely the beginning of a longer one does
    // not match that one's lines.
    const std::string debug = lumbra2::gpu::to_string(k) + ":";
    for (const std::string& l : lines) {
      if (l.find(debug) != std::string::npos) out("log " + l);
    }
  }
  if (parsed->has("--again")) {
    for (std::size_t i = 0; i < keys.size(); ++i) out("again " + tile_key_form(keys[i]) + " " + again[i]);
    out("downloads " + std::to_string(downloads));
  }
  if (cache) {
    // The folder is copied out while `cache` is still set. The loader was built with the same
    // shared pointer, so it is replaced as well before the files are listed.
    const fs::path dir = cache->folder();
    cache.reset();
    loader = mv::TileLoader();
    out(keys_line("files", files_in(dir)));
  }
  return 0;
}

// A loopback tile server on DIR's files until stdin closes, a line per
// answered request.
int serve(std::span<const std::string_view> args) {
  if (args.size() != 1) return usage_error("map");
  lumbra2_testing::TileServer server{fs::path(std::string(args[0]))};
  // Port 0 is how the server reports that it is not listening.
  if (server.port() == 0) return fail("cannot listen on 127.0.0.1");
  std::mutex writing;
  // Registered before the address is printed, so a client that waits for that line has its first
  // request reported. The lock keeps lines from different requests, and the listening line, from
  // mixing.
  server.on_answered([&writing](const lumbra2_testing::TileRequest& r) {
    std::lock_guard lock(writing);
    out("GET " + r.path + " " + std::to_string(r.status) + " " +
        support::debug_quote(r.header("User-Agent").value_or("")));
    // Stdout is normally block buffered when it is a pipe, so without the flush a program reading
    // these lines would wait for them.
    std::fflush(stdout);
  });
  {
    std::lock_guard lock(writing);
    out("listening " + server.url());
    std::fflush(stdout);
  }
  (void)read_stdin();
  // Stopped explicitly because `writing` is declared after `server` and so is destroyed before it,
  // while the callback still refers to it.
  server.stop();
  return 0;
}

// Dispatches on the first word and hands the rest on without it. A Bad from any subcommand becomes
// a failure message here, and an unknown word falls through to the usage error.
int map_main(std::span<const std::string_view> args) {
  if (args.empty()) return usage_error("map");
  const std::string_view sub = args[0];
  const auto rest = args.subspan(1);
  try {
    if (sub == "url") return url(rest);
    if (sub == "geo") return geo(rest);
    if (sub == "grid") return grid(rest);
    if (sub == "marker") return marker(rest);
    if (sub == "cache") return cache(rest);
    if (sub == "cell") return cell(rest);
    if (sub == "draw") return draw(rest);
    if (sub == "fetch") return fetch(rest);
    if (sub == "serve") return serve(rest);
  } catch (const Bad& e) {
    return fail(e.what());
  }
  return usage_error("map");
}

// Constructed during static initialisation, which ties the name, usage text and entry point
// together. Nothing else here refers to it by name.
const GroupRegistration kMap("map", kUsage, map_main);

}  // namespace
}  // namespace lumbra2_inspect
