// quorin-wire: reads and writes the records exchanged with the server, so each
// record can be tried from a shell. The subcommands are listed by usage()
// and in README.md.
#include <string>
#include <string_view>

#include "wire_registry.hpp"

namespace {

int usage() {
  quorin_tools::write_error_line(
      "usage: quorin-wire types\n"
      "       quorin-wire decode TYPE [--list] [--from body|ws|buffered] < document\n"
      "       quorin-wire settings-entry device-type|resource-type [--key KEY] [--depth N] [--after] < value\n"
      "       quorin-wire encode-client KIND [ID...]\n"
      "       quorin-wire debug AuthError < document");
  return 2;
}

// Checks the options first, then looks for the type, and reads input last. A word that is no known
// option, or `--from` with nothing after it, ends in usage().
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
  // Standard input is touched only once a name matches, so an unknown type is reported at once
  // instead of waiting for a document.
  for (const auto& t : quorin_tools::wire_types()) {
    if (t.name != name) continue;
    auto input = quorin_tools::Input::from_stdin();
    auto r = t.decode(input, path, list);
    if (!r) {
      // The reading error is a result of the tool and goes to stdout with exit code 1; wrong usage
      // goes to stderr with 2.
      quorin_tools::write_line(r.error().to_string());
      return 1;
    }
    // The type's decode leaves out the line end, so writing an empty line here finishes it.
    quorin_tools::write_line("");
    return 0;
  }
  quorin_tools::write_error_line("quorin-wire: unknown type " + std::string(name) + " (see: quorin-wire types)");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string_view cmd = argv[1];
  if (cmd == "types") {
    for (const auto& t : quorin_tools::wire_types()) quorin_tools::write_line(t.name);
    return 0;
  }
  // The subcommands get argc and argv unshifted: argv[1] is still the command, and their own words
  // start at argv[2].
  if (cmd == "decode") return decode(argc, argv);
  if (cmd == "settings-entry") return quorin_tools::settings_entry_command(argc, argv);
  if (cmd == "encode-client") return quorin_tools::encode_client_command(argc, argv);
  if (cmd == "debug") return quorin_tools::debug_command(argc, argv);
  return usage();
}
