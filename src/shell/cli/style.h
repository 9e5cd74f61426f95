#pragma once
// Colour for one output stream: on only when the stream is a terminal and
// NO_COLOR is not set.

#include <string>
#include <string_view>

namespace tarvox::shell::cli {

enum class Tone { Bold, Red, Green, Yellow, Cyan, Dim };

class Style {
 public:
  explicit Style(bool enabled) : enabled_(enabled) {}

  std::string operator()(Tone tone, std::string_view text) const;

  // One file's unified diff: headers, hunk lines, removed and added lines coloured.
  std::string diff(std::string_view text) const;

 private:
  bool enabled_;
};

}  // namespace tarvox::shell::cli
