#pragma once
// The record types the inspection tool knows, by name.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quorin_common/wire/decode.hpp"

namespace quorin_tools {

enum class ReadPath { Body, WebSocket, Buffered };

// The document on standard input. A regular file is mapped rather than
// copied, and while a list that is the whole body is read, the pages behind
// the reader are handed back: a large body and its records need not be held
// at once. Pages handed back read again from the file should an error's
// position need them.
class Input {
 public:
  static Input from_stdin();
  Input(Input&& other) noexcept;
  Input& operator=(Input&&) = delete;
  ~Input();

  std::string_view text() const { return text_; }
  // The reader is past `offset`; the whole pages before it may go.
  void read_up_to(std::size_t offset);
  // The records hold all they need; the body need not stay while they are
  // written.
  void release();

 private:
  Input() = default;
  std::string copy_;        // a pipe or terminal
  void* mapped_ = nullptr;  // a regular file
  std::size_t mapped_size_ = 0;
  std::size_t released_ = 0;
  std::string_view text_;
};

struct WireType {
  std::string_view name;
  // Reads the input as TYPE (or a list of TYPE) and writes its compact text
  // to stdout, without the line end.
  std::function<quorin_common::wire::Status(Input& input, ReadPath path, bool list)> decode;
};

// Standard output by length, in pieces.
void write_piece(std::string_view text);

template <class T>
quorin_common::wire::Status decode_as(Input& input, ReadPath path) {
  using namespace quorin_common::wire;
  auto progress = [&](std::size_t offset) { input.read_up_to(offset); };
  Result<T> r = path == ReadPath::Buffered ? from_buffered<T>(input.text())
                : path == ReadPath::WebSocket ? from_ws_text<T>(input.text())
                                              : from_body<T>(input.text(), progress);
  input.release();
  if (!r) return std::unexpected(std::move(r.error()));
  JsonWriter w;
  w.flush_to(write_piece);
  Serde<T>::write(w, *r);
  write_piece(w.take());
  return {};
}

template <class T>
WireType wire_type(std::string_view name) {
  return {name, [](Input& input, ReadPath path, bool list) {
            return list ? decode_as<std::vector<T>>(input, path) : decode_as<T>(input, path);
          }};
}

const std::vector<WireType>& wire_types();

// Output by length, so a text holding a NUL is written whole.
void write_line(std::string_view text);        // stdout
void write_error_line(std::string_view text);  // stderr
// All of standard input.
std::string read_stdin();

// Each area adds its types in a file of its own (wire_types_*.cpp).
void add_base_types(std::vector<WireType>& out);
void add_model_types_a(std::vector<WireType>& out);     // devices .. overrides
void add_model_types_b(std::vector<WireType>& out);     // archive status .. driver config
void add_protocol_types(std::vector<WireType>& out);    // requests, responses, WebSocket messages

// Further subcommands; each returns the exit code.
int settings_entry_command(int argc, char** argv);  // quorin-wire settings-entry ...
int encode_client_command(int argc, char** argv);   // quorin-wire encode-client KIND [ARGS]
int debug_command(int argc, char** argv);           // quorin-wire debug TYPE < document

}  // namespace quorin_tools
