// toml-test's decoder interface: TOML on standard input, tagged JSON on
// standard output, exit status 1 for input that is not valid TOML.

#include <iostream>
#include <iterator>
#include <string>

#include "formats/patch_error.h"
#include "formats/toml/tagged_json.h"
#include "formats/toml/toml.h"

int main() {
  std::cin >> std::noskipws;
  const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  const auto document = tarvox::toml::parse(text);
  if (!document) {
    const auto where = tarvox::patch::parse_failure_at("<stdin>", text, document.error().offset, "");
    std::cerr << "line " << where.line << " column " << where.column << ": " << document.error().description
              << '\n';
    return 1;
  }
  std::cout << tarvox::toml::to_tagged_json(*document).dump() << '\n';
  return 0;
}
