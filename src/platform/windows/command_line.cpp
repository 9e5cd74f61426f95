#include "platform/windows/command_line.h"

#include <algorithm>

namespace tarvox::platform {
namespace {

// Backslashes mean something only in front of a double quote: there each one
// is doubled, and the quote itself is escaped with one more. The closing quote
// added here counts as such a quote.
std::wstring quoted(std::wstring_view argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  out += L'"';
  return out;
}

void append_arguments(std::wstring& line, const std::vector<std::wstring>& arguments) {
  for (const std::wstring& argument : arguments) {
    line += L' ';
    line += quoted(argument);
  }
}

bool safe_for_interpreter(std::wstring_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](wchar_t c) { return c == L'"' || c == L'%' || c < L' '; });
}

}  // namespace

std::wstring argument_command_line(std::wstring_view program,
                                   const std::vector<std::wstring>& arguments) {
  std::wstring line = quoted(program);
  append_arguments(line, arguments);
  return line;
}

std::optional<std::wstring> script_command_line(std::wstring_view interpreter,
                                                std::wstring_view script,
                                                const std::vector<std::wstring>& arguments) {
  if (!safe_for_interpreter(script)) return std::nullopt;
  for (const std::wstring& argument : arguments) {
    if (!safe_for_interpreter(argument)) return std::nullopt;
  }
  std::wstring line = quoted(interpreter) + L" /e:ON /v:OFF /d /c \"" + quoted(script);
  append_arguments(line, arguments);
  line += L'"';
  return line;
}

}  // namespace tarvox::platform
