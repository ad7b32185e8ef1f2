// effects plan: a draw script batched and its effect layers planned on the
// trace device, one line per step, then the pool and the log lines.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "draw_script.hpp"
#include "inspect.hpp"
#include "lumbra2/gpu/api/trace/trace.hpp"
#include "lumbra2/gpu/context.hpp"
#include "lumbra2/gpu/effect_plan.hpp"
#include "lumbra2/render/batcher/batcher.hpp"
#include "lumbra2/testing/fake_glyph_shaper.hpp"
#include "support/log.hpp"

namespace lumbra2_inspect {
namespace {

using namespace lumbra2;

constexpr std::string_view kUsage = "effects plan [SCRIPT|-]";

std::uint32_t device_size(float logical, float scale) {
  const float v = std::round(logical * scale);
  return v < 1 ? 1u : static_cast<std::uint32_t>(v);
}

int plan_main(std::span<const std::string_view> args) {
  std::string error;
  auto parsed = parse_args(args, {}, &error);
  if (!parsed) return usage_error("effects", error);
  const auto& pos = parsed->positional();
  if (pos.size() > 1) return usage_error("effects");
  auto script = load_draw_script(pos);
  if (!script) return 1;

  // Glyphs from the fixed-width stand-in, as displaylist batches them.
  lumbra2::testing::FakeGlyphShaper shaper;
  render::batcher::Batcher batcher;
  batcher.scale_factor = script->scale;
  const auto ops = batcher.process(script->list, shaper);

  const std::uint32_t w = device_size(script->width, script->scale);
  const std::uint32_t h = device_size(script->height, script->scale);
  auto log = std::make_shared<gpu::api::trace::TraceLog>();
  auto context = gpu::create_headless(gpu::api::trace::create_instance(log), w, h);
  if (!context) return fail(std::string(context.error().to_string()));
  gpu::TexturePool pool(*context->device, context->config.format, w, h);
  const core::Color clear = script->clear.value_or(core::Color{0, 0, 0, 1});

  // The logger writes to stdout: keep it off while planning and print the
  // captured lines after the plan.
  std::vector<std::string> logged;
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  support::log::set_capture(&logged);
  const gpu::EffectPlan plan = gpu::plan_effects(ops, {clear.r, clear.g, clear.b, clear.a}, 0, pool, *context->device);
  support::log::set_capture(nullptr);
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);

  for (std::size_t i = 0; i < plan.steps.size(); ++i) out("step " + std::to_string(i) + " " + to_string(plan.steps[i]));
  out("pool entries=" + std::to_string(pool.entries().size()));
  for (const auto& line : logged) out("log " + line);
  return 0;
}

int effects_main(std::span<const std::string_view> args) {
  if (args.empty()) return usage_error("effects");
  if (args[0] == "plan") return plan_main(args.subspan(1));
  return usage_error("effects", "unknown subcommand \"" + std::string(args[0]) + "\"");
}

const GroupRegistration kEffects("effects", kUsage, effects_main);

}  // namespace
}  // namespace lumbra2_inspect
