/*
 * Turns a text script, one command a line, into a DrawScript. read_draw_script() hands each line
 * to a single Reader, which tokenizes it, reads the arguments through Args and pushes the result
 * onto the script's display list. Open clips, transforms and overlays live in that list from line
 * to line, so the order of lines matters. Argument and command errors are thrown as Failure and
 * caught in read_draw_script(), which adds the line number and drops the script built so far.
 * EffectReader is separate: it reads nested effect forms recursively and answers nullopt on bad
 * input.
 */
#include "draw_script.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "inspect.hpp"
#include "lumbra2/render/canvas/context.hpp"
#include "lumbra2/gpu/api/trace/trace.hpp"
#include "lumbra2/gpu/context.hpp"
#include "lumbra2/gpu/image_decode.hpp"
#include "lumbra2/zss/parser/gradient.hpp"
#include "support/debug_text.hpp"
#include "support/number_text.hpp"

namespace lumbra2_inspect {

namespace {

using namespace lumbra2;
namespace dl = render::display_list;
using core::Color;
using core::Rect;

// One word or quoted text of a line. `quoted` is kept because the same characters mean different
// things: a quoted "weight" is text, a bare one is an option.
struct Token {
  std::string text;
  std::size_t offset = 0;  // where the token starts in the line
  bool quoted = false;
};

// Thrown by the tokenizer, Args and Reader to abandon the script; read_draw_script() catches it
// and supplies the line number, which is not known here.
struct Failure {
  std::string message;
};

std::string debug_quoted(std::string_view text) { return support::debug_quote(text); }

// Splits at spaces, tabs and carriage returns, so lines ending in CRLF read the same as those
// ending in LF. A blank or comment line gives no tokens.
std::vector<Token> tokenize(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    // Only a # before the first token starts a comment. Later in the line it is an ordinary
    // character, so a word such as #ff0000 remains an argument.
    if (line[i] == '#' && tokens.empty()) break;  // a comment line
    // For a quoted text the offset is that of the opening quote, so Args::rest() includes the
    // quote when it cuts from there.
    Token token{{}, i, line[i] == '"'};
    if (token.quoted) {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          token.text += line[i++];
        } else {
          token.text += c;
        }
      }
      if (!closed) throw Failure{"unterminated text"};
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') token.text += line[i++];
    }
    // An empty quoted text still becomes a token, so "" can be passed as an argument.
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// Reads one command's arguments in order.
class Args {
 public:
  // `line` must be the text the tokens were cut from, since rest() applies their offsets to it. It
  // is held as a view and has to outlive this object.
  Args(std::string_view line, std::vector<Token> tokens, std::size_t first)
      : line_(line), tokens_(std::move(tokens)), next_(first) {}

  bool done() const { return next_ >= tokens_.size(); }
  // The next word when it is `word`, consuming it.
  bool take(std::string_view word) {
    // Quoted tokens never match, and a failed match consumes nothing, so callers can try one
    // option word after another.
    if (done() || tokens_[next_].quoted || tokens_[next_].text != word) return false;
    ++next_;
    return true;
  }
  // A quoted number such as "12" is refused even though its text would parse.
  float number() {
    const Token& t = next("a number");
    auto value = support::parse_f32_text(t.text);
    if (!value || t.quoted) throw Failure{"expected a number, got " + debug_quoted(t.text)};
    return *value;
  }
  std::uint64_t integer() {
    const Token& t = next("an integer");
    auto value = support::parse_u64(t.text);
    if (!value || t.quoted) throw Failure{"expected an integer, got " + debug_quoted(t.text)};
    return *value;
  }
  std::uint32_t integer_u32() {
    const std::uint64_t v = integer();
    if (v > 0xFFFFFFFFu) throw Failure{"integer out of range: " + std::to_string(v)};
    return static_cast<std::uint32_t>(v);
  }
  Color color() { return Color::from_hex(next("a colour").text); }
  std::string text() {
    const Token& t = next("a quoted text");
    if (!t.quoted) throw Failure{"expected a quoted text, got " + debug_quoted(t.text)};
    return t.text;
  }
  // Takes bare and quoted tokens alike, so a file path with spaces can be written in quotes.
  std::string word() { return next("a word").text; }
  Rect rect() {
    // Declarators in one declaration are evaluated left to right, which keeps the reads in script
    // order. Moving these calls into a function's argument list would lose that guarantee.
    const float x = number(), y = number(), w = number(), h = number();
    return {x, y, w, h};
  }
  // Optional: nullopt, with nothing consumed, when the next word is not `radii`. Once the word is
  // there, all four numbers must follow.
  std::optional<dl::Radii> radii() {
    if (!take("radii")) return std::nullopt;
    const float a = number(), b = number(), c = number(), d = number();
    return dl::Radii{a, b, c, d};
  }
  // The rest of the line from the next token on, as written.
  std::string_view rest() {
    if (done()) throw Failure{"expected more, got end of line"};
    std::string_view r = line_.substr(tokens_[next_].offset);
    next_ = tokens_.size();
    while (!r.empty() && (r.back() == ' ' || r.back() == '\t' || r.back() == '\r')) r.remove_suffix(1);
    return r;
  }
  // Run after each command, so a misspelt option or a surplus argument is an error and is not
  // silently ignored.
  void end() const {
    if (!done()) throw Failure{"unexpected " + debug_quoted(tokens_[next_].text)};
  }

 private:
  // The single place that consumes a required token. `what` names the expected kind for the
  // message when the line ends early. The reference stays valid because tokens_ does not change
  // after construction.
  const Token& next(std::string_view what) {
    if (done()) throw Failure{"expected " + std::string(what) + ", got end of line"};
    return tokens_[next_++];
  }

  std::string_view line_;
  std::vector<Token> tokens_;
  std::size_t next_;
};

// Executes script lines against one DrawScript. It keeps references to the script and its list, so
// the script must stay in place while the Reader is in use.
class Reader {
 public:
  Reader(DrawScript& script, const ScriptImages* images) : script_(script), list_(script.list), images_(images) {}

  void run_line(std::string_view line) {
    std::vector<Token> tokens = tokenize(line);
    if (tokens.empty()) return;
    run(line, std::move(tokens), 0);
  }

 private:
  // Runs the command that starts at token `first`. `repeat` calls back in here with a later start,
  // so repeats nest: "repeat 2 repeat 3 pop-clip" pops six times.
  void run(std::string_view line, std::vector<Token> tokens, std::size_t first) {
    const Token head = tokens[first];
    if (head.quoted) throw Failure{"unknown command " + debug_quoted(head.text)};
    const std::string& name = head.text;
    Args a(line, tokens, first + 1);
    if (name == "repeat") {
      const std::uint64_t times = a.integer();
      if (a.done()) throw Failure{"expected a command, got end of line"};
      // Checked once before repeating, so a bad command fails even for 0.
      const std::size_t command = first + 2;
      // The tokens are copied for each round, as every run consumes its own Args from the start.
      for (std::uint64_t i = 0; i < times; ++i) run(line, tokens, command);
      if (times == 0) {
        // A count of 0 must leave the real script alone, so the command runs once on a throwaway
        // one. In check-only mode the image commands stop after their arguments and open no file.
        DrawScript scratch;
        Reader(scratch, nullptr).check_only().run(line, tokens, command);
      }
      return;
    }
    // The list that receives the command: 0 for the main list, n for overlays()[n - 1]. Taken
    // before the command runs, because an overlay command can change the depth.
    const std::size_t target = list_.overlay_depth();
    const std::size_t before = commands_of(target).size();
    command(name, a);
    a.end();
    // Fetched again because the command may have created the layer, in which case the earlier
    // lookup gave the shared empty list.
    const auto& after = commands_of(target);
    // The size test skips commands that added nothing, such as `size`; without it, an older
    // PushClip at the end would be noted again. A clip that is the first command of the main list
    // is stored under {0, 0}.
    if (after.size() > before && std::holds_alternative<dl::PushClip>(after.back())) {
      script_.pushed_clips[{target, after.size() - 1}] = list_.current_clip();
    }
  }

  void command(const std::string& name, Args& a) {
    if (name == "size") {
      script_.width = a.number();
      script_.height = a.number();
      // The scale is optional; without it the script keeps the value it had.
      if (!a.done()) script_.scale = a.number();
    } else if (name == "clear") {
      script_.clear = a.color();
    } else if (name == "rect") {
      rect(a);
    } else if (name == "gradient") {
      const Rect r = a.rect();
      // Radii have to come before the gradient, because rest() then takes everything up to the end
      // of the line.
      const dl::Radii radii = a.radii().value_or(dl::Radii{});
      const std::string_view text = a.rest();
      auto value = zss::parser::parse_gradient(text);
      // The parser returns a variant, so text that parses to something other than a gradient is
      // refused as well.
      const auto* gradient = value ? std::get_if<core::Gradient>(&value->value) : nullptr;
      if (!gradient) throw Failure{"invalid gradient " + debug_quoted(text)};
      list_.push_gradient_rect(r, *gradient, radii);
    } else if (name == "shadow" || name == "inner-shadow" || name == "glow") {
      const Rect r = a.rect();
      const Color color = a.color();
      const float blur = a.number(), ox = a.number(), oy = a.number();
      const dl::Radii radii = a.radii().value_or(dl::Radii{});
      if (name == "shadow") list_.push_shadow(r, color, blur, ox, oy, radii);
      if (name == "inner-shadow") list_.push_inner_shadow(r, color, blur, ox, oy, radii);
      if (name == "glow") list_.push_glow_shadow(r, color, blur, ox, oy, radii);
    } else if (name == "outline") {
      const Rect r = a.rect();
      const Color color = a.color();
      const float width = a.number(), offset = a.number();
      list_.push_outline(r, color, width, offset, a.radii().value_or(dl::Radii{}));
    } else if (name == "image") {
      image(a);
    } else if (name == "image-file") {
      image_file(a);
    } else if (name == "tile") {
      tile(a);
    } else if (name == "line") {
      const Color color = a.color();
      const float width = a.number();
      list_.push_line_strip(points(a), color, width);
    } else if (name == "polygon") {
      render::canvas::CanvasContext canvas;
      canvas.color = a.color();
      // `aa` is accepted only between the colour and the points, since points() reads numbers to
      // the end of the line.
      if (a.take("aa")) canvas.aa_width = a.number();
      canvas.fill_polygon(points(a));
      std::move(canvas).flush(list_);
    } else if (name == "text") {
      text(a);
    } else if (name == "cursor") {
      const float x = a.number(), y = a.number(), h = a.number(), size = a.number();
      const Color color = a.color();
      const std::string t = a.text();
      const std::uint64_t byte = a.integer();
      std::uint16_t weight = 400;
      if (a.take("weight")) weight = weight_of(a);
      list_.push_text_cursor_styled(t, byte, x, y, h, size, weight, color, std::nullopt);
    } else if (name == "selection") {
      const float x = a.number(), y = a.number(), h = a.number(), size = a.number();
      const Color color = a.color();
      const std::string t = a.text();
      const std::uint64_t start = a.integer(), end = a.integer();
      list_.push_text_selection(t, start, end, x, y, h, size, color);
    } else if (name == "clip") {
      const Rect r = a.rect();
      if (auto radii = a.radii()) {
        list_.push_clip_rounded(r, *radii);
      } else {
        list_.push_clip(r);
      }
    } else if (name == "pop-clip") {
      list_.pop_clip();
    } else if (name == "translate") {
      const float dx = a.number(), dy = a.number();
      list_.push_transform(core::Transform::translate(dx, dy));
    } else if (name == "scale") {
      const float sx = a.number();
      // One factor scales both axes: "scale 2" is the same as "scale 2 2".
      const float sy = a.done() ? sx : a.number();
      list_.push_transform(core::Transform::scale(sx, sy));
    } else if (name == "rotate") {
      list_.push_transform(core::Transform::rotate_degrees(a.number()));
    } else if (name == "matrix") {
      core::Transform t;
      // The six numbers are written in the order the `displaylist` tool prints them after "m=".
      for (float* m : {&t.m11, &t.m12, &t.m21, &t.m22, &t.m31, &t.m32}) *m = a.number();
      list_.push_transform(t);
    } else if (name == "pop-transform") {
      list_.pop_transform();
    } else if (name == "opacity") {
      list_.push_opacity(a.number());
    } else if (name == "pop-opacity") {
      list_.pop_opacity();
    } else if (name == "effect") {
      const Rect r = a.rect();
      // The effect form is the remainder of the line, so the bounds must be given first.
      const std::string_view form = a.rest();
      auto effect = parse_effect_form(form);
      if (!effect) throw Failure{"invalid effect " + debug_quoted(form)};
      list_.push_effect_layer(std::move(*effect), r);
    } else if (name == "pop-effect") {
      list_.pop_effect_layer();
    } else if (name == "zbarrier") {
      list_.push_z_barrier();
    } else if (name == "overlay") {
      list_.begin_overlay();
    } else if (name == "overlay-absolute") {
      list_.begin_overlay_absolute();
    } else if (name == "end-overlay") {
      list_.end_overlay();
    } else {
      throw Failure{"unknown command " + debug_quoted(name)};
    }
  }

  void rect(Args& a) {
    const Rect r = a.rect();
    const Color color = a.color();
    dl::Radii radii{};
    std::optional<dl::Border> border;
    std::optional<dl::SideBorders> sides;
    // Options may come in any order, and a repeated one replaces the earlier value. An unknown
    // word ends the loop and is left for end() to report.
    while (!a.done()) {
      if (auto given = a.radii()) {
        radii = *given;
      } else if (a.take("border")) {
        const float width = a.number();
        // The width is read beforehand since the script gives it first, while Border takes the
        // colour first.
        border = dl::Border{a.color(), width};
      } else if (a.take("sides")) {
        dl::SideBorders s;
        for (float& w : s.widths) w = a.number();
        s.color = a.color();
        sides = s;
      } else {
        break;
      }
    }
    // Side borders are tested first because that call also takes the plain border; testing
    // `border` first would drop the sides when both are given.
    if (sides) {
      list_.push_rect_per_side_border(r, color, radii, border, *sides);
    } else if (border) {
      list_.push_rect_bordered(r, color, radii, *border);
    } else {
      list_.push_rect(r, color, radii);
    }
  }

  void image(Args& a) {
    const Rect r = a.rect();
    const std::uint32_t id = a.integer_u32();
    // By default the whole image is drawn, uv 0,0 to 1,1, with a white, opaque tint.
    Rect uv{0, 0, 1, 1};
    Color tint{1, 1, 1, 1};
    while (!a.done()) {
      if (a.take("uv")) {
        uv = a.rect();
      } else if (a.take("tint")) {
        tint = a.color();
      } else {
        break;
      }
    }
    list_.push_image(r, id, uv, tint);
  }

  // Requested through the store and awaited, each wait bounded, so the
  // frame that follows has the pixels to upload.
  void image_file(Args& a) {
    const Rect r = a.rect();
    const std::string path = a.word();
    Color tint{1, 1, 1, 1};
    if (a.take("tint")) tint = a.color();
    // Placed after the argument reads, so a `repeat 0` still reports bad arguments, and before the
    // store is touched, so nothing is loaded.
    if (check_only_) return;
    auto& shared = *images().store;
    std::lock_guard lock(shared.mutex);
    auto [handle, state] = shared.store.request(gpu::image_source::Path{path});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // An image that is already loaded skips the loop. Otherwise each round waits up to 100 ms,
    // collects results and asks for the state again, until the state changes or ten seconds have
    // passed.
    while (state == gpu::ImageLoadState::Loading && std::chrono::steady_clock::now() < deadline) {
      (void)shared.store.wait_for_results(std::chrono::milliseconds(100));
      shared.store.poll_bg();
      state = shared.store.state_of(handle).value_or(gpu::ImageLoadState::Failed);
    }
    // Covers a failed load and a timeout alike, as a state still at Loading is not Ready either.
    if (state != gpu::ImageLoadState::Ready) throw Failure{"image " + debug_quoted(path) + " did not load"};
    script_.uses_images = true;
    list_.push_image(r, handle, {0, 0, 1, 1}, tint);
  }

  // A 256 x 256 image placed in the tile atlas, drawn from its slot.
  void tile(Args& a) {
    const Rect r = a.rect();
    const std::string path = a.word();
    gpu::TileKey key;
    key.x = a.integer_u32();
    key.y = a.integer_u32();
    key.z = small_integer(a);
    if (a.take("provider")) key.provider_id = small_integer(a);
    if (check_only_) return;
    auto bytes = read_file(path);
    if (!bytes) throw Failure{"cannot read " + debug_quoted(path)};
    auto image = gpu::decode_image_bytes({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    if (!image) throw Failure{"tile " + debug_quoted(path) + ": " + image.error()};
    // Checked before the insert, so that only pixels of exactly one tile's size reach the atlas.
    if (image->width != gpu::kTileSize || image->height != gpu::kTileSize) {
      throw Failure{"tile " + debug_quoted(path) + " is " + std::to_string(image->width) + "x" +
                    std::to_string(image->height) + ", not 256x256"};
    }
    auto& shared = *images().tiles;
    std::lock_guard lock(shared.mutex);
    const auto slot = shared.atlas.insert_tile(key, image->pixels);
    script_.uses_images = true;
    // The image id is 0 and the slot's four uv values select the tile.
    list_.push_image(r, 0, {slot->uv[0], slot->uv[1], slot->uv[2], slot->uv[3]}, {1, 1, 1, 1});
  }

  // Reads a value that must fit in eight bits: 255 passes, 256 is an error and is not wrapped to
  // 0.
  static std::uint8_t small_integer(Args& a) {
    const std::uint64_t v = a.integer();
    if (v > 255) throw Failure{"integer out of range: " + std::to_string(v)};
    return static_cast<std::uint8_t>(v);
  }

  // The given images, or the script's own made on first use.
  const ScriptImages& images() {
    if (images_ != nullptr) return *images_;
    ScriptImages& own = script_.own_images;
    // Store and tiles are filled together, so testing the store is enough. They belong to the
    // script and not to the Reader, so they remain after reading ends.
    if (!own.store) {
      auto trace = gpu::api::trace::create_instance(std::make_shared<gpu::api::trace::TraceLog>());
      auto context = gpu::create_headless(trace, 1, 1);
      own.store = std::make_shared<gpu::SharedImageStore>();
      own.tiles = std::make_shared<gpu::SharedTileAtlas>();
    }
    return own;
  }

  Reader& check_only() {
    check_only_ = true;
    return *this;
  }

  void text(Args& a) {
    const Rect bounds = a.rect();
    const float size = a.number();
    const Color color = a.color();
    const std::string t = a.text();
    std::uint16_t weight = 400;
    dl::TextAlign align;
    dl::TextDecoration decoration = dl::TextDecoration::None;
    std::optional<std::string> family;
    float spacing = 0;
    std::optional<core::TextShadow> shadow;
    // Options follow the quoted text in any order, and the last one of a kind wins. Unknown words
    // are left for end(), which fails the line.
    while (!a.done()) {
      if (a.take("weight")) {
        weight = weight_of(a);
      } else if (a.take("align")) {
        const std::uint64_t bits = a.integer();
        if (bits > 255) throw Failure{"integer out of range: " + std::to_string(bits)};
        align = dl::TextAlign{static_cast<std::uint8_t>(bits)};
      } else if (a.take("decoration")) {
        const std::string word = a.word();
        if (word == "underline") {
          decoration = dl::TextDecoration::Underline;
        } else if (word == "line-through") {
          decoration = dl::TextDecoration::LineThrough;
        } else {
          throw Failure{"expected underline or line-through, got " + debug_quoted(word)};
        }
      } else if (a.take("family")) {
        family = a.text();
      } else if (a.take("spacing")) {
        spacing = a.number();
      } else if (a.take("shadow")) {
        core::TextShadow s;
        s.offset_x = a.number();
        s.offset_y = a.number();
        s.color = a.color();
        shadow = s;
      } else {
        break;
      }
    }
    list_.push_text_full(t, bounds, color, size, align, decoration, weight, std::move(family), spacing, shadow);
  }

  static std::uint16_t weight_of(Args& a) {
    const std::uint64_t w = a.integer();
    if (w > 65535) throw Failure{"integer out of range: " + std::to_string(w)};
    return static_cast<std::uint16_t>(w);
  }

  // Reads x,y pairs to the end of the line, so it has to be the last read of a command. An odd
  // count fails with "expected a number", and no numbers at all give an empty vector.
  static std::vector<core::Point> points(Args& a) {
    std::vector<core::Point> out;
    while (!a.done()) {
      const float x = a.number(), y = a.number();
      out.push_back({x, y});
    }
    return out;
  }

  const dl::DisplayList::Commands& commands_of(std::size_t target) const {
    static const dl::DisplayList::Commands kNone;
    if (target == 0) return list_.commands();
    // The empty list stands in for a layer that has no entry yet, so its size counts as 0.
    return target <= list_.overlays().size() ? list_.overlays()[target - 1] : kNone;
  }

  DrawScript& script_;
  dl::DisplayList& list_;
  const ScriptImages* images_;
  bool check_only_ = false;  // a repeat of 0: arguments only
};

// Effect form parser over a text without spaces.
class EffectReader {
 public:
  // Expects text with its blanks already removed, as parse_effect_form() does, because read()
  // skips none.
  explicit EffectReader(std::string text) : text_(std::move(text)) {}

  std::optional<dl::Effect> read_all() {
    auto e = read();
    // The whole text must be used up; anything left after a complete effect makes the form
    // invalid.
    if (!e || pos_ != text_.size()) return std::nullopt;
    return e;
  }

 private:
  // Reads one effect at pos_ and leaves pos_ just after it. Chain members come back through here,
  // so chains can hold chains.
  std::optional<dl::Effect> read() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '(' && text_[pos_] != '[' && text_[pos_] != ',' &&
           text_[pos_] != ')' && text_[pos_] != ']') {
      ++pos_;
    }
    const std::string_view name = std::string_view(text_).substr(start, pos_ - start);
    std::optional<dl::EffectKind> kind;
    for (std::size_t k = 0; k < dl::kEffectKindCount; ++k) {
      const auto& info = dl::effect_kind_info(static_cast<dl::EffectKind>(k));
      // Names are matched against the kind table, so a kind added there is readable by its name.
      // Names that begin with "Reserved" are left out and count as unknown.
      if (info.name == name && name.substr(0, 8) != "Reserved") kind = info.kind;
    }
    if (!kind) return std::nullopt;
    const bool has_args = pos_ < text_.size() && (text_[pos_] == '(' || text_[pos_] == '[');
    if (*kind == dl::EffectKind::Chain) {
      if (!has_args) return std::nullopt;
      // A chain may use round or square brackets, but must close with the partner of the one it
      // opened with.
      const char close = text_[pos_++] == '(' ? ')' : ']';
      std::vector<dl::Effect> members;
      while (pos_ < text_.size() && text_[pos_] != close) {
        auto member = read();
        if (!member) return std::nullopt;
        members.push_back(std::move(*member));
        if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
      }
      // Running out of text means the closing bracket is absent, so the form is rejected.
      if (pos_ >= text_.size()) return std::nullopt;
      ++pos_;
      return dl::Effect::make_chain(std::move(members));
    }
    dl::Effect effect;
    effect.kind = *kind;
    // A bare name is enough; the parameters then keep the defaults of dl::Effect.
    if (!has_args) return effect;
    // Square brackets are for chains only.
    if (text_[pos_++] != '(') return std::nullopt;
    const std::size_t allowed = dl::effect_kind_info(*kind).params;
    std::size_t count = 0;
    while (pos_ < text_.size() && text_[pos_] != ')') {
      const std::size_t begin = pos_;
      while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != ')') ++pos_;
      auto value = support::parse_f32_text(std::string_view(text_).substr(begin, pos_ - begin));
      // The count is tested before the write, so a kind with two parameters fails at the third
      // value. Fewer values are accepted, and the rest keep their defaults.
      if (!value || count >= allowed) return std::nullopt;
      effect.p[count++] = *value;
      if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
    }
    if (pos_ >= text_.size()) return std::nullopt;
    ++pos_;
    return effect;
  }

  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string ScriptError::to_string() const { return "script:" + std::to_string(line) + ": " + message; }

// Removes spaces and tabs everywhere, so "(1, 2)" and "(1,2)" read alike.
std::optional<dl::Effect> parse_effect_form(std::string_view text) {
  std::string compact;
  for (char c : text) {
    if (c != ' ' && c != '\t') compact += c;
  }
  return EffectReader(std::move(compact)).read_all();
}

// Stops at the first failing line and returns its number, counted from 1 with blank and comment
// lines included. Empty text gives a script with no commands.
std::expected<DrawScript, ScriptError> read_draw_script(std::string_view text, const ScriptImages* images) {
  DrawScript script;
  Reader reader(script, images);
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line may lack a newline; the text then becomes empty and the loop ends. A final
    // newline adds no extra line.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    try {
      reader.run_line(line);
    } catch (const Failure& failure) {
      return std::unexpected(ScriptError{number, failure.message});
    }
  }
  return script;
}

std::optional<std::string> load_draw_script_text(std::span<const std::string_view> positional) {
  if (positional.empty() || positional[0] == "-") return read_stdin();
  if (auto text = read_file(std::string(positional[0]))) return text;
  (void)fail("cannot read " + std::string(positional[0]));
  return std::nullopt;
}

// Prints a script error to standard error as "script:LINE: message", so callers need only test for
// nullopt.
std::optional<DrawScript> read_draw_script_or_report(std::string_view text, const ScriptImages* images) {
  auto script = read_draw_script(text, images);
  if (!script) {
    std::fputs((script.error().to_string() + "\n").c_str(), stderr);
    return std::nullopt;
  }
  return std::move(*script);
}

// A nullopt from either step has already been reported, so the caller should not print it again.
std::optional<DrawScript> load_draw_script(std::span<const std::string_view> positional) {
  auto text = load_draw_script_text(positional);
  if (!text) return std::nullopt;
  return read_draw_script_or_report(*text);
}

}  // namespace lumbra2_inspect
