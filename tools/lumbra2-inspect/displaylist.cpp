// displaylist: a draw script built into a display list and batched, printed
// command by command and draw by draw.
#include <string>
#include <vector>

#include "draw_script.hpp"
#include "inspect.hpp"
#include "lumbra2/render/batcher/batcher.hpp"
#include "lumbra2/testing/fake_glyph_shaper.hpp"
#include "value_form.hpp"

namespace lumbra2_inspect {
namespace {

using namespace lumbra2;
namespace dl = render::display_list;

// Builds a display list from a draw script and prints what it becomes: first a stats line, then on
// request the recorded commands, then the ops the batcher makes of them, then totals.
// load_draw_script() supplies the list, the scale and the clips noted while the script ran;
// command_line() joins those clips to the commands by list number and index. The options only add
// lines, so the stats, op and total lines print in each successful run.
constexpr std::string_view kUsage = "displaylist [--commands] [--indices] [--vertices] [FILE|-]";

constexpr OptionSpec kOptions[] = {{"--commands"}, {"--indices"}, {"--vertices"}};

std::string u32s(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h);
}

// Gives "none" for an unbounded clip, whose other fields are then left out. A bounded one prints
// its integer x,y,width,height, a slash, and the four corner radii.
std::string clip_form(const render::ClipRect& c) {
  if (!c.bounded) return "none";
  return u32s(c.x, c.y, c.width, c.height) + "/" + floats(c.corner_radii.data(), 4);
}

std::string rect_form(const core::Rect& r) {
  return f32(r.x) + "," + f32(r.y) + "," + f32(r.width) + "," + f32(r.height);
}

// `list` uses the numbering of script.pushed_clips: 0 is the main list and n is overlay n-1. So
// list 2, index 3 prints as "cmd 3 overlay1 ...".
std::string command_line(const DrawScript& script, std::size_t list, std::size_t index,
                         const dl::DrawCommand& command) {
  std::string line = "cmd " + std::to_string(index) + " " +
                     (list == 0 ? std::string("main") : "overlay" + std::to_string(list - 1)) + " " +
                     std::string(dl::command_name(command));
  // Commands that carry a clip of their own end here, so the branches below deal only with
  // commands that have none.
  if (const auto* clip = dl::command_clip(command)) return line + " clip=" + clip_form(*clip);
  if (const auto* push = std::get_if<dl::PushClip>(&command)) {
    line += " rect=" + rect_form(push->rect);
    // The command holds just the rect it was given. The clip in force after the push was noted
    // while the script ran, and is looked up here by list and index; without an entry only the
    // rect is printed.
    if (auto it = script.pushed_clips.find({list, index}); it != script.pushed_clips.end()) {
      line += " -> " + clip_form(it->second);
    }
  } else if (const auto* t = std::get_if<dl::PushTransform>(&command)) {
    const core::Transform& m = t->transform;
    const float v[6] = {m.m11, m.m12, m.m21, m.m22, m.m31, m.m32};
    line += " m=" + floats(v, 6);
  } else if (const auto* o = std::get_if<dl::PushOpacity>(&command)) {
    line += " opacity=" + f32(o->opacity);
  } else if (const auto* e = std::get_if<dl::PushEffectLayer>(&command)) {
    line += " " + effect_form(e->effect) + " bounds=" + rect_form(e->bounds);
  }
  return line;
}

int displaylist_main(std::span<const std::string_view> args) {
  std::string error;
  auto parsed = parse_args(args, kOptions, &error);
  if (!parsed) return usage_error("displaylist", error);
  const auto& pos = parsed->positional();
  // At most one script can be named. With none, or with "-", it is read from standard input.
  if (pos.size() > 1) return usage_error("displaylist");
  auto script = load_draw_script(pos);
  // The loader has already reported the reason, so only the exit code is left to give.
  if (!script) return 1;

  const dl::DisplayList& list = script->list;
  const auto stats = list.stats();
  out("stats " + std::to_string(stats.main_commands) + " " + std::to_string(stats.overlay_commands) + " " +
      std::to_string(stats.main_capacity));
  if (parsed->has("--commands")) {
    for (std::size_t i = 0; i < list.commands().size(); ++i) out(command_line(*script, 0, i, list.commands()[i]));
    for (std::size_t k = 0; k < list.overlays().size(); ++k) {
      for (std::size_t i = 0; i < list.overlays()[k].size(); ++i) {
        // k + 1 because 0 stands for the main list; passing k would look up the clips of the wrong
        // list.
        out(command_line(*script, k + 1, i, list.overlays()[k][i]));
      }
    }
  }

  // Glyphs come from a fixed-width stand-in (8 px per character), so the
  // output does not depend on the fonts installed.
  lumbra2::testing::FakeGlyphShaper shaper;
  render::batcher::Batcher batcher;
  batcher.scale_factor = script->scale;
  const auto ops = batcher.process(list, shaper);
  // Totals over the Draw ops alone; effect ops take an op number but add nothing here.
  std::size_t draws = 0, vertices = 0, indices = 0, lines = 0;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const std::string head = "op " + std::to_string(i) + " ";
    if (const auto* d = std::get_if<render::Draw>(&ops[i])) {
      ++draws;
      vertices += d->vertices.size();
      indices += d->indices.size();
      lines += d->lines.size();
      out(head + "Draw " + std::string(render::to_string(d->pipeline)) +
          " tex=" + (d->texture.image ? std::to_string(*d->texture.image) : std::string("none")) +
          " clip=" + clip_form(d->clip) + " v=" + std::to_string(d->vertices.size()) +
          " i=" + std::to_string(d->indices.size()) +
          (d->pipeline == render::PipelineKind::Line ? " lines=" + std::to_string(d->lines.size()) : ""));
      if (parsed->has("--indices")) {
        std::string line = "indices";
        for (std::uint32_t index : d->indices) line += " " + std::to_string(index);
        out(line);
      }
      if (parsed->has("--vertices")) {
        for (const render::Vertex& v : d->vertices) {
          // position, uv, color, data, data2: the record's 16 floats in order
          const auto* p = reinterpret_cast<const float*>(&v);
          std::string line;
          // Walks the Vertex as 16 consecutive floats, so a change to its layout must be matched
          // here.
          for (std::size_t k = 0; k < 16; ++k) line += (k ? " " : "") + f32(p[k]);
          out(line);
        }
        for (const render::LineInstance& l : d->lines) {
          // ends, color, width: the record's 9 floats in order
          std::string line;
          // The empty test puts a space between values but none before the first.
          for (float v : l.ends) line += (line.empty() ? "" : " ") + f32(v);
          for (float v : l.color) line += " " + f32(v);
          out(line + " " + f32(l.width));
        }
      }
    } else if (const auto* b = std::get_if<render::BeginEffect>(&ops[i])) {
      out(head + "BeginEffect " + effect_form(b->effect) + " bounds=" + rect_form(b->bounds));
    } else {
      out(head + "EndEffect");
    }
  }
  out("draws " + std::to_string(draws) + " vertices " + std::to_string(vertices) + " indices " +
      std::to_string(indices) + " lines " + std::to_string(lines));
  return 0;
}

const GroupRegistration kDisplayList("displaylist", kUsage, displaylist_main);

}  // namespace
}  // namespace lumbra2_inspect
