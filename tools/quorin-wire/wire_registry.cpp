#include "wire_registry.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <iterator>

namespace quorin_tools {

const std::vector<WireType>& wire_types() {
  static const std::vector<WireType> types = [] {
    std::vector<WireType> t;
    add_base_types(t);
    add_model_types_a(t);
    add_model_types_b(t);
    add_protocol_types(t);
    return t;
  }();
  return types;
}

namespace {
void write_to(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
}
}  // namespace

void write_line(std::string_view text) { write_to(stdout, text); }

void write_piece(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void write_error_line(std::string_view text) { write_to(stderr, text); }

std::string read_stdin() {
  std::string out;
  // A file given as input is read into room of its size at once.
  struct stat st {};
  if (fstat(0, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) out.append(buf, n);
  return out;
}

}  // namespace quorin_tools
