// render: a draw script drawn by the renderer, headless on the GPU or on the
// trace backend; pool: the texture pool's acquire and idle rules.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "draw_script.hpp"
#include "inspect.hpp"
#include "lumbra2/gpu/api/gl/gl.hpp"
#include "lumbra2/gpu/api/trace/trace.hpp"
#include "lumbra2/gpu/renderer.hpp"
#include "support/log.hpp"

namespace lumbra2_inspect {
namespace {

using namespace lumbra2;

constexpr std::string_view kRenderUsage = "render [--trace] [--probe X,Y]... [-o OUT.png] [SCRIPT|-]";
constexpr std::string_view kPoolUsage = "pool N [--idle M]";

// The true marks --probe as taking a value. -o is absent because render_main removes it before
// parse_args runs.
constexpr OptionSpec kRenderOptions[] = {{"--trace"}, {"--probe", true}};

// Accepts digits only and the full text: "7a", "" and 4294967296, one past the range, all give
// nullopt.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

struct Probe {
  std::uint32_t x, y;
};

// Splits at the first comma, so "3,4,5" fails because "4,5" is not a number, and "3," fails on its
// empty second half.
std::optional<Probe> parse_probe(std::string_view text) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto x = parse_u32(text.substr(0, comma));
  auto y = parse_u32(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return Probe{*x, *y};
}

// Rounds to the nearest pixel and never goes below 1: 100.5 at scale 1.5 is 150.75 and gives 151,
// while 0.2 at scale 1 rounds to 0 and gives 1.
std::uint32_t device_size(float logical, float scale) {
  const float v = std::round(logical * scale);
  return v < 1 ? 1u : static_cast<std::uint32_t>(v);
}

int render_main(std::span<const std::string_view> all_args) {
  // "-o FILE" is the one short option; the shared splitter knows only long
  // ones, so it is taken out first.
  std::vector<std::string_view> args;
  std::optional<std::string_view> output;
  for (std::size_t i = 0; i < all_args.size(); ++i) {
    if (all_args[i] == "--") {
      // The "--" is copied along with what follows it, so parse_args still sees it and a later
      // "-o" is not taken as the option here.
      args.insert(args.end(), all_args.begin() + static_cast<std::ptrdiff_t>(i), all_args.end());
      break;
    }
    if (all_args[i] == "-o") {
      if (i + 1 >= all_args.size()) return usage_error("render", "option -o needs a value");
      // The increment steps over the file name, which would otherwise become a positional
      // argument. A repeated -o replaces the earlier one.
      output = all_args[++i];
      continue;
    }
    args.push_back(all_args[i]);
  }
  std::string error;
  auto parsed = parse_args(args, kRenderOptions, &error);
  if (!parsed) return usage_error("render", error);
  const auto& pos = parsed->positional();
  if (pos.size() > 1) return usage_error("render");
  std::vector<Probe> probes;
  for (auto p : parsed->values("--probe")) {
    auto probe = parse_probe(p);
    if (!probe) return usage_error("render", "--probe wants X,Y, got \"" + std::string(p) + "\"");
    probes.push_back(*probe);
  }
  const auto text = load_draw_script_text(pos);
  if (!text) return 1;
  // The first reading supplies the size needed to build the context and the renderer. A script
  // with images is read a second time once the renderer exists.
  auto script = read_draw_script_or_report(*text);
  if (!script) return 1;

  const std::uint32_t w = device_size(script->width, script->scale);
  const std::uint32_t h = device_size(script->height, script->scale);
  const bool trace = parsed->has("--trace");
  // Created for the GPU path too, where it is handed to nobody, so that the clear before rendering
  // needs no test.
  auto log = std::make_shared<gpu::api::trace::TraceLog>();
  std::shared_ptr<gpu::api::Instance> instance;
  if (trace) {
    instance = gpu::api::trace::create_instance(log);
  } else {
    auto gl = gpu::api::gl::shared_headless_instance();
    if (!gl) {
      std::fputs(("render: no headless GPU: " + gl.error() + "\n").c_str(), stderr);
      return 1;
    }
    instance = std::move(*gl);
  }
  auto context = gpu::create_headless(instance, w, h);
  if (!context) {
    std::fputs(("render: no headless GPU: " + std::string(context.error().to_string()) + "\n").c_str(), stderr);
    return 1;
  }
  // The logical size is truncated where the device size is rounded: a width of 100.7 at scale 1
  // gives lw 100 but w 101. Both have a minimum of 1.
  const auto lw = std::max(1u, static_cast<std::uint32_t>(script->width));
  const auto lh = std::max(1u, static_cast<std::uint32_t>(script->height));
  gpu::Renderer renderer(*context, context->config.format, w, h, lw, lh, {});
  if (script->uses_images) {
    // Read again into the renderer's store and tile atlas, so the handles
    // and slots drawn are its own.
    renderer.ensure_tile_atlas(*context);
    const ScriptImages images{renderer.image_store(), renderer.tile_atlas()};
    script = read_draw_script_or_report(*text, &images);
    if (!script) return 1;
  }
  // Drops what was traced while the context, renderer and atlas were set up, so the printed trace
  // starts with the render call.
  log->lines.clear();

  // A script that sets no clear color is drawn on opaque black.
  const core::Color clear = script->clear.value_or(core::Color{0, 0, 0, 1});
  const auto counts = renderer.render(*context, *context->surface, script->list, {clear.r, clear.g, clear.b, clear.a});
  if (trace) {
    for (const auto& line : log->lines) out(line);
  }
  out("rendered " + std::to_string(w) + "x" + std::to_string(h) + " draws=" + std::to_string(counts.draws) +
      " indices=" + std::to_string(counts.indices));

  auto frame = context->surface->get_current_texture();
  if (!frame) return fail("no surface texture");
  const auto pixels = context->device->read_texture(*frame->texture);
  for (const auto& p : probes) {
    // A probe beyond the frame gets its own output line instead of an index past the pixels, and
    // the run goes on with the next probe.
    if (p.x >= w || p.y >= h) {
      out("pixel " + std::to_string(p.x) + " " + std::to_string(p.y) + " outside");
      continue;
    }
    // Four bytes per pixel in rows of w pixels: with w 64, probe 3,2 starts at (2 * 64 + 3) * 4 =
    // 524. Widening y first keeps the product from wrapping in 32 bits.
    const std::size_t i = (std::size_t{p.y} * w + p.x) * 4;
    out("pixel " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(pixels[i]) + " " +
        std::to_string(pixels[i + 1]) + " " + std::to_string(pixels[i + 2]) + " " + std::to_string(pixels[i + 3]));
  }
  // The file comes last, so the trace, the counts and the pixel lines are already out if writing
  // fails.
  if (output) {
    const std::string file(*output);
    if (!write_png(file, w, h, pixels)) {
      return fail("cannot write " + file);
    }
  }
  return 0;
}

int pool_main(std::span<const std::string_view> args) {
  std::optional<std::uint32_t> count;
  std::uint32_t idle = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--idle") {
      if (i + 1 >= args.size()) return usage_error("pool", "--idle wants a number");
      auto m = parse_u32(args[++i]);
      if (!m) return usage_error("pool", "--idle wants a number");
      idle = *m;
    } else if (!count) {
      // The first argument other than --idle is N, and a second one ends in the usage error below.
      count = parse_u32(args[i]);
      if (!count) return usage_error("pool", "N must be a number");
    } else {
      return usage_error("pool");
    }
  }
  if (!count) return usage_error("pool");

  auto log = std::make_shared<gpu::api::trace::TraceLog>();
  auto context = *gpu::create_headless(gpu::api::trace::create_instance(log), 64, 64);
  gpu::TexturePool pool(*context.device, context.config.format, 64, 64);
  // The logger writes to stdout: keep it off while the pool logs, and print
  // the captured lines in their place.
  std::vector<std::string> lines, logged;
  // Text still buffered from before must reach the real stdout now, or it would be flushed into
  // /dev/null after the switch.
  std::fflush(stdout);
  // This duplicate is the only way back to the real stdout once descriptor 1 has been replaced.
  const int saved = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  support::log::set_capture(&logged);
  std::vector<gpu::PoolHandle> handles;
  for (std::uint32_t i = 0; i < *count; ++i) {
    handles.push_back(pool.acquire(*context.device));
    // Lines logged by an acquire come before its own "acquire" line, and clearing the capture
    // keeps them from being repeated in the next round.
    for (const auto& line : logged) lines.push_back("log " + line);
    logged.clear();
    lines.push_back("acquire " + std::to_string(handles.back().index));
  }
  // Handles are held until all N are acquired, so no acquire in the loop above could reuse one
  // that had been given back.
  for (auto h : handles) pool.release(h);
  pool.end_frame();
  // These come on top of the end_frame above: --idle 3 makes four calls in all, and no --idle
  // makes one.
  for (std::uint32_t i = 0; i < idle; ++i) pool.end_frame();
  support::log::set_capture(nullptr);
  // The second flush has to run while descriptor 1 is still /dev/null, otherwise leftovers of the
  // muted phase would appear on the restored stdout.
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  for (const auto& line : lines) out(line);
  out("entries " + std::to_string(pool.entries().size()));
  return 0;
}

const GroupRegistration kRender("render", kRenderUsage, render_main);
const GroupRegistration kPool("pool", kPoolUsage, pool_main);

}  // namespace
}  // namespace lumbra2_inspect
