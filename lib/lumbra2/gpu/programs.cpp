/*
 * Builds the GLSL of the renderer's programs by joining text fragments, and returns each program
 * as a descriptor of label, source and resources; nothing is compiled here. A drawing program is
 * its defines, the common block, a vertex stage, the fragment inputs and a body, in that order,
 * because the common block sets defaults for macros not yet defined. Both stages share one source,
 * split by VERTEX and FRAGMENT, so whoever compiles it has to define one of them and enter at
 * vs_main or fs_main. Vertex data reaches fs_main through the v_ varyings, and a drawing body
 * passes its colour through rounded_clip before writing it.
 */
#include "lumbra2/gpu/programs.hpp"

#include <string>

namespace lumbra2::gpu {
namespace {

// Shared by the five drawing programs: the per-clip uniform slot, the
// target flip, the rounded-rectangle distance and the rounded clip.
constexpr const char* kCommon = R"(
// A program whose triangles carry one data block on all three vertices
// defines DATA_INTERPOLATION as flat: the same values, not interpolated.
#ifndef DATA_INTERPOLATION
#define DATA_INTERPOLATION smooth
#endif
layout(std140) uniform Uniforms {
  vec2 resolution;
  float time;
  float scale_factor;
  vec4 clip_rect;
  vec4 clip_corner_radius;
} u;
uniform float lumbra_flip;

vec4 clip_position(vec2 p) {
  vec4 pos = vec4(2.0 * p.x / u.resolution.x - 1.0, 1.0 - 2.0 * p.y / u.resolution.y, 0.0, 1.0);
  pos.y *= lumbra_flip;
  return pos;
}

float rounded_rect_distance(vec2 p, vec2 half_size, float r) {
  vec2 q = abs(p) - half_size + vec2(r);
  return min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - r;
}

// Radii are (top-left, top-right, bottom-right, bottom-left).
float quadrant_radius(vec2 p, vec4 r) {
  if (p.x < 0.0) return p.y < 0.0 ? r.x : r.w;
  return p.y < 0.0 ? r.y : r.z;
}

#ifdef FRAGMENT
// A program for batches whose clip has no rounded corners defines
// ROUNDED_CLIP 0: its colour stays as it is, as with radii of 0 here.
#ifndef ROUNDED_CLIP
#define ROUNDED_CLIP 1
#endif
vec4 rounded_clip(vec4 color, vec2 logical_pos) {
#if ROUNDED_CLIP == 0
  return color;
#else
  if (all(lessThanEqual(u.clip_corner_radius, vec4(0.0)))) return color;
  vec2 half_size = u.clip_rect.zw * 0.5;
  vec2 p = logical_pos - (u.clip_rect.xy + half_size);
  float d = rounded_rect_distance(p, half_size, quadrant_radius(p, u.clip_corner_radius));
  float aa = fwidth(d) * 0.75;
  float clip_alpha = 1.0 - smoothstep(-aa, aa, d);
  if (color.a * clip_alpha < 0.001) discard;
  return vec4(color.rgb, color.a * clip_alpha);
#endif
}
#endif
)";

// One vertex stage for the five programs; each program says how far its
// vertices move (the Rect program's half-pixel shift).
constexpr const char* kStages = R"(
#ifdef VERTEX
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
layout(location = 3) in vec4 data;
layout(location = 4) in vec4 data2;
out vec4 v_color;
DATA_INTERPOLATION out vec4 v_data;
DATA_INTERPOLATION out vec4 v_data2;
out vec2 v_uv;
out vec2 v_logical_pos;
float vertex_shift();
void vs_main() {
  gl_Position = clip_position(position + vec2(vertex_shift()));
  v_color = color;
  v_data = data;
  v_data2 = data2;
  v_uv = uv;
  v_logical_pos = position;
}
#endif
)";

// What the fragment stage of every drawing program receives.
constexpr const char* kFragmentInputs = R"(
#ifdef FRAGMENT
in vec4 v_color;
DATA_INTERPOLATION in vec4 v_data;
DATA_INTERPOLATION in vec4 v_data2;
in vec2 v_uv;
in vec2 v_logical_pos;
layout(location = 0) out vec4 out_color;
#endif
)";

// kStages declares vertex_shift() and calls it but leaves the body to the program, so a program
// needs exactly one definition. This one serves those whose vertices stay where they are; joined
// to kRect, which defines its own, it would be a duplicate function and fail to compile.
constexpr const char* kNoShift = R"(
#ifdef VERTEX
float vertex_shift() { return 0.0; }
#endif
)";

// data2.x (b) picks the mode and carries a value too: below -10 the border alpha is -b - 50, so
// -51 is opaque; between -2.5 and -0.5 it is -b - 1, so -2 is opaque; from 0.5 up b is the border
// width. It is tested before the radii because the sharp-sides mode keeps its size in data.
// Colours are r * 65536 + g * 256 + b: 16744448 gives 255, 128, 0. In box_size a data2.w of 25855
// is height 100, alpha 255. rect_mode() repeats the thresholds and large_box() the size decoding
// and half-pixel shift, so change them together.
constexpr const char* kRect = R"(
#ifdef VERTEX
// Sharp per-side borders sit on whole pixels; everything else samples
// pixel centres.
float vertex_shift() { return data2.x < -10.0 ? 0.0 : 0.5 / u.scale_factor; }
#endif
#ifdef FRAGMENT

vec3 unpack_color(float v) {
  float r = floor(v / 65536.0);
  float g = floor((v - r * 65536.0) / 256.0);
  float b = v - r * 65536.0 - g * 256.0;
  return vec3(r, g, b) / 255.0;
}
vec2 unpack_pair(float v) {
  float a = floor(v / 256.0);
  return vec2(a, v - a * 256.0);
}
vec2 size_from_derivatives(vec2 uv) {
  return vec2(1.0 / max(abs(dFdx(uv.x)), 0.0001), 1.0 / max(abs(dFdy(uv.y)), 0.0001));
}
float uv_radius(vec2 uv, vec4 r) {
  if (uv.x < 0.5) return uv.y < 0.5 ? r.x : r.w;
  return uv.y < 0.5 ? r.y : r.z;
}
float side_mask(float width, float edge) {
  return width > 0.5 ? 1.0 - smoothstep(width - 0.5, width + 0.5, edge) : 0.0;
}
float border_mask(vec4 widths, vec4 edges) {
  return max(max(side_mask(widths.x, edges.x), side_mask(widths.y, edges.y)),
             max(side_mask(widths.z, edges.z), side_mask(widths.w, edges.w)));
}

// The vertex colour under a border of the given mask, times the shape's
// coverage; nearly transparent fragments are dropped.
vec4 bordered(vec3 border, float border_alpha, float mask, float outer_alpha) {
  float a = mix(v_color.a, border_alpha, mask) * outer_alpha;
  if (a < 0.001) discard;
  return vec4(mix(v_color.rgb, border, mask), a);
}
// How much of the fragment lies inside at the signed distance d.
float coverage(float d) {
  float aa = fwidth(d) * 0.75;
  return 1.0 - smoothstep(-aa, aa, d);
}

// The modes, each in a function of its own: a program of one mode (RECT_MODE
// 1 to 4) compiles only its own; the general one (0) picks per fragment.
vec4 shade_sharp_sides() {
  // Sharp per-side border: widths (left, top, right, bottom) in device pixels.
  vec2 uv = v_uv;
  float b = v_data2.x;
  vec2 size = v_data.xy;
  vec4 widths = vec4(unpack_pair(v_data2.z), unpack_pair(v_data2.w));
  vec3 border = unpack_color(v_data2.y);
  float border_alpha = -b - 50.0;
  float left = uv.x * size.x;
  float top = uv.y * size.y;
  float mask = border_mask(widths, vec4(left, top, size.x - left, size.y - top));
  return bordered(border, border_alpha, mask, 1.0);
}

vec4 shade_ring() {
  // Outline ring outside the element.
  vec4 c = v_color;
  vec2 uv = v_uv;
  vec2 outer = size_from_derivatives(uv);
  vec2 p = (uv - 0.5) * outer;
  float ring = v_data2.z;
  float r = quadrant_radius(p, v_data);
  float d_outer = rounded_rect_distance(p, outer * 0.5, r);
  float d_inner = rounded_rect_distance(p, max(outer * 0.5 - vec2(ring), vec2(0.0)), max(r - ring, 0.0));
  float aa = fwidth(d_outer) * 0.75;
  float ring_alpha = (1.0 - smoothstep(-aa, aa, d_outer)) * smoothstep(-aa, aa, d_inner);
  if (ring_alpha < 0.001) discard;
  return vec4(c.rgb, c.a * ring_alpha);
}

vec4 shade_rounded_sides() {
  // Per-side border with rounded corners; b = -(1 + border alpha).
  vec2 uv = v_uv;
  float b = v_data2.x;
  vec2 size = size_from_derivatives(uv);
  vec4 widths = vec4(unpack_pair(v_data2.z), unpack_pair(v_data2.w));
  vec3 border = unpack_color(v_data2.y);
  float d = rounded_rect_distance((uv - 0.5) * size, size * 0.5, uv_radius(uv, v_data));
  float outer_alpha = coverage(d);
  vec4 edges = vec4(uv.x * size.x, uv.y * size.y, (1.0 - uv.x) * size.x, (1.0 - uv.y) * size.y);
  float mask = border_mask(widths, edges);
  float border_alpha = -b - 1.0;
  return bordered(border, border_alpha, mask, outer_alpha);
}

// The size and border alpha the box modes read: given in data2, or the
// quad's own size with an opaque border.
void box_size(out vec2 size, out float border_alpha) {
  if (v_data2.z > 0.5) {
    float h = floor(v_data2.w / 256.0);
    size = vec2(v_data2.z, h);
    border_alpha = (v_data2.w - h * 256.0) / 255.0;
  } else {
    size = size_from_derivatives(v_uv);
    border_alpha = 1.0;
  }
}

vec4 shade_square_border() {
  // A uniform border of width b with square corners.
  vec2 uv = v_uv;
  float b = v_data2.x;
  vec2 size;
  float border_alpha;
  box_size(size, border_alpha);
  vec3 border = unpack_color(v_data2.y);
  float left = uv.x * size.x;
  float top = uv.y * size.y;
  float e = min(min(left, top), min(size.x - left, size.y - top));
  float mask = 1.0 - smoothstep(b - 0.5, b + 0.5, e);
  return bordered(border, border_alpha, mask, 1.0);
}

vec4 shade_rounded() {
  // Rounded corners, with a uniform border of width b when b >= 0.5.
  vec4 c = v_color;
  vec2 uv = v_uv;
  float b = v_data2.x;
  vec2 size;
  float border_alpha;
  box_size(size, border_alpha);
  vec3 border = unpack_color(v_data2.y);
  float d = rounded_rect_distance((uv - 0.5) * size, size * 0.5, uv_radius(uv, v_data));
  float outer_alpha = coverage(d);
  if (b < 0.5) return vec4(c.rgb, c.a * outer_alpha);
  float mask = smoothstep(-b - 0.5, -b + 0.5, d);
  return bordered(border, border_alpha, mask, outer_alpha);
}

vec4 shade() {
#if RECT_MODE == 1
  return v_color;
#elif RECT_MODE == 2
  return shade_sharp_sides();
#elif RECT_MODE == 3
  return shade_square_border();
#elif RECT_MODE == 4
  return shade_rounded();
#else
  float m = max(max(v_data.x, v_data.y), max(v_data.z, v_data.w));
  float b = v_data2.x;
  if (b < -10.0) return shade_sharp_sides();
  if (b < -2.5) return shade_ring();
  if (b < -0.5) return shade_rounded_sides();
  if (m < 0.5 && b < 0.5) return v_color;
  if (m < 0.5) return shade_square_border();
  return shade_rounded();
#endif
}

void fs_main() { out_color = rounded_clip(shade(), v_logical_pos); }
#endif
)";

// data.x is a kind number of 0, 1 or 2, compared at the midpoints 0.5 and 1.5 so that small
// interpolation errors cannot change the branch. Kind 0 takes coverage from the texel's alpha and
// sharpens it: 0.25 becomes about 0.16, while 0.5 stays 0.5. Kind 1 ignores the vertex colour
// altogether, its alpha included.
constexpr const char* kText = R"(
#ifdef FRAGMENT
uniform sampler2D t_texture;
void fs_main() {
  vec4 texel = texture(t_texture, v_uv);
  vec4 c;
  if (v_data.x > 1.5) {
    c = texel * v_color;  // image
  } else if (v_data.x > 0.5) {
    c = texel;  // colour glyph
  } else {
    c = vec4(v_color.rgb, v_color.a * smoothstep(0.0, 1.0, texel.a));
  }
  out_color = rounded_clip(c, v_logical_pos);
}
#endif
)";

// The Image pipeline's quads are all images: no glyph branches, which a
// software rasteriser would run for every pixel of every tile.
constexpr const char* kImage = R"(
#ifdef FRAGMENT
uniform sampler2D t_texture;
void fs_main() { out_color = rounded_clip(texture(t_texture, v_uv) * v_color, v_logical_pos); }
#endif
)";

// data holds blur, corner radius, width and height of the box casting the shadow. The quad has to
// be larger than that box by the blur on every side, as p maps uv 0..1 onto size + 2 * blur.
// Inside the box alpha is 1; outside it falls as a Gaussian with sigma a third of the blur. With
// blur 12 sigma is 4, and 12 units out alpha is exp(-4.5), about 0.01, so the quad's edge hardly
// shows. The floor of 0.001 keeps a blur of 0 from dividing by zero.
constexpr const char* kShadow = R"(
#ifdef FRAGMENT
void fs_main() {
  float blur = v_data.x;
  vec2 size = v_data.zw;
  vec2 p = (v_uv - 0.5) * (size + vec2(2.0 * blur));
  vec2 half_size = size * 0.5;
  float d = rounded_rect_distance(p, half_size, min(v_data.y, min(half_size.x, half_size.y)));
  float sigma = max(blur / 3.0, 0.001);
  float a = d <= 0.0 ? 1.0 : exp(-(d * d) / (2.0 * sigma * sigma));
  out_color = rounded_clip(vec4(v_color.rgb, v_color.a * a), v_logical_pos);
}
#endif
)";

// Here the quad is the box itself, and fragments outside its rounded outline are dropped first.
// The shadow is the distance outside an inner rectangle, shrunk by half the blur and moved by
// data2.xy. With blur 10 and no offset, a side's edge lies 5 units outside the inner rectangle and
// gets smoothstep(0, 10, 5) = 0.5, fading to 0 five units in. The max and min clamps keep the
// inner size and radius from going negative when the blur exceeds the box. GLSL leaves smoothstep
// undefined for equal edges, hence the separate step() for blur 0.
constexpr const char* kInnerShadow = R"(
#ifdef FRAGMENT
void fs_main() {
  float blur = v_data.x;
  float radius = v_data.y;
  vec2 size = v_data.zw;
  vec2 p = (v_uv - 0.5) * size;
  vec2 half_size = size * 0.5;
  if (rounded_rect_distance(p, half_size, min(radius, min(half_size.x, half_size.y))) > 0.0) discard;
  float c = blur * 0.5;
  vec2 inner_half = max(half_size - vec2(c), vec2(0.0));
  float inner_radius = min(max(radius - c, 0.0), min(inner_half.x, inner_half.y));
  float d_inner = rounded_rect_distance(p - v_data2.xy, inner_half, inner_radius);
  // A blur of 0 is the hard edge the smoothstep tends to.
  float a = blur > 0.0 ? smoothstep(0.0, blur, d_inner) : step(0.0, d_inner);
  if (a < 0.001) discard;
  out_color = rounded_clip(vec4(v_color.rgb, v_color.a * a), v_logical_pos);
}
#endif
)";

// The Line program's vertex stage: one segment an instance, the corners of
// its quad from the vertex number (0 to 3: top-left, top-right,
// bottom-right, bottom-left along the segment). The quad reaches a pixel
// past both ends and half the width plus a pixel to either side; the
// fragment stage sees the same values a quad of four vertices carried.
constexpr const char* kLineStage = R"(
#ifdef VERTEX
layout(location = 0) in vec4 ends;
layout(location = 1) in vec4 color;
layout(location = 2) in float width;
out vec4 v_color;
DATA_INTERPOLATION out vec4 v_data;
DATA_INTERPOLATION out vec4 v_data2;
out vec2 v_uv;
out vec2 v_logical_pos;
void vs_main() {
  vec2 a = ends.xy;
  vec2 b = ends.zw;
  vec2 d = b - a;
  vec2 dir = d / sqrt(d.x * d.x + d.y * d.y);
  vec2 n = vec2(-dir.y, dir.x) * (width * 0.5 + 1.0);
  int corner = gl_VertexID & 3;
  vec2 p = (corner == 0 || corner == 3) ? a - dir : b + dir;
  p += corner < 2 ? n : -n;
  gl_Position = clip_position(p);
  v_color = color;
  v_data = vec4(width, 1.0, 0.0, 0.0);
  v_data2 = ends;
  v_uv = vec2(0.0);
  v_logical_pos = p;
}
#endif
)";

// Alpha comes from the distance to the nearest point of the segment, whose ends arrive in data2 in
// the same logical units as v_logical_pos. For width 4 and the feather of 1 set by kLineStage,
// alpha is 1 up to distance 1, 0.5 at 2 and 0 at 3, which is just how far the quad reaches
// sideways; a wider feather needs a wider quad there. Both stages divide by the segment's length,
// so its two ends must differ.
constexpr const char* kLine = R"(
#ifdef FRAGMENT
void fs_main() {
  vec2 a = v_data2.xy;
  vec2 ab = v_data2.zw - a;
  vec2 ap = v_logical_pos - a;
  float t = clamp(dot(ap, ab) / dot(ab, ab), 0.0, 1.0);
  float dist = length(ap - ab * t);
  float half_width = v_data.x * 0.5;
  float alpha = 1.0 - smoothstep(half_width - v_data.y, half_width + v_data.y, dist);
  if (alpha < 0.004) discard;
  out_color = rounded_clip(vec4(v_color.rgb, v_color.a * alpha), v_logical_pos);
}
#endif
)";

// Positions are already in clip space, so no Uniforms block is read. The flip applies to y alone
// and leaves uv as it is, which mirrors where the picture lands, not which texel a vertex names.
// lumbra_flip is declared here as well as in kCommon, so one source takes one of the two, not
// both.
constexpr const char* kFullscreenStage = R"(
uniform float lumbra_flip;
#ifdef VERTEX
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
out vec2 v_uv;
void vs_main() {
  gl_Position = vec4(position.x, position.y * lumbra_flip, 0.0, 1.0);
  v_uv = uv;
}
#endif
)";

// Declares v_uv and out_color itself because kFragmentInputs is not joined in; v_uv must match the
// output of kFullscreenStage in name and type for the program to link.
constexpr const char* kBlit = R"(
#ifdef FRAGMENT
uniform sampler2D t_source;
in vec2 v_uv;
layout(location = 0) out vec4 out_color;
void fs_main() { out_color = texture(t_source, v_uv); }
#endif
)";

// Joins the parts of a drawing program that uses the shared vertex stage. `shifted` means that the
// body brings its own vertex_shift(), so kNoShift is left out.
api::ShaderModuleDescriptor drawing(std::string name, const char* body, bool textured, bool rounded_clip,
                                    bool shifted = false) {
  api::ShaderModuleDescriptor d;
  d.label = name + (rounded_clip ? " Rounded Clip Shader" : " Shader");
  // ROUNDED_CLIP has to come before kCommon, whose #ifndef would otherwise set it to 1. The
  // fragment inputs come before the body, which reads them. kNoShift may follow its caller because
  // kStages holds the prototype.
  d.source = std::string(rounded_clip ? "" : "#define ROUNDED_CLIP 0\n") + kCommon + kStages + kFragmentInputs +
             (shifted ? "" : kNoShift) + body;
  // The name is that of the uniform block in kCommon, not of its instance `u`; renaming the block
  // means renaming it here.
  d.resources.push_back({"Uniforms", 0, 0, false, 0});
  // Group 1 keeps the texture apart from the uniform slot in group 0. The name must match the
  // sampler declared in kText and kImage.
  if (textured) d.resources.push_back({"t_texture", 1, 0, true, 1});
  return d;
}

}  // namespace

api::ShaderModuleDescriptor rect_program(RectMode mode, bool rounded_clip) {
  const RectModeInfo& info = rect_mode_info(mode);
  api::ShaderModuleDescriptor d = drawing(std::string(info.label), kRect, false, rounded_clip, true);
  // The number has to agree with the #if chain in shade(); a value outside 1 to 4 compiles the
  // per-fragment choice.
  std::string defines = "#define RECT_MODE " + std::to_string(info.define) + "\n";
  // Each run of one mode has one data block per triangle (rect_runs).
  if (mode != RectMode::Any) defines += "#define DATA_INTERPOLATION flat\n";
  // Put in front because kCommon falls back to smooth when DATA_INTERPOLATION is still undefined.
  // Flat gives the same values as smooth only because triangle_mode() answers Any unless data and
  // data2 are bytewise equal on all three vertices. The Any program can meet triangles with
  // differing data and so stays smooth.
  d.source = defines + d.source;
  return d;
}
api::ShaderModuleDescriptor text_program(bool rounded_clip) { return drawing("Text", kText, true, rounded_clip); }
api::ShaderModuleDescriptor image_program(bool rounded_clip) { return drawing("Image", kImage, true, rounded_clip); }
// Neither shadow program samples a texture: the falloff is computed from a distance, so the
// uniform block is the one resource listed.
api::ShaderModuleDescriptor shadow_program(bool rounded_clip) {
  return drawing("Shadow", kShadow, false, rounded_clip);
}
api::ShaderModuleDescriptor inner_shadow_program(bool rounded_clip) {
  return drawing("Inner Shadow", kInnerShadow, false, rounded_clip);
}
api::ShaderModuleDescriptor line_program(bool rounded_clip) {
  // Called for the label and the resource list; the source it builds is replaced below.
  api::ShaderModuleDescriptor d = drawing("Line", kLine, false, rounded_clip);
  // kLineStage takes the place of kStages and kNoShift, since both stages define vs_main and use
  // the same attribute locations for different inputs. The ROUNDED_CLIP line is repeated because
  // the assignment discards the one from drawing(); a change to the order of parts there has to be
  // made here too.
  d.source = std::string(rounded_clip ? "" : "#define ROUNDED_CLIP 0\n") + kCommon + kLineStage + kFragmentInputs +
             kLine;
  return d;
}

// Returns a pointer to a string literal, valid for the whole run and not to be freed. A pass
// appends its own fragment stage, as blit_program() does.
const char* fullscreen_vertex_stage() { return kFullscreenStage; }

api::ShaderModuleDescriptor blit_program() {
  api::ShaderModuleDescriptor d;
  d.label = "Blit Shader";
  d.source = std::string(kFullscreenStage) + kBlit;
  // With no uniform block to hold group 0, the source texture takes it.
  d.resources.push_back({"t_source", 0, 0, true, 1});
  return d;
}

}  // namespace lumbra2::gpu
