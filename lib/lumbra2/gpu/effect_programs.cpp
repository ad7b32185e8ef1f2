/*
 * Supplies the shader modules for the blur and filter passes. Each fragment body is appended to a
 * shared fullscreen vertex stage and paired with the same resource layout: one uniform block in
 * group 0, one source texture in group 1. The blur covers one direction per pass, so a
 * two-dimensional blur takes two passes with different directions. The filters share a single
 * program that picks its formula from a number in the uniform block, so changing filter changes
 * data and not the program.
 */
#include "lumbra2/gpu/effect_programs.hpp"

#include <string>

#include "lumbra2/gpu/programs.hpp"

namespace lumbra2::gpu {
namespace {

// Weights follow exp(-i^2 / (2 sigma^2)) by recurrence: w(i+1) = w(i) q(i)
// with q(i+1) = q(i) a^2, so a fragment needs one exp. Taps i and -i share a
// weight. A negative or non-finite radius is an exact copy.
constexpr const char* kBlur = R"(
#ifdef FRAGMENT
layout(std140) uniform BlurUniforms {
  vec2 resolution;
  vec2 direction;
  float radius;
  float pad0;
  vec2 pad1;
} b;
uniform sampler2D t_source;
in vec2 v_uv;
layout(location = 0) out vec4 out_color;
void fs_main() {
  float radius = b.radius;
  if (isnan(radius) || isinf(radius) || radius < 0.0) radius = 0.0;
  float sigma = max(radius / 3.0, 0.5);
  vec2 stp = b.direction / b.resolution;
  int n = min(int(ceil(radius)), 32);
  float a = exp(-1.0 / (2.0 * sigma * sigma));
  float w = 1.0;
  float q = a;
  float a2 = a * a;
  vec4 sum = texture(t_source, v_uv);
  float total = 1.0;
  for (int i = 1; i <= n; ++i) {
    w *= q;
    q *= a2;
    vec2 o = stp * float(i);
    sum += w * (texture(t_source, v_uv + o) + texture(t_source, v_uv - o));
    total += 2.0 * w;
  }
  out_color = sum / total;
}
#endif
)";

// Filters work on straight colour: each texel read is divided by its alpha
// and the result multiplied by the output alpha again.
constexpr const char* kPostProcess = R"(
#ifdef FRAGMENT
layout(std140) uniform PostProcessUniforms {
  vec2 resolution;
  float effect_type;
  float intensity;
  vec4 params;
  float time;
  float pad0;
  float pad1;
  float pad2;
  vec4 params2;
  vec4 bounds;
} pp;
uniform sampler2D t_source;
in vec2 v_uv;
layout(location = 0) out vec4 out_color;

vec4 tex(vec2 p) {
  vec4 c = texture(t_source, p);
  return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0);
}
float lum(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
float grey(vec3 c) { return dot(c, vec3(0.333, 0.333, 0.333)); }
float hash(vec2 p) {
  vec3 p3 = fract(vec3(p.x, p.y, p.x) * 0.1031);
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.x + p3.y) * p3.z);
}
// The formula for either order of the edges.
float smooth_step(float e0, float e1, float x) {
  float t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
vec3 rgb_to_hsv(vec3 c) {
  float v = max(c.r, max(c.g, c.b));
  float m = min(c.r, min(c.g, c.b));
  float d = v - m;
  float s = v > 0.0 ? d / v : 0.0;
  float h = 0.0;
  if (d > 0.001) {
    if (v == c.r) {
      h = (c.g - c.b) / d;
      if (h < 0.0) h += 6.0;
    } else if (v == c.g) {
      h = 2.0 + (c.b - c.r) / d;
    } else {
      h = 4.0 + (c.r - c.g) / d;
    }
    h /= 6.0;
  }
  return vec3(h, s, v);
}
vec3 hsv_to_rgb(vec3 c) {
  float h6 = fract(c.x) * 6.0;
  float fl = floor(h6);
  float f = h6 - fl;
  float v = c.z;
  float p = v * (1.0 - c.y);
  float q = v * (1.0 - c.y * f);
  float t = v * (1.0 - c.y * (1.0 - f));
  int i = int(fl) % 6;
  if (i == 0) return vec3(v, t, p);
  if (i == 1) return vec3(q, v, p);
  if (i == 2) return vec3(p, v, t);
  if (i == 3) return vec3(p, q, v);
  if (i == 4) return vec3(t, p, v);
  return vec3(v, p, q);
}
float edge_at(vec2 uv) {
  vec2 px = 1.0 / pp.resolution;
  float tl = grey(tex(uv + vec2(-px.x, -px.y)).rgb);
  float t = grey(tex(uv + vec2(0.0, -px.y)).rgb);
  float tr = grey(tex(uv + vec2(px.x, -px.y)).rgb);
  float l = grey(tex(uv + vec2(-px.x, 0.0)).rgb);
  float r = grey(tex(uv + vec2(px.x, 0.0)).rgb);
  float bl = grey(tex(uv + vec2(-px.x, px.y)).rgb);
  float bm = grey(tex(uv + vec2(0.0, px.y)).rgb);
  float br = grey(tex(uv + vec2(px.x, px.y)).rgb);
  float gx = -tl - 2.0 * l - bl + tr + 2.0 * r + br;
  float gy = -tl - 2.0 * t - tr + bl + 2.0 * bm + br;
  return sqrt(gx * gx + gy * gy);
}

void fs_main() {
  vec2 uv = v_uv;
  int n = int(pp.effect_type);
  if (n < 0 || n > 26) {
    out_color = texture(t_source, uv);
    return;
  }
  float a = pp.intensity;
  vec4 c = tex(uv);
  vec2 local = (uv - pp.bounds.xy) / max(pp.bounds.zw, vec2(0.001));
  vec2 centre = pp.bounds.xy + pp.bounds.zw * 0.5;
  float reach = max(pp.params.w * max(pp.bounds.z, pp.bounds.w), 0.001);
  vec4 o = c;
  if (n == 0) {
    o.rgb = mix(c.rgb, vec3(lum(c.rgb)), a);
  } else if (n == 1) {
    o.rgb = mix(c.rgb, vec3(1.2, 1.0, 0.8) * lum(c.rgb), a);
  } else if (n == 2) {
    o.rgb = mix(c.rgb, 1.0 - c.rgb, a);
  } else if (n == 3) {
    vec3 h = rgb_to_hsv(c.rgb);
    h.x = fract(h.x + pp.params.x);
    h.y = clamp(h.y * pp.params.y, 0.0, 1.0);
    h.z = clamp(h.z * pp.params.z, 0.0, 1.0);
    o.rgb = hsv_to_rgb(h);
  } else if (n == 4) {
    o.rgb = clamp(c.rgb * a, 0.0, 1.0);
  } else if (n == 5) {
    o.rgb = clamp((c.rgb - 0.5) * a + 0.5, 0.0, 1.0);
  } else if (n == 6) {
    float block = max(pp.params.x, 1.0);
    o = tex(floor(uv * pp.resolution / block) * block / pp.resolution);
  } else if (n == 7) {
    o.rgb = mix(c.rgb, vec3(edge_at(uv) * a), a);
  } else if (n == 8) {
    float off = pp.params.x / pp.resolution.x;
    o = vec4(tex(uv + vec2(off, 0.0)).r, c.g, tex(uv - vec2(off, 0.0)).b, c.a);
  } else if (n == 9) {
    float s = sin(uv.y * pp.resolution.y * 3.14159 / pp.params.x) * 0.5 + 0.5;
    float k = 1.0 - dot(uv - 0.5, uv - 0.5) * 2.0 * a;
    o.rgb = c.rgb * mix(1.0, s, a) * k;
  } else if (n == 10) {
    float m = pp.params.x / pp.resolution.x;
    float f = pp.params.y;
    o = tex(uv + vec2(sin(uv.y * f + pp.time) * m, cos(uv.x * f + pp.time) * m * 0.5));
  } else if (n == 11) {
    float dist = length(local - 0.5) * 2.0;
    float v = smooth_step(pp.params.x, pp.params.x - pp.params.y, dist);
    o.rgb = c.rgb * mix(1.0, v, a);
  } else if (n == 12) {
    float nz = hash(uv * pp.resolution + pp.time * 100.0) * 2.0 - 1.0;
    o.rgb = clamp(c.rgb + nz * a, 0.0, 1.0);
  } else if (n == 13) {
    float block = max(pp.params.x, 4.0);
    float row = floor(uv.y * pp.resolution.y / block);
    float seed = floor(pp.time * 8.0);
    vec2 m = uv;
    if (hash(vec2(row, seed)) > 1.0 - a * 0.3) m.x += (hash(vec2(row + 100.0, seed)) - 0.5) * a * 0.15;
    float shift = a * 5.0 / pp.resolution.x;
    vec4 g = tex(m);
    float red = tex(m + vec2(shift, 0.0)).r;
    float blue = tex(m - vec2(shift, 0.0)).b;
    float scan = step(0.99 - a * 0.1, hash(vec2(uv.y * pp.resolution.y, seed)));
    o = vec4(red + scan * 0.1, g.g, blue - scan * 0.1, g.a);
  } else if (n == 14) {
    float nz = hash(uv * pp.resolution * 0.5 + pp.time * 10.0);
    o.a = nz > a ? c.a : 0.0;
  } else if (n == 15) {
    vec2 d = uv - centre;
    float r = length(d);
    float k = max(1.0 - r / reach, 0.0);
    float angle = (r > 0.0 ? atan(d.y, d.x) : 0.0) + pp.params.z * k * k;
    o = tex(centre + vec2(cos(angle), sin(angle)) * r);
  } else if (n == 16) {
    vec2 d = uv - centre;
    float r = length(d);
    if (r / reach < 1.0) {
      float k = 1.0 - r / reach;
      float disp = pp.params.z * k * k;
      vec2 dir = r > 0.0001 ? d / r : vec2(0.0);
      o = tex(centre + dir * r * (1.0 - disp));
    }
  } else if (n == 17) {
    o.rgb = mix(pp.params.xyz, pp.params2.xyz, lum(c.rgb));
  } else if (n == 18) {
    o.rgb = mix(c.rgb, mix(pp.params.xyz, pp.params2.xyz, lum(c.rgb)), a);
  } else if (n == 19) {
    o = c.a > 0.01 ? vec4(pp.params.xyz, pp.params.w * c.a) : vec4(0.0);
  } else if (n == 20) {
    float m = pp.params.x / pp.resolution.x;
    float tau = pp.time * pp.params.y;
    vec2 off = vec2(sin(uv.y * 12.0 + 3.0 * tau) * m + sin(uv.y * 24.0 + 5.0 * tau) * 0.4 * m +
                        sin(uv.y * 48.0 + 7.0 * tau) * 0.15 * m,
                    cos(uv.x * 10.0 + 2.5 * tau) * 0.7 * m + cos(uv.x * 20.0 + 4.0 * tau) * 0.3 * m);
    o = tex(uv + off);
  } else if (n == 21) {
    vec2 d = uv - centre;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 12; ++i) sum += tex(uv - d * (float(i) / 11.0) * a * 0.1);
    o = sum / 12.0;
  } else if (n == 22) {
    vec3 lifted = clamp(c.rgb + pp.params.x, 0.0, 1.0);
    o.rgb = clamp(pow(lifted, vec3(1.0 / max(pp.params.y, 0.01))) * pp.params.z, 0.0, 1.0);
  } else if (n == 23) {
    float s = sin(uv.y * pp.resolution.y * 3.14159 / 2.0) * 0.5 + 0.5;
    vec3 base = c.rgb * 0.2 + pp.params.xyz * edge_at(uv) * 2.0;
    o = vec4(base * mix(1.0, s, 0.3) * a, c.a * 0.7 * a);
  } else if (n == 24) {
    vec2 l = local - 0.5;
    float r = length(l);
    float fresnel = (2.0 * r) * (2.0 * r);
    float k = pp.params.x * fresnel * (pp.params.y - 1.0);
    vec2 dir = r > 0.001 ? l / r : vec2(0.0);
    vec2 u2 = uv + dir * k * 0.1;
    float split = k * 0.005;
    vec4 g = tex(u2);
    o = vec4(tex(u2 + dir * split).r, g.g, tex(u2 - dir * split).b, g.a);
  } else if (n == 25) {
    float t = pp.params.x;
    float bright = max(lum(c.rgb) - t, 0.0) / max(1.0 - t, 0.001);
    vec2 d = uv - centre;
    vec4 g1 = tex(centre - d * 0.5);
    vec4 g2 = tex(centre - d);
    vec3 flare = vec3(1.0, 0.9, 0.7) *
                 (bright * 0.5 + max(lum(g1.rgb) - t, 0.0) * 0.3 + max(lum(g2.rgb) - t, 0.0) * 0.2);
    o.rgb = c.rgb + flare * a * (1.0 - smooth_step(0.0, 1.0, length(d)));
  } else {
    float g = dot(local - 0.5, vec2(cos(pp.params.x), sin(pp.params.x))) + 0.5 +
              hash(uv * pp.resolution * 0.3) * 0.15;
    o.a = c.a * smooth_step(a - 0.05, a + 0.05, g);
  }
  out_color = vec4(o.rgb * o.a, o.a);
}
#endif
)";

// Joins the vertex stage with a fragment body and lists the resources that body reads. Both bodies
// take v_uv from the vertex stage, name their texture t_source and start at fs_main, so the block
// name is the one part of the layout that varies. A body that needs a second texture or block
// would need further entries here.
api::ShaderModuleDescriptor fullscreen(std::string label, const char* body, const char* block) {
  api::ShaderModuleDescriptor d;
  d.label = std::move(label);
  // The body guards itself with #ifdef FRAGMENT, so both stages can sit in one source and be
  // selected by a define. The vertex stage must keep writing v_uv, which both bodies read.
  d.source = std::string(fullscreen_vertex_stage()) + body;
  // Group 0, binding 0, not a texture. The name has to equal the uniform block's name in the GLSL
  // text, not its instance name: BlurUniforms and not b, PostProcessUniforms and not pp.
  d.resources.push_back({block, 0, 0, false, 0});
  // The texture sits at group 1, binding 0, and takes its filtering from the sampler at binding 1
  // of that group. Being apart from the uniforms, the source can change between passes while the
  // uniform group stays bound.
  d.resources.push_back({"t_source", 1, 0, true, 1});
  return d;
}

}  // namespace

// The radius is in pixels for a unit direction, since the step is direction / resolution. Radius 4
// gives sigma 1.33 and four taps on each side, weighted about 0.755, 0.325, 0.080 and 0.011;
// dividing by their total of 3.34, centre included, keeps a flat colour unchanged. Radius 0 takes
// no side taps and copies. Taps stop at 32 per side, though a larger radius still widens sigma.
// The std140 block is 32 bytes, with radius at offset 16, and uploads must match it.
api::ShaderModuleDescriptor blur_program() { return fullscreen("Blur Shader", kBlur, "BlurUniforms"); }
// The number is truncated to an integer, and anything outside 0 to 26 copies the source unchanged.
// The last else branch serves 26 alone because of that check, so a new filter needs both a wider
// check and its own branch before it. The std140 block is 80 bytes: params at 16, time at 32,
// params2 at 48, bounds at 64. Bounds are compared with v_uv, so they must be uploaded in texture
// coordinates, while the PostProcess step carries logical pixels.
api::ShaderModuleDescriptor postprocess_program() {
  // Several formulas guard their edges. Filter 6 snaps to block corners: with blocks of 8 on a
  // width of 800, u = 0.503 is pixel 402.4, block 50, and reads u = 0.5. Filter 11 passes its
  // edges in falling order, which the built-in smoothstep leaves undefined: with edges 0.8 and
  // 0.5, distance 0.65 gives 0.5. Filters 15 and 16 divide by a reach of at least 0.001, and their
  // squared falloff reaches zero at that radius, so the distortion ends without a seam.
  return fullscreen("PostProcess Shader", kPostProcess, "PostProcessUniforms");
}

}  // namespace lumbra2::gpu
