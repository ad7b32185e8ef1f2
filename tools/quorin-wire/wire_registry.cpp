#include "wire_registry.hpp"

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

void write_error_line(std::string_view text) { write_to(stderr, text); }

std::string read_stdin() {
  return std::string((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
}

}  // namespace quorin_tools
