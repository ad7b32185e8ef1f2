/*
 * Carries the settings of a multi-line text field, with none of its live editing state. with_text
 * starts a chain of setters; each takes the widget as an rvalue and returns it by move, so a named
 * object must go through std::move to be configured. create_element builds the element that owns
 * cursor, selection and scrolling, while can_update tells whether an existing element can take a
 * newer widget instead.
 */
#pragma once
// A plain-text editor of several lines: word wrapping, line numbers, a
// vertical scrollbar, mouse and keyboard selection. The element is in
// multiline_edit/element.hpp.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lumbra2/widget/widget.hpp"
#include "lumbra2/widgets/shared_callback.hpp"

namespace lumbra2::widgets::input {

class MultilineTextEdit final : public widget::Widget {
 public:
  using Callback = SharedCallback<std::string_view>;

  MultilineTextEdit() = default;
  static MultilineTextEdit with_text(std::string text) {
    MultilineTextEdit e;
    e.text = std::move(text);
    return e;
  }

  MultilineTextEdit placeholder(std::string text) && {
    placeholder_ = std::move(text);
    return std::move(*this);
  }
  MultilineTextEdit min_rows(std::uint64_t n) && {
    min_rows_ = n;
    return std::move(*this);
  }
  MultilineTextEdit max_rows(std::uint64_t n) && {
    max_rows_ = n;
    return std::move(*this);
  }
  MultilineTextEdit read_only(bool on) && {
    read_only_ = on;
    return std::move(*this);
  }
  MultilineTextEdit line_numbers(bool on) && {
    line_numbers_ = on;
    return std::move(*this);
  }
  MultilineTextEdit word_wrap(bool on) && {
    word_wrap_ = on;
    return std::move(*this);
  }
  MultilineTextEdit auto_height(bool on) && {
    auto_height_ = on;
    return std::move(*this);
  }
  MultilineTextEdit submit_on_enter(bool on) && {
    submit_on_enter_ = on;
    return std::move(*this);
  }
  template <class F>
  MultilineTextEdit on_change(F f) && {
    on_change_.emplace(std::move(f));
    return std::move(*this);
  }
  template <class F>
  MultilineTextEdit on_submit(F f) && {
    on_submit_.emplace(std::move(f));
    return std::move(*this);
  }

  std::unique_ptr<widget::Element> create_element() const override;
  bool can_update(const widget::Element& element) const override;

  // Read only while auto_height_ is on; left unset, the field grows with its text.
  std::optional<std::uint64_t> max_rows_;
  std::string text;
  std::string placeholder_;
  // Applies with or without auto height, but a smaller max_rows_ wins over it.
  std::uint64_t min_rows_ = 3;
  std::optional<Callback> on_change_;
  std::optional<Callback> on_submit_;
  bool read_only_ = false;
  bool line_numbers_ = false;
  bool word_wrap_ = true;
  bool auto_height_ = false;
  // When on, plain Enter calls on_submit_ and inserts nothing; Shift+Enter still breaks the line.
  bool submit_on_enter_ = false;
};

}  // namespace lumbra2::widgets::input
