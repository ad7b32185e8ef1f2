/*
 * Reads a value stored as a tag, which names a variant, beside its content. The visitor accepts an
 * object with the two keys in either order, or an array of tag and content. It turns the tag into
 * an index and passes that index to the caller's function, which reads the content. If the content
 * comes first, it is buffered until the tag is known.
 */
#include "quorin_common/protocol/tagged.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "quorin_common/wire/content.hpp"

namespace quorin_common::protocol::detail {

namespace {

using wire::Deserializer;
using wire::Result;
using wire::Status;

enum class EnvelopeKey { Tag, Content, Other };

class EnvelopeKeyVisitor final : public wire::Visitor {
 public:
  EnvelopeKeyVisitor(const AdjacentTagging& tagging, EnvelopeKey& out) : tagging_(tagging), out_(out) {}
  std::string expecting() const override {
    return fmt::format("\"{}\", \"{}\", or other ignored fields", tagging_.tag, tagging_.content);
  }
  // An unknown key is not an error here; it is marked as Other so that the caller can skip its
  // value.
  Status visit_str(std::string_view v) override {
    if (v == tagging_.tag) out_ = EnvelopeKey::Tag;
    else if (v == tagging_.content) out_ = EnvelopeKey::Content;
    else out_ = EnvelopeKey::Other;
    return {};
  }

 private:
  // Both are references, so the tagging and the key variable must outlive the visitor.
  const AdjacentTagging& tagging_;
  EnvelopeKey& out_;
};

class AdjacentVisitor final : public wire::Visitor {
 public:
  AdjacentVisitor(const AdjacentTagging& tagging, ReadVariantContent read) : tagging_(tagging), read_(read) {}

  std::string expecting() const override { return std::string(tagging_.expecting); }

  // With the names t and c, {"x":0,"c":5,"t":"a"} skips x, buffers 5, reads "a" into the index and
  // then reads the buffered 5. With t before c the content is read straight from the input.
  Status visit_map(wire::MapAccess& map) override {
    auto first = next_relevant_key(map);
    if (!first) return std::unexpected(std::move(first.error()));
    // An empty object, or one with other keys alone, is reported as lacking the tag.
    if (!*first) return std::unexpected(wire::missing_field(tagging_.tag));

    int index = -1;
    if (**first == EnvelopeKey::Tag) {
      WIRE_TRY(map.next_value([&](Deserializer& d) { return read_tag(d, index); }));
      auto second = next_relevant_key(map);
      if (!second) return std::unexpected(std::move(second.error()));
      // Every variant has content.
      if (!*second) return std::unexpected(wire::missing_field(tagging_.content));
      if (**second == EnvelopeKey::Tag) return std::unexpected(wire::duplicate_field(tagging_.tag));
      WIRE_TRY(map.next_value([&](Deserializer& d) { return read_(index, d); }));
      return remaining_keys(map);
    }

    // The content cannot be read into its type yet, because the variant is still unknown. The
    // buffer must live until read_ has finished with it.
    wire::Content content;
    WIRE_TRY(map.next_value([&](Deserializer& d) { return wire::read_content(d, content); }));
    auto second = next_relevant_key(map);
    if (!second) return std::unexpected(std::move(second.error()));
    if (!*second) return std::unexpected(wire::missing_field(tagging_.tag));
    if (**second == EnvelopeKey::Content) return std::unexpected(wire::duplicate_field(tagging_.content));
    WIRE_TRY(map.next_value([&](Deserializer& d) { return read_tag(d, index); }));
    wire::ContentDeserializer buffered(content);
    WIRE_TRY(read_(index, buffered));
    return remaining_keys(map);
  }

  Status visit_seq(wire::SeqAccess& seq) override {
    int index = -1;
    auto more = seq.next_element([&](Deserializer& d) {
      wire::VariantIdVisitor id(tagging_.names, index);
      return d.deserialize_identifier(id);
    });
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return std::unexpected(wire::invalid_length(0, tagging_.expecting));
    // The index is set by the first element, so the order of these two calls matters.
    more = seq.next_element([&](Deserializer& d) { return read_(index, d); });
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return std::unexpected(wire::invalid_length(1, tagging_.expecting));
    return {};
  }

 private:
  // The next `tag` or `content` key, skipping other members; none at the end.
  Result<std::optional<EnvelopeKey>> next_relevant_key(wire::MapAccess& map) {
    while (true) {
      // Reset on each round, so that a skipped key leaves nothing behind for the next one.
      EnvelopeKey key = EnvelopeKey::Other;
      auto more = map.next_key([&](Deserializer& d) {
        EnvelopeKeyVisitor v(tagging_, key);
        return d.deserialize_identifier(v);
      });
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return std::optional<EnvelopeKey>();
      if (key != EnvelopeKey::Other) return std::optional<EnvelopeKey>(key);
      // The value of a skipped key has to be consumed before the next key can be read.
      WIRE_TRY(map.next_value([](Deserializer& d) { return wire::ignore_value(d); }));
    }
  }

  // After the content only other keys may follow.
  Status remaining_keys(wire::MapAccess& map) {
    // Runs on to the end of the object, so trailing unknown members are consumed and a second tag
    // or content is reported as a duplicate.
    auto next = next_relevant_key(map);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    return std::unexpected(
        wire::duplicate_field(**next == EnvelopeKey::Tag ? tagging_.tag : tagging_.content));
  }

  // A string, or a one-key object whose value is null (from buffered
  // content also an empty object).
  Status read_tag(Deserializer& d, int& index) {
    return wire::read_unit_enum(d, tagging_.names, tagging_.expecting, index);
  }

  const AdjacentTagging& tagging_;
  ReadVariantContent read_;
};

}  // namespace

// The visitor lives on this stack frame and holds a reference to the tagging, so both are needed
// only until the call returns.
Status read_adjacently_tagged(Deserializer& d, const AdjacentTagging& tagging, ReadVariantContent read) {
  AdjacentVisitor v(tagging, read);
  return d.deserialize_struct(v);
}

}  // namespace quorin_common::protocol::detail
