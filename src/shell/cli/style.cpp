#include "shell/cli/style.h"

namespace tarvox::shell::cli {
namespace {

std::string_view code_of(Tone tone) {
  switch (tone) {
    case Tone::Bold:
      return "\033[1m";
    case Tone::Red:
      return "\033[31m";
    case Tone::Green:
      return "\033[32m";
    case Tone::Yellow:
      return "\033[33m";
    case Tone::Cyan:
      return "\033[36m";
    case Tone::Dim:
      return "\033[2m";
  }
  return "";
}

}  // namespace

std::string Style::operator()(Tone tone, std::string_view text) const {
  if (!enabled_) return std::string(text);
  return std::string(code_of(tone)).append(text).append("\033[0m");
}

std::string Style::diff(std::string_view text) const {
  if (!enabled_) return std::string(text);
  std::string out;
  for (int index = 0; !text.empty(); ++index) {
    const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
    const std::string_view line = text.substr(0, end);
    const std::string_view body = line.substr(0, line.size() - (line.ends_with('\n') ? 1 : 0));
    if (index < 2) {  // the two header lines
      out += (*this)(Tone::Bold, body);
    } else if (line.starts_with("@@")) {
      out += (*this)(Tone::Cyan, body);
    } else if (line.starts_with('-')) {
      out += (*this)(Tone::Red, body);
    } else if (line.starts_with('+')) {
      out += (*this)(Tone::Green, body);
    } else {
      out += body;
    }
    if (line.ends_with('\n')) out += '\n';
    text.remove_prefix(end);
  }
  return out;
}

}  // namespace tarvox::shell::cli
