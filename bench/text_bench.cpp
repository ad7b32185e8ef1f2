// Glyph atlas: measuring, shaping with quad emission, and rasterising, each
// beside its floor (plain FreeType) or an immediate-mode UI library doing the
// same job with the same font file, size and wrap width.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <imgui.h>

#include <array>
#include <string>
#include <vector>

#include "lumbra2/text/font_atlas.hpp"
#include "support/utf8.hpp"

namespace {

using lumbra2::text::FontAtlas;
using lumbra2::text::FontData;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::uint16_t kPx = 16;
// Shared by shape_text_spaced and ImGui's AddText, so that both wrap at the same width.
constexpr float kWrap = 400;

// The file is read on the first call and kept until exit. FreeType and ImGui read the font from
// this buffer in place, so it has to outlive the faces and atlases opened on it.
const FontData& font_file() {
  static const FontData data = *lumbra2::text::load_font_file(kFont);
  return data;
}

// About 10 KiB of Latin and Cyrillic prose.
const std::string& paragraph() {
  // The size is checked in bytes before a pair is appended, so the text ends on a whole sentence
  // pair and passes 10,240 bytes by less than one pair.
  static const std::string text = [] {
    const std::string latin = "The quick brown fox jumps over the lazy dog while the meter reports its hourly totals. ";
    const std::string cyrillic = "Съешь же ещё этих мягких французских булок, да выпей чаю, пока счётчик шлёт данные. ";
    std::string t;
    while (t.size() < 10 * 1024) t += latin + cyrillic;
    return t;
  }();
  return text;
}

// ASCII and the Cyrillic block.
std::vector<char32_t> raster_set() {
  // 0x20 to 0x7E gives 95 characters and 0x400 to 0x4FF gives 256, so 351 in total.
  std::vector<char32_t> cs;
  for (char32_t c = 0x20; c < 0x7F; ++c) cs.push_back(c);
  for (char32_t c = 0x400; c < 0x500; ++c) cs.push_back(c);
  return cs;
}

struct FreeTypeFace {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  FreeTypeFace() {
    FT_Init_FreeType(&lib);
    FT_New_Memory_Face(lib, font_file().bytes.data(), static_cast<FT_Long>(font_file().bytes.size()), 0, &face);
    // A width of 0 means the same as the height, so this asks for 16 by 16 pixels.
    FT_Set_Pixel_Sizes(face, 0, kPx);
  }
  ~FreeTypeFace() {
    // The face goes first, because FT_Done_FreeType also destroys the faces still open in the
    // library.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
};

// The font from memory, as the atlas has it; the library does not free it.
ImFont* add_imgui_font(ImFontAtlas& atlas) {
  // Inclusive pairs ended by 0, covering the same 351 characters as raster_set(). The array is
  // static because the atlas keeps the pointer until it is built.
  static const ImWchar ranges[] = {0x0020, 0x007E, 0x0400, 0x04FF, 0};
  ImFontConfig config;
  // Otherwise the atlas would free the buffer that font_file() owns.
  config.FontDataOwnedByAtlas = false;
  auto* bytes = const_cast<std::uint8_t*>(font_file().bytes.data());
  return atlas.AddFontFromMemoryTTF(bytes, static_cast<int>(font_file().bytes.size()), kPx, &config, ranges);
}

std::unique_ptr<FontAtlas> fresh_atlas() { return std::make_unique<FontAtlas>(font_file(), FontData{}, FontData{}); }

// ---- 1. measuring a paragraph, glyphs warm ----

void BM_MeasureStyledWarm(benchmark::State& state) {
  auto atlas = fresh_atlas();
  const std::string& text = paragraph();
  // Counted in characters, not bytes, and outside the loop so that the counting is not timed.
  const std::size_t n = support::utf8::char_count(text);
  benchmark::DoNotOptimize(atlas->measure_text_width_styled(text, kPx, n, false, std::nullopt));
  for (auto _ : state) benchmark::DoNotOptimize(atlas->measure_text_width_styled(text, kPx, n, false, std::nullopt));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MeasureStyledWarm);

// The floor: decoding and summing FreeType's own advances.
void BM_MeasureFreeTypeFloor(benchmark::State& state) {
  FreeTypeFace ft;
  const std::string& text = paragraph();
  for (auto _ : state) {
    FT_Fixed sum = 0;
    for (std::size_t i = 0; i < text.size();) {
      const auto d = support::utf8::decode_at(reinterpret_cast<const unsigned char*>(text.data()) + i,
                                              reinterpret_cast<const unsigned char*>(text.data()) + text.size());
      // Advances by bytes: 1 for an ASCII letter, 2 for a Cyrillic one.
      i += d.length;
      FT_Fixed adv = 0;
      // With scaling on, the advance comes back in 16.16 fixed point, so 9.5 pixels is 622592.
      FT_Get_Advance(ft.face, FT_Get_Char_Index(ft.face, d.code_point), FT_LOAD_NO_HINTING, &adv);
      sum += adv;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MeasureFreeTypeFloor);

// ---- 2. shaping and emitting the paragraph wrapped at 400 px ----

struct QuadVertex {
  float x, y, u, v;
  std::uint32_t color;
};

void BM_ShapeAndEmitWrapped(benchmark::State& state) {
  auto atlas = fresh_atlas();
  const std::string& text = paragraph();
  (void)atlas->shape_text_spaced(text, kPx, kWrap, false, std::nullopt, 0);  // glyphs warm
  // Both buffers live outside the loop, so later iterations reuse their capacity.
  std::vector<QuadVertex> vertices;
  std::vector<std::uint32_t> indices;
  for (auto _ : state) {
    const auto glyphs = atlas->shape_text_spaced(text, kPx, kWrap, false, std::nullopt, 0);
    // Sized before data() is taken, because the writes below go through raw pointers that a later
    // resize could leave dangling.
    vertices.resize(glyphs.size() * 4);
    indices.resize(glyphs.size() * 6);
    QuadVertex* v = vertices.data();
    std::uint32_t* ix = indices.data();
    std::uint32_t base = 0;
    for (const auto& g : glyphs) {
      // uv holds an origin and an extent, not two corners, so the right edge is uv[0] + uv[2] and
      // the bottom edge uv[1] + uv[3].
      const float w = static_cast<float>(g.width);
      const float h = static_cast<float>(g.height);
      *v++ = {g.x, g.y, g.uv[0], g.uv[1], 0xFFFFFFFFu};
      *v++ = {g.x + w, g.y, g.uv[0] + g.uv[2], g.uv[1], 0xFFFFFFFFu};
      *v++ = {g.x + w, g.y + h, g.uv[0] + g.uv[2], g.uv[1] + g.uv[3], 0xFFFFFFFFu};
      *v++ = {g.x, g.y + h, g.uv[0], g.uv[1] + g.uv[3], 0xFFFFFFFFu};
      // Two triangles share the diagonal from corner 0 to corner 2. The second glyph has base 4
      // and so gets 4, 5, 6, 4, 6, 7.
      for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) *ix++ = base + k;
      base += 4;
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ShapeAndEmitWrapped);

// An immediate-mode context with the same font file at the same size.
struct ImGuiSetup {
  ImFont* font = nullptr;
  ImGuiSetup() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    font = add_imgui_font(*io.Fonts);
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    // Called for its side effect of building the atlas, which NewFrame needs; the pixels are not
    // used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.DisplaySize = ImVec2(1920, 1080);
    io.DeltaTime = 1.0f / 60;
    // This frame stays open until the destructor ends it. NewFrame also sets the font data that
    // draw lists share.
    ImGui::NewFrame();
  }
  ~ImGuiSetup() {
    ImGui::EndFrame();
    ImGui::DestroyContext();
  }
};

void BM_ImGuiAddTextWrapped(benchmark::State& state) {
  ImGuiSetup setup;
  const std::string& text = paragraph();
  // Declared after setup, so it is destroyed before the context whose shared data it points to.
  ImDrawList list(ImGui::GetDrawListSharedData());
  for (auto _ : state) {
    // Empties the clip and texture stacks along with the vertices, so both have to be pushed again
    // below.
    list._ResetForNewFrame();
    // AddText skips lines outside the clip rectangle; this one is large enough to keep the whole
    // paragraph.
    list.PushClipRect(ImVec2(-1e6f, -1e6f), ImVec2(1e6f, 1e6f));
    // AddText asserts that the current texture is the one of the font's atlas.
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    list.AddText(setup.font, kPx, ImVec2(0, 0), 0xFFFFFFFFu, text.data(), text.data() + text.size(), kWrap);
    benchmark::DoNotOptimize(list.VtxBuffer.Data);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ImGuiAddTextWrapped);

// ---- 3. rasterising ASCII and Cyrillic into a fresh atlas ----

void BM_RasterizeFreshAtlas(benchmark::State& state) {
  const auto chars = raster_set();
  for (auto _ : state) {
    // The atlas has to be new in each iteration, or the glyphs of the previous pass would already
    // be in it.
    state.PauseTiming();
    auto atlas = fresh_atlas();  // a 16 MiB zeroed buffer: not rasterising
    state.ResumeTiming();
    for (char32_t c : chars) benchmark::DoNotOptimize(atlas->ensure_glyph(c, kPx));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * chars.size()));
}
BENCHMARK(BM_RasterizeFreshAtlas);

// The floor: opening the face and rendering the same glyphs with FreeType
// alone, as unhinted coverage masks.
void BM_RasterizeFreeTypeFloor(benchmark::State& state) {
  const auto chars = raster_set();
  // The library is opened once, untimed; opening and closing the face is part of the measured
  // work.
  FT_Library lib = nullptr;
  FT_Init_FreeType(&lib);
  for (auto _ : state) {
    FT_Face face = nullptr;
    FT_New_Memory_Face(lib, font_file().bytes.data(), static_cast<FT_Long>(font_file().bytes.size()), 0, &face);
    FT_Set_Pixel_Sizes(face, 0, kPx);
    for (char32_t c : chars) {
      const FT_UInt gi = FT_Get_Char_Index(face, c);
      // Index 0 means that the font has no glyph for this character.
      if (gi == 0) continue;
      // Renders into the face's one glyph slot, which the next load overwrites.
      FT_Load_Glyph(face, gi, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * chars.size()));
}
BENCHMARK(BM_RasterizeFreeTypeFloor);

void BM_ImGuiFontAtlasBuild(benchmark::State& state) {
  for (auto _ : state) {
    ImFontAtlas atlas;
    add_imgui_font(atlas);
    benchmark::DoNotOptimize(atlas.Build());
  }
  // raster_set() is called only for its size, which matches the number of characters in the ImGui
  // ranges.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * raster_set().size()));
}
BENCHMARK(BM_ImGuiFontAtlasBuild);

}  // namespace

BENCHMARK_MAIN();
