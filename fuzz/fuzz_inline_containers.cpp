// Runs operation scripts on support::InlineVector (in place, heap-only and
// growing past its place) and support::InlineText, each beside a standard
// container doing the same; after every step both hold the same contents.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "op_reader.hpp"
#include "support/inline_text.hpp"
#include "support/inline_vector.hpp"

namespace {

using fuzz::expect;

// Texts long enough to live on the heap, so a lost or doubled element is
// a leak or a double free that the sanitizers see.
std::string element(std::uint8_t b) { return std::string(b % 4 == 0 ? 40 : b % 7, static_cast<char>('a' + b % 26)); }

// The model decides what is safe to read: front() and back() are reached only when it holds
// elements, since calling them on an empty container is undefined.
template <std::size_t N>
void check(const support::InlineVector<std::string, N>& v, const std::vector<std::string>& model) {
  expect(v.size() == model.size(), "vector size");
  expect(v.empty() == model.empty(), "vector empty");
  expect(v == model, "vector contents");
  expect(v.capacity() >= v.size(), "vector capacity below its size");
  if (!model.empty()) {
    expect(v.front() == model.front() && v.back() == model.back(), "vector ends");
    // Counts down in step with the reverse iterator: with three elements the indices compared are
    // 2, 1, 0.
    std::size_t i = model.size();
    for (auto it = v.rbegin(); it != v.rend(); ++it) expect(*it == model[--i], "vector reverse order");
  }
}

// Each step takes two bytes, the operation and its argument. A script that ends after the
// operation byte gets argument 0, so the loop always finishes.
template <std::size_t N>
void run_vector(fuzz::OpReader& in) {
  using Vector = support::InlineVector<std::string, N>;
  Vector v;
  std::vector<std::string> model;
  while (!in.done()) {
    const std::uint8_t op = in.byte();
    const std::uint8_t arg = in.byte();
    // Ranges over size + 1 places so that an insert can also land at the end: size 3 and arg 7
    // give 3, the end. Cases that need an existing element reduce it again by the size, which
    // turns that 3 into 0.
    const std::size_t at = model.empty() ? 0 : arg % (model.size() + 1);
    switch (op % 13) {
      case 0:
        v.push_back(element(arg));
        model.push_back(element(arg));
        break;
      case 1:
        v.emplace_back(static_cast<std::size_t>(arg % 50), 'e');
        model.emplace_back(static_cast<std::size_t>(arg % 50), 'e');
        break;
      case 2:  // an element of its own, which growing may move
        if (!model.empty()) {
          v.push_back(v[at % model.size()]);
          model.push_back(model[at % model.size()]);
        }
        break;
      case 3:
        v.insert(v.begin() + at, element(arg));
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), element(arg));
        break;
      case 4: {
        // Zero to five equal elements; arg 6 gives an empty range, whose insertion must change
        // nothing.
        std::vector<std::string> range(arg % 6, element(arg));
        v.insert(v.begin() + at, range.begin(), range.end());
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), range.begin(), range.end());
        break;
      }
      case 5:
        if (!model.empty()) {
          v.erase(v.begin() + at % model.size());
          model.erase(model.begin() + static_cast<std::ptrdiff_t>(at % model.size()));
        }
        break;
      case 6:
        v.clear();
        model.clear();
        break;
      case 7:
        // No model step: reserving may move the elements but must leave contents and size as they
        // were.
        v.reserve(arg % 40);
        break;
      case 8: {
        Vector copy(v);
        check(copy, model);
        // Emptying v first means the next assignment has to bring every element back from the
        // copy.
        v = Vector();
        v = copy;
        break;
      }
      case 9: {
        // v is assigned again before the closing check, so nothing is asserted about what a
        // moved-from vector holds.
        Vector moved(std::move(v));
        check(moved, model);
        v = std::move(moved);
        break;
      }
      case 10: {
        // Starts with two elements of its own, so the assignment has to replace contents as well
        // as copy them.
        Vector other{element(arg), element(arg + 1)};
        other = v;
        check(other, model);
        other = std::move(v);
        v = other;
        break;
      }
      case 11:
        v = {element(arg)};
        model = {element(arg)};
        break;
      case 12:
        if (!model.empty()) {
          // The sum narrows to a byte on the call, so arg 254 becomes 1; both sides wrap alike.
          v[at % model.size()] = element(arg + 3);
          model[at % model.size()] = element(arg + 3);
        }
        break;
    }
    check(v, model);
  }
}

void check(const support::InlineText& t, const std::string& model) {
  expect(t.view() == model, "text contents");
  expect(t.size() == model.size() && t.empty() == model.empty(), "text size");
  expect(t.c_str()[t.size()] == '\0', "text not NUL-terminated");
  expect(std::string(t) == model, "text as string");
}

void run_text(fuzz::OpReader& in) {
  support::InlineText t;
  std::string model;
  while (!in.done()) {
    const std::uint8_t op = in.byte();
    switch (op % 7) {
      case 0: {
        const std::string_view text = in.text(80);
        t = text;
        model = text;
        break;
      }
      case 1: {  // a piece of itself
        // At most the size, because substr throws beyond it. The length may overshoot and is
        // clamped: for "abcd", bytes 7 and 200 give from 2 and the piece "cd". An empty text
        // spends no byte on the start.
        const std::size_t from = model.empty() ? 0 : in.byte() % (model.size() + 1);
        const std::size_t n = in.byte();
        // The view points into t's own storage, so assign must cope with a source that overlaps
        // its destination.
        t.assign(t.view().substr(from, n));
        model = model.substr(from, n);
        break;
      }
      case 2: {
        const std::size_t n = in.byte() % 70;
        const char fill = static_cast<char>(in.byte());
        // All n characters are written before the closing check reads them.
        char* out = t.assign_for_overwrite(n);
        for (std::size_t i = 0; i < n; ++i) out[i] = fill;
        model.assign(n, fill);
        break;
      }
      case 3: {
        support::InlineText copy(t);
        check(copy, model);
        t = support::InlineText(in.text(40));
        t = copy;
        break;
      }
      case 4: {
        support::InlineText moved(std::move(t));
        check(moved, model);
        // Unlike the vector case, a moved-from text is required to be empty.
        check(t, "");
        t = std::move(moved);
        break;
      }
      case 5: {
        const support::InlineText& same = t;
        // Self-assignment through a second name; the contents must survive it.
        t = same;
        break;
      }
      case 6: {
        support::InlineText other(in.text(50));
        std::string other_model(other.view());
        std::swap(t, other);
        std::swap(model, other_model);
        // Checks one half of the swap; the check after the switch covers t.
        check(other, other_model);
        break;
      }
    }
    check(t, model);
  }
}

}  // namespace

// The first byte picks the container and the rest is its script. Empty input reads as 0 and runs
// an empty vector script.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::OpReader in(data, size);
  switch (in.byte() % 3) {
    case 0:
      run_vector<3>(in);
      break;
    case 1:
      run_vector<0>(in);
      break;
    case 2:
      run_text(in);
      break;
  }
  return 0;
}
