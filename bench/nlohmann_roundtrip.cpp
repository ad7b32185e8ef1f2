// The peer of `quorin-wire decode Reading --list` for time_readings_cli.sh:
// parses standard input with a generic JSON library and writes it back
// compact. Not a Google Benchmark program; it runs once per call.
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

int main() {
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  const auto doc = nlohmann::json::parse(input);
  std::cout << doc.dump() << '\n';
  return 0;
}
