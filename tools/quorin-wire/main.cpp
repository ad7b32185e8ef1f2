// quorin-wire: reads and writes the records exchanged with the server, so each
// record can be tried from a shell.
//
//   quorin-wire types
//   quorin-wire decode TYPE [--list] [--from body|ws|buffered]   < document
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "wire_registry.hpp"

namespace {

int usage() {
  std::fputs(
      "usage: quorin-wire types\n"
      "       quorin-wire decode TYPE [--list] [--from body|ws|buffered] < document\n",
      stderr);
  return 2;
}

std::string read_stdin() {
  std::string s((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  return s;
}

int decode(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string_view name = argv[2];
  bool list = false;
  auto path = quorin_tools::ReadPath::Body;
  for (int i = 3; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--list") {
      list = true;
    } else if (a == "--from" && i + 1 < argc) {
      std::string_view p = argv[++i];
      if (p == "body") path = quorin_tools::ReadPath::Body;
      else if (p == "ws") path = quorin_tools::ReadPath::WebSocket;
      else if (p == "buffered") path = quorin_tools::ReadPath::Buffered;
      else return usage();
    } else {
      return usage();
    }
  }
  for (const auto& t : quorin_tools::wire_types()) {
    if (t.name != name) continue;
    std::string input = read_stdin();
    auto r = t.decode(input, path, list);
    if (!r) {
      std::printf("%s\n", r.error().to_string().c_str());
      return 1;
    }
    std::printf("%s\n", r->c_str());
    return 0;
  }
  std::fprintf(stderr, "quorin-wire: unknown type %.*s (see: quorin-wire types)\n", static_cast<int>(name.size()),
               name.data());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string_view cmd = argv[1];
  if (cmd == "types") {
    for (const auto& t : quorin_tools::wire_types()) std::printf("%.*s\n", static_cast<int>(t.name.size()), t.name.data());
    return 0;
  }
  if (cmd == "decode") return decode(argc, argv);
  if (cmd == "settings-entry") return quorin_tools::settings_entry_command(argc, argv);
  if (cmd == "encode-client") return quorin_tools::encode_client_command(argc, argv);
  if (cmd == "debug") return quorin_tools::debug_command(argc, argv);
  return usage();
}
