// The widget form's visual and drag widgets: Card, Divider, ProgressBar,
// Chip, Image, Draggable and DropArea.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "inspect.hpp"
#include "lumbra2/widgets/overlay/draggable.hpp"
#include "lumbra2/widgets/overlay/drop_area.hpp"
#include "lumbra2/widgets/visual/card.hpp"
#include "lumbra2/widgets/visual/chip.hpp"
#include "lumbra2/widgets/visual/divider.hpp"
#include "lumbra2/widgets/visual/image.hpp"
#include "lumbra2/widgets/visual/progress_bar.hpp"
#include "widget_form.hpp"

namespace lumbra2_inspect::widget_form {
namespace {

using namespace lumbra2::widgets::visual;
using lumbra2::input::DragData;
using lumbra2::input::Point;
using lumbra2::widgets::overlay::Draggable;
using lumbra2::widgets::overlay::DropArea;
using lumbra2::widgets::overlay::DropInfo;
namespace image_source = lumbra2::gpu::image_source;
using Pixels = std::shared_ptr<const std::vector<std::uint8_t>>;

// Makes widgets buildable by name from JSON arguments: static Registration objects pair a widget's
// name with a lambda that constructs it and with named methods, some with a child setter too. The
// lambdas receive their arguments as Args, check the count and read by position, often through the
// small readers at the top. A method takes the widget by value, moves it through the setter and
// returns the result, so calls can be chained. Image is built by a longer function that picks the
// source from a leading kind word. The code relies on Args::fail not returning, since later steps
// use the checked values.
bool flag_of(const Args& a) {
  a.count(1);
  return a.boolean(0);
}
// For calls whose sole argument is a text; calls with more arguments do their own count and read
// by index.
std::string text_of(const Args& a) {
  a.count(1);
  return a.text(0);
}
float number_of(const Args& a) {
  a.count(1);
  return a.number(0);
}
// Reads argument i without checking the count, so the caller must have done that; image_of does it
// once for the whole argument list.
std::uint32_t side_of(const Args& a, std::size_t i) {
  const float n = a.number(i);
  // The range tests come before the cast because converting a float outside the target's range is
  // undefined. The round trip then catches fractions: 2.5 becomes 2, which differs from 2.5 and
  // fails, while 64 comes back unchanged. Both ends, 0 and 65536, are accepted.
  if (n < 0 || n > 65536 || n != static_cast<float>(static_cast<std::uint32_t>(n))) {
    a.fail("a side must be a whole number from 0 to 65536");
  }
  return static_cast<std::uint32_t>(n);
}

// "#RRGGBBAA" as four bytes, as a pixel holds them.
std::array<std::uint8_t, 4> pixel_of(const Args& a, std::size_t i) {
  const std::string text = a.text(i);
  std::array<std::uint8_t, 4> rgba{};
  // Gives a digit's value in either letter case, and -1 for other characters, which the loop below
  // tests before combining digits.
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // The length must be settled before the loop, which reads up to text[8] without a bounds check.
  // The alpha digits are required, so "#FF8000" is refused.
  if (text.size() != 9 || text[0] != '#') a.fail("a pixel is #RRGGBBAA");
  for (std::size_t k = 0; k < 4; ++k) {
    // Byte k sits at characters 1 + 2k and 2 + 2k, after the '#'. For "#FF800040", k = 1 reads '8'
    // and '0' and stores 8 * 16 + 0 = 128; the whole text gives 255, 128, 0, 64.
    const int high = hex(text[1 + 2 * k]);
    const int low = hex(text[2 + 2 * k]);
    if (high < 0 || low < 0) a.fail("a pixel is #RRGGBBAA");
    rgba[k] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return rgba;
}

// ["rgba", KEY, W, H, "#RRGGBBAA"], ["path", FILE], ["bytes", KEY, FILE] or
// ["url", URL].
Image image_of(const Args& a) {
  // The kind word must exist before text(0) is read; each branch then checks its own total count,
  // which includes the kind word.
  if (a.size() == 0) a.fail("needs a source kind: rgba, path, bytes or url");
  const std::string kind = a.text(0);
  if (kind == "rgba") {
    a.count(5);
    const std::uint32_t w = side_of(a, 2);
    const std::uint32_t h = side_of(a, 3);
    const std::array<std::uint8_t, 4> rgba = pixel_of(a, 4);
    std::vector<std::uint8_t> pixels;
    // Widening w first makes the product a size_t: with 64 bits, 65536 * 65536 is 2^32, where
    // 32-bit arithmetic would wrap to 0. The same form bounds the loop below. A 2 by 3 image takes
    // 24 bytes, and a side of 0 leaves the buffer empty.
    pixels.reserve(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    // The buffer is moved into a shared constant vector, so the pixels aren't copied again here
    // and can't be changed through that pointer.
    return Image::from_rgba(a.text(1), w, h, std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels)));
  }
  if (kind == "path") {
    a.count(2);
    return Image(image_source::Path{a.text(1)});
  }
  if (kind == "bytes") {
    a.count(3);
    const std::string file = a.text(2);
    // The file is read while the widget is being built, so an unreadable file fails here with its
    // name. The path branch differs: it hands over the file name without opening it.
    const std::optional<std::string> bytes = read_file(file);
    if (!bytes) a.fail("cannot read " + file);
    // Copies the characters of the string into a byte vector, the type the source holds; the text
    // from argument 1 goes along as its key.
    return Image(image_source::Bytes{a.text(1), std::make_shared<const std::vector<std::uint8_t>>(bytes->begin(),
                                                                                                    bytes->end())});
  }
  if (kind == "url") {
    a.count(2);
    return Image(image_source::Url{a.text(1)});
  }
  // Ends the function without a return value, which is sound because fail doesn't come back.
  a.fail("unknown source kind " + kind);
}

// The words that the "fit" method takes, matched to their enumerators; a new ImageFit value needs
// an entry here before it can be named.
constexpr std::pair<std::string_view, ImageFit> kFits[] = {
    {"Contain", ImageFit::Contain}, {"Cover", ImageFit::Cover}, {"Fill", ImageFit::Fill}, {"Natural", ImageFit::Natural}};

// The one argument is itself a list, so the count is 1 however many texts it holds. An empty list
// passes and gives an empty vector; a single item that isn't a string fails the whole call.
std::vector<std::string> texts_of(const Args& a) {
  a.count(1);
  const json& list = a.at(0);
  if (!list.is_array()) a.fail("needs a list of texts");
  std::vector<std::string> texts;
  for (const json& item : list) {
    if (!item.is_string()) a.fail("needs a list of texts");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

const Registration<Card> kCard = Registration<Card>("Card", [](const Args& a) {
                                   a.count(0);
                                   return Card();
                                 }).child([](Card w, NodeWidget child) { return std::move(w).child(std::move(child)); });

// The constructor takes no arguments; orientation, length and inset are set afterwards through
// methods, each with one argument of its own.
const Registration<Divider> kDivider =
    Registration<Divider>("Divider",
                          [](const Args& a) {
                            a.count(0);
                            return Divider();
                          })
        .method("vertical", [](Divider w, const Args& a) { return std::move(w).vertical(flag_of(a)); })
        .method("length", [](Divider w, const Args& a) { return std::move(w).length(number_of(a)); })
        .method("inset", [](Divider w, const Args& a) { return std::move(w).inset(number_of(a)); });

// The value is a required constructor argument, even for a bar that is then made indeterminate. No
// range is checked here; the number is passed on as read.
const Registration<ProgressBar> kProgressBar =
    Registration<ProgressBar>("ProgressBar", [](const Args& a) { return ProgressBar::with_value(number_of(a)); })
        .method("indeterminate", [](ProgressBar w, const Args& a) { return std::move(w).indeterminate(flag_of(a)); })
        .method("show_label", [](ProgressBar w, const Args& a) { return std::move(w).show_label(flag_of(a)); });

// The callbacks carry no values, hence the empty template list; the name given to callback is the
// same as the method's.
const Registration<Chip> kChip =
    Registration<Chip>("Chip", [](const Args& a) { return Chip(text_of(a)); })
        .method("icon", [](Chip w, const Args& a) { return std::move(w).icon(text_of(a)); })
        .method("deletable", [](Chip w, const Args& a) { return std::move(w).deletable(flag_of(a)); })
        .method("selected", [](Chip w, const Args& a) { return std::move(w).selected(flag_of(a)); })
        .method("disabled", [](Chip w, const Args& a) { return std::move(w).disabled(flag_of(a)); })
        .method("on_click", [](Chip w, const Args& a) { return std::move(w).on_click(a.callback<>("on_click")); })
        .method("on_delete", [](Chip w, const Args& a) { return std::move(w).on_delete(a.callback<>("on_delete")); });

const Registration<Image> kImage =
    Registration<Image>("Image", image_of)
        .method("fit",
                [](Image w, const Args& a) {
                  a.count(1);
                  return std::move(w).fit(a.enumerator<ImageFit>(0, kFits));
                })
        .method("tint", [](Image w, const Args& a) {
          a.count(1);
          return std::move(w).tint(a.color(0));
        });

const Registration<Draggable> kDraggable =
    Registration<Draggable>("Draggable",
                            [](const Args& a) {
                              a.count(2);
                              return Draggable(a.text(0), a.text(1));
                            })
        .method("label", [](Draggable w, const Args& a) { return std::move(w).label(text_of(a)); })
        .method("threshold", [](Draggable w, const Args& a) { return std::move(w).threshold(number_of(a)); })
        .method("on_click",
                [](Draggable w, const Args& a) { return std::move(w).on_click(a.callback<>("on_click")); })
        .method("on_double_click",
                [](Draggable w, const Args& a) {
                  return std::move(w).on_double_click(a.callback<>("on_double_click"));
                })
        .child([](Draggable w, NodeWidget child) { return std::move(w).child(std::move(child)); });

const Registration<DropArea> kDropArea =
    Registration<DropArea>("DropArea",
                           [](const Args& a) {
                             a.count(0);
                             return DropArea();
                           })
        .method("accept_types", [](DropArea w, const Args& a) { return std::move(w).accept_types(texts_of(a)); })
        .method("on_drag_enter",
                [](DropArea w, const Args& a) { return std::move(w).on_drag_enter(a.callback<>("on_drag_enter")); })
        .method("on_drag_leave",
                [](DropArea w, const Args& a) { return std::move(w).on_drag_leave(a.callback<>("on_drag_leave")); })
        .method("on_drop",
                [](DropArea w, const Args& a) {
                  // The template arguments fix what is reported: two texts, passed in the order
                  // drag type, then payload. The lambda captures the callback by copy because it
                  // is kept by the widget beyond this call, when the local is gone.
                  auto line = a.callback<std::string, std::string>("on_drop");
                  return std::move(w).on_drop([line](const DragData& d) { line(d.drag_type, d.payload); });
                })
        .method("on_drop_info",
                [](DropArea w, const Args& a) {
                  // Same scheme with two points added. Both have type Point, so swapping position
                  // and local_position would still compile; the order must stay as it is.
                  auto line = a.callback<std::string, std::string, Point, Point>("on_drop_info");
                  return std::move(w).on_drop_info([line](const DropInfo& d) {
                    line(d.data.drag_type, d.data.payload, d.position, d.local_position);
                  });
                })
        .child([](DropArea w, NodeWidget child) { return std::move(w).child(std::move(child)); });

}  // namespace
}  // namespace lumbra2_inspect::widget_form
