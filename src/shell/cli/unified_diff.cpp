#include "shell/cli/unified_diff.h"

#include <algorithm>
#include <cstddef>
#include <dtl/dtl.hpp>
#include <vector>

namespace tarvox::shell::cli {
namespace {

constexpr std::size_t kContext = 3;
constexpr std::string_view kNoFinalNewline = "\\ 文件末尾没有换行符\n";
constexpr std::string_view kNoFile = "/dev/null";

// Each line keeps its line feed, so a last line without one differs from the
// same line with one, as in diff.
std::vector<std::string_view> lines_of(const std::optional<std::string>& text) {
  std::vector<std::string_view> lines;
  if (!text) return lines;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size() - 1) + 1;
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return lines;
}

struct Step {
  char mark;  // ' ', '-' or '+'
  std::string_view line;
};

std::vector<Step> edit_script(const std::vector<std::string_view>& old_lines,
                              const std::vector<std::string_view>& new_lines) {
  dtl::Diff<std::string_view, std::vector<std::string_view>> diff(old_lines, new_lines);
  diff.compose();
  std::vector<Step> steps;
  for (const auto& [line, info] : diff.getSes().getSequence()) {
    const char mark = info.type == dtl::SES_ADD ? '+' : info.type == dtl::SES_DELETE ? '-' : ' ';
    steps.push_back({mark, line});
  }
  // Within each run of changes the removed lines come first, as diff shows them.
  for (auto run = steps.begin(); run != steps.end();) {
    const auto end =
        std::find_if(run, steps.end(), [](const Step& step) { return step.mark == ' '; });
    std::stable_partition(run, end, [](const Step& step) { return step.mark == '-'; });
    run = end == steps.end() ? end : end + 1;
  }
  return steps;
}

// "start,count", with diff's conventions: a count of one is left out, and an
// empty range starts at the line before it.
std::string range(std::size_t first_line, std::size_t count) {
  const std::size_t start = count == 0 ? first_line - 1 : first_line;
  std::string text = std::to_string(start);
  if (count != 1) text += "," + std::to_string(count);
  return text;
}

void append_line(std::string& out, char mark, std::string_view line) {
  out += mark;
  out += line;
  if (!line.ends_with('\n')) {
    out += '\n';
    out += kNoFinalNewline;
  }
}

// Steps [begin, end) as one hunk; `old_line` and `new_line` are the 1-based
// numbers of the first old and new line at `begin`.
void append_hunk(std::string& out, const std::vector<Step>& steps, std::size_t begin,
                 std::size_t end, std::size_t old_line, std::size_t new_line) {
  std::size_t old_count = 0;
  std::size_t new_count = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (steps[i].mark != '+') ++old_count;
    if (steps[i].mark != '-') ++new_count;
  }
  out += "@@ -" + range(old_line, old_count) + " +" + range(new_line, new_count) + " @@\n";
  for (std::size_t i = begin; i < end; ++i) append_line(out, steps[i].mark, steps[i].line);
}

std::string header_of(const DiffSide& side) {
  return side.text ? side.header : std::string(kNoFile);
}

}  // namespace

std::string unified_diff(const DiffSide& old_side, const DiffSide& new_side) {
  if (old_side.text == new_side.text) return {};
  const std::vector<Step> steps = edit_script(lines_of(old_side.text), lines_of(new_side.text));

  std::string out = "--- " + header_of(old_side) + "\n+++ " + header_of(new_side) + "\n";
  std::size_t old_line = 1;  // numbers of the lines at step i
  std::size_t new_line = 1;
  std::size_t i = 0;
  while (i < steps.size()) {
    const auto change = std::find_if(steps.begin() + static_cast<std::ptrdiff_t>(i), steps.end(),
                                     [](const Step& step) { return step.mark != ' '; });
    if (change == steps.end()) break;
    const auto first = static_cast<std::size_t>(change - steps.begin());
    const std::size_t begin = std::max(i, first >= kContext ? first - kContext : 0);
    old_line += begin - i;
    new_line += begin - i;
    // A hunk runs on while the unchanged run between two changes is short
    // enough for their contexts to touch.
    std::size_t end = first;
    std::size_t unchanged = 0;
    for (std::size_t j = first; j < steps.size() && unchanged <= 2 * kContext; ++j) {
      if (steps[j].mark == ' ') {
        ++unchanged;
      } else {
        unchanged = 0;
        end = j + 1;
      }
    }
    end = std::min(end + kContext, steps.size());
    append_hunk(out, steps, begin, end, old_line, new_line);
    for (std::size_t j = begin; j < end; ++j) {
      if (steps[j].mark != '+') ++old_line;
      if (steps[j].mark != '-') ++new_line;
    }
    i = end;
  }
  return out;
}

}  // namespace tarvox::shell::cli
