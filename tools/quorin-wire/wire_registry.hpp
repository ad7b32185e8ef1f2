#pragma once
// The record types the inspection tool knows, by name.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quorin_common/wire/decode.hpp"

namespace quorin_tools {

enum class ReadPath { Body, WebSocket, Buffered };

struct WireType {
  std::string_view name;
  // Reads the input as TYPE (or a list of TYPE) and writes its compact text
  // to stdout, without the line end.
  std::function<quorin_common::wire::Status(std::string input, ReadPath path, bool list)> decode;
};

// Standard output by length, in pieces.
void write_piece(std::string_view text);

template <class T>
quorin_common::wire::Status decode_as(std::string input, ReadPath path) {
  using namespace quorin_common::wire;
  Result<T> r = path == ReadPath::Buffered ? from_buffered<T>(input)
                : path == ReadPath::WebSocket ? from_ws_text<T>(input)
                                              : from_body<T>(input);
  // The records hold all they need; a large body need not stay while they
  // are written.
  std::string().swap(input);
  if (!r) return std::unexpected(std::move(r.error()));
  JsonWriter w;
  w.flush_to(write_piece);
  Serde<T>::write(w, *r);
  write_piece(w.take());
  return {};
}

template <class T>
WireType wire_type(std::string_view name) {
  return {name, [](std::string input, ReadPath path, bool list) {
            return list ? decode_as<std::vector<T>>(std::move(input), path) : decode_as<T>(std::move(input), path);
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
