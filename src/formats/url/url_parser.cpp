/*
 * Parses the text of an absolute URL into a Url, or gives none as soon as a state rejects it.
 * preprocess prepares the text, then Parser::run hands step() the byte at the pointer, and finally
 * kEof, and the method for the current state stores it, switches state or fails. States share
 * pointer_ and buffer_: a method may take a whole run of bytes at once, or move the pointer back
 * so that the next state sees the same byte again. Hosts go to parse_host, and the other text
 * parts are percent-encoded as they are stored.
 */
#include "formats/url/url.h"

#include <cstddef>
#include <utility>

#include "formats/url/host.h"
#include "formats/url/percent_encode.h"
#include "formats/url/schemes.h"
#include "util/utf8.h"

namespace tarvox::url {
namespace {

// Outside the range of an unsigned byte, so it can't collide with input.
constexpr int kEof = -1;

enum class State {
  SchemeStart,
  Scheme,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  PathOrAuthority,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }

char ascii_lower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

bool is_scheme_code_point(int c) {
  return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
}

bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(text[0])) &&
         (text[1] == ':' || text[1] == '|');
}

// The form with '|' doesn't count here; end_segment rewrites it to ':' before storing the segment.
bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

// `lower` must already be lower case, as only `text` is folded.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  }
  return true;
}

// Encoded dots have to be recognised too, because the Path set doesn't touch '%' and "%2E" reaches
// the segment unchanged.
bool is_single_dot_segment(std::string_view segment) {
  return segment == "." || equals_ignoring_case(segment, "%2e");
}

bool is_double_dot_segment(std::string_view segment) {
  return segment == ".." || equals_ignoring_case(segment, ".%2e") ||
         equals_ignoring_case(segment, "%2e.") || equals_ignoring_case(segment, "%2e%2e");
}

bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Browsers decode the text before parsing: ill-formed UTF-8 becomes U+FFFD.
// Then the outer C0 controls and spaces go, and every tab and newline.
std::string preprocess(std::string_view input) {
  const std::string text = utf8::replace_invalid(input);
  std::string_view rest = text;
  while (!rest.empty() && is_c0_control_or_space(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && is_c0_control_or_space(rest.back())) rest.remove_suffix(1);
  std::string out;
  out.reserve(rest.size());
  for (;;) {
    const auto tab_or_newline = rest.find_first_of("\t\n\r");
    out.append(rest.substr(0, tab_or_newline));
    if (tab_or_newline == std::string_view::npos) return out;
    rest.remove_prefix(tab_or_newline + 1);
  }
}

// Expects digits only. Checking the limit after each one keeps the value from overflowing however
// long the run is, and leading zeros do no harm: "00080" is 80.
std::optional<std::uint16_t> parse_port(std::string_view digits) {
  std::uint32_t value = 0;
  for (const char digit : digits) {
    value = value * 10 + static_cast<std::uint32_t>(digit - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// The basic URL parser's state machine, with no base URL and no state
// override. It reads bytes: every code point that steers it is ASCII, and every
// non-ASCII code point is copied or percent-encoded whole.
class Parser {
 public:
  explicit Parser(std::string input) : input_(std::move(input)) {
    // The variant would otherwise start as a string, and segments() would throw. scheme() puts a
    // string back for an opaque path.
    url_.path = std::vector<std::string>{};
  }

  std::optional<Url> run() {
    const auto end = static_cast<std::ptrdiff_t>(input_.size());
    for (;;) {
      if (!step(current())) return std::nullopt;
      if (pointer_ >= end) return std::move(url_);
      ++pointer_;
    }
  }

 private:
  int current() const {
    const bool inside = pointer_ >= 0 && pointer_ < static_cast<std::ptrdiff_t>(input_.size());
    return inside ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)]) : kEof;
  }

  bool remaining_starts_with(char c) const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() && input_[next] == c;
  }

  // The code points that end an authority, a host or a port.
  bool ends_authority(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }

  bool is_path_separator(int c) const { return c == '/' || (special_ && c == '\\'); }

  std::vector<std::string>& segments() { return std::get<std::vector<std::string>>(url_.path); }

  void enter(State state) { state_ = state; }
  // The decrement cancels the increment run() makes after each step, so the new state receives the
  // same byte.
  void reconsume_in(State state) {
    state_ = state;
    --pointer_;
  }

  bool step(int c) {
    switch (state_) {
      case State::SchemeStart: return scheme_start(c);
      case State::Scheme: return scheme(c);
      case State::SpecialAuthoritySlashes: return special_authority_slashes(c);
      case State::SpecialAuthorityIgnoreSlashes: return special_authority_ignore_slashes(c);
      case State::PathOrAuthority: return path_or_authority(c);
      case State::Authority: return authority(c);
      case State::Host: return host(c);
      case State::Port: return port(c);
      case State::File: return file(c);
      case State::FileSlash: return file_slash(c);
      case State::FileHost: return file_host(c);
      case State::PathStart: return path_start(c);
      case State::Path: return path(c);
      case State::OpaquePath: return opaque_path(c);
      case State::Query: return query(c);
      case State::Fragment: return fragment(c);
    }
    return false;
  }

  // Without a base URL, a text that does not start with a scheme cannot be
  // parsed.
  bool scheme_start(int c) {
    if (!is_ascii_alpha(c)) return false;
    buffer_ += ascii_lower(c);
    enter(State::Scheme);
    return true;
  }

  bool scheme(int c) {
    if (is_scheme_code_point(c)) {
      buffer_ += ascii_lower(c);
      return true;
    }
    if (c != ':') return false;
    // Leaves buffer_ empty for the state that follows.
    url_.scheme = std::exchange(buffer_, {});
    special_ = is_special_scheme(url_.scheme);
    if (url_.scheme == "file") {
      enter(State::File);
    } else if (special_) {
      enter(State::SpecialAuthoritySlashes);
    } else if (remaining_starts_with('/')) {
      enter(State::PathOrAuthority);
      // Steps onto the first '/', and run() steps past it, so PathOrAuthority sees the byte after
      // it: a second '/' starts an authority, anything else a path.
      ++pointer_;
    } else {
      url_.path = std::string();
      enter(State::OpaquePath);
    }
    return true;
  }

  bool special_authority_slashes(int c) {
    if (c == '/' && remaining_starts_with('/')) {
      enter(State::SpecialAuthorityIgnoreSlashes);
      ++pointer_;
    } else {
      // Missing slashes are tolerated for special schemes: "http:h" and "http:/h" both reach the
      // host "h".
      reconsume_in(State::SpecialAuthorityIgnoreSlashes);
    }
    return true;
  }

  bool special_authority_ignore_slashes(int c) {
    // Surplus slashes are dropped one per step until something else begins the authority.
    if (c != '/' && c != '\\') reconsume_in(State::Authority);
    return true;
  }

  bool path_or_authority(int c) {
    if (c == '/') {
      enter(State::Authority);
    } else {
      reconsume_in(State::Path);
    }
    return true;
  }

  bool authority(int c) {
    if (c == '@') {
      take_credentials();
      return true;
    }
    if (ends_authority(c)) {
      if (at_sign_seen_ && buffer_.empty()) return false;
      // The host is read again from its first code point.
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      enter(State::Host);
      return true;
    }
    buffer_ += take_run([this](int next) { return next == '@' || ends_authority(next); });
    return true;
  }

  // Everything before the last '@' is userinfo; an earlier '@' belongs to it.
  void take_credentials() {
    // Stands for the previous '@', now known to be part of the userinfo. For "a@b@h" the username
    // grows from "a" to "a%40b"; the Userinfo set has no '%', so the escape isn't encoded twice.
    if (at_sign_seen_) buffer_.insert(0, "%40");
    at_sign_seen_ = true;
    std::string_view text = buffer_;
    // The first ':' splits name from password. Once it has been seen, later text all goes to the
    // password: "u:p@q@h" has the password "p%40q".
    if (!password_token_seen_) {
      const auto colon = text.find(':');
      append_percent_encoded(url_.username, text.substr(0, colon), EncodeSet::Userinfo);
      text = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
      password_token_seen_ = colon != std::string_view::npos;
    }
    append_percent_encoded(url_.password, text, EncodeSet::Userinfo);
    buffer_.clear();
  }

  bool host(int c) {
    // Inside brackets a ':' belongs to an IPv6 address and does not start a port.
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return false;
      return take_host(State::Port);
    }
    if (ends_authority(c)) {
      // Lets PathStart see the byte that ended the host.
      --pointer_;
      if (special_ && buffer_.empty()) return false;
      return take_host(State::PathStart);
    }
    if (c == '[') inside_brackets_ = true;
    if (c == ']') inside_brackets_ = false;
    // The run also stops at brackets, so that each one comes back as `c` and updates
    // inside_brackets_.
    buffer_ += take_run([this](int next) {
      return next == ':' || next == '[' || next == ']' || ends_authority(next);
    });
    return true;
  }

  bool take_host(State next) {
    auto parsed = parse_host(buffer_, !special_);
    if (!parsed) return false;
    url_.host = std::move(*parsed);
    buffer_.clear();
    enter(next);
    return true;
  }

  bool port(int c) {
    if (is_ascii_digit(c)) {
      buffer_ += static_cast<char>(c);
      return true;
    }
    if (!ends_authority(c)) return false;
    if (!buffer_.empty()) {
      const auto number = parse_port(buffer_);
      if (!number) return false;
      // A default port is stored as none, so a URL that spells it out serialises like one that
      // omits it. `number` holds a value here, so it never equals the none of a scheme without a
      // default.
      url_.port = number == default_port(url_.scheme) ? std::nullopt : number;
      buffer_.clear();
    }
    reconsume_in(State::PathStart);
    return true;
  }

  bool file(int c) {
    url_.host = "";
    if (c == '/' || c == '\\') {
      enter(State::FileSlash);
    } else {
      reconsume_in(State::Path);
    }
    return true;
  }

  bool file_slash(int c) {
    if (c == '/' || c == '\\') {
      enter(State::FileHost);
    } else {
      reconsume_in(State::Path);
    }
    return true;
  }

  bool file_host(int c) {
    const auto ends_file_host = [](int next) {
      return next == kEof || next == '/' || next == '\\' || next == '?' || next == '#';
    };
    // Only slashes, '?', '#' and the end stop this run. ':' and '@' stay in the buffer, since a
    // file URL has no port or credentials.
    if (!ends_file_host(c)) {
      buffer_ += take_run(ends_file_host);
      return true;
    }
    // "file://C:/x" names a drive, not a host: the buffer becomes the first
    // path segment.
    if (is_windows_drive_letter(buffer_)) {
      // buffer_ stays filled: Path receives the same terminator and ends the segment with the
      // drive letter in it.
      reconsume_in(State::Path);
      return true;
    }
    --pointer_;
    if (buffer_.empty()) {
      url_.host = "";
      enter(State::PathStart);
      return true;
    }
    auto parsed = parse_host(buffer_, false);
    if (!parsed) return false;
    url_.host = *parsed == "localhost" ? std::string() : std::move(*parsed);
    buffer_.clear();
    enter(State::PathStart);
    return true;
  }

  bool path_start(int c) {
    if (special_) {
      if (c == '/' || c == '\\') {
        enter(State::Path);
      } else {
        reconsume_in(State::Path);
      }
    } else if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c == '/') {
      enter(State::Path);
    } else if (c != kEof) {
      reconsume_in(State::Path);
    }
    return true;
  }

  bool path(int c) {
    if (c != kEof && !is_path_separator(c) && c != '?' && c != '#') {
      consume_run(buffer_, EncodeSet::Path, [this](int next) {
        return is_path_separator(next) || next == '?' || next == '#';
      });
      return true;
    }
    // The flag tells end_segment whether another segment follows, which decides if a dot segment
    // leaves an empty one behind.
    end_segment(is_path_separator(c));
    if (c == '?') start_query();
    if (c == '#') start_fragment();
    return true;
  }

  // A path that ends in "." or ".." still ends in a directory: "/a/.." is "/".
  void end_segment(bool more_follow) {
    if (is_double_dot_segment(buffer_)) {
      shorten_path();
      // "/a/b/.." drops "b" and ends as "/a/". In "/a/../b" the text after the separator supplies
      // the next segment, so nothing is added.
      if (!more_follow) segments().emplace_back();
    } else if (is_single_dot_segment(buffer_)) {
      if (!more_follow) segments().emplace_back();
    } else {
      if (url_.scheme == "file" && segments().empty() && is_windows_drive_letter(buffer_)) {
        buffer_[1] = ':';
      }
      segments().push_back(std::move(buffer_));
    }
    // Needed in every branch: the dot segments are still in the buffer, and a moved-from string
    // has no guaranteed content.
    buffer_.clear();
  }

  // ".." never climbs above a file URL's drive letter.
  void shorten_path() {
    auto& list = segments();
    if (url_.scheme == "file" && list.size() == 1 && is_normalized_windows_drive_letter(list[0])) {
      return;
    }
    // At the root ".." has nothing to remove and is ignored.
    if (!list.empty()) list.pop_back();
  }

  bool opaque_path(int c) {
    // scheme() stores a string just before it enters this state, so the get can't throw.
    auto& opaque = std::get<std::string>(url_.path);
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c == ' ') {
      // A space just before '?' or '#' is encoded so that it survives when
      // the query or fragment is later removed.
      opaque += remaining_starts_with('?') || remaining_starts_with('#') ? "%20" : " ";
    } else if (c != kEof) {
      // Stops at each space as well, so that the branch above can look at what follows it.
      consume_run(opaque, EncodeSet::C0Control,
                  [](int next) { return next == '?' || next == '#' || next == ' '; });
    }
    return true;
  }

  void start_query() {
    // An empty string, not none, records the '?' even if nothing follows, and query() dereferences
    // it.
    url_.query = "";
    enter(State::Query);
  }

  void start_fragment() {
    url_.fragment = "";
    enter(State::Fragment);
  }

  bool query(int c) {
    if (c == '#') {
      start_fragment();
    } else if (c != kEof) {
      // The sets differ by the apostrophe, which only special schemes encode.
      consume_run(*url_.query, special_ ? EncodeSet::SpecialQuery : EncodeSet::Query,
                  [](int next) { return next == '#'; });
    }
    return true;
  }

  bool fragment(int c) {
    // Nothing ends a fragment, so one run takes the rest of the input, further '#' included.
    if (c != kEof) consume_run(*url_.fragment, EncodeSet::Fragment, [](int) { return false; });
    return true;
  }

  // The code point at the pointer and those after it up to the next one that
  // `stops` (or the end); the pointer is left on the last one taken. The same
  // as one step per code point, in one pass.
  template <class Stops>
  std::string_view take_run(Stops stops) {
    // Call it only with the pointer on a byte, not at the end. That first byte is taken without
    // asking `stops`, so every call makes progress.
    const auto start = static_cast<std::size_t>(pointer_);
    std::size_t end = start + 1;
    while (end < input_.size() && !stops(static_cast<unsigned char>(input_[end]))) ++end;
    pointer_ = static_cast<std::ptrdiff_t>(end) - 1;
    // The view points into input_, which stays unchanged while parsing.
    return std::string_view(input_).substr(start, end - start);
  }

  template <class Stops>
  void consume_run(std::string& out, EncodeSet set, Stops stops) {
    // None of the sets used by the parser contains '%', so escapes in the input are kept rather
    // than encoded again.
    append_percent_encoded(out, take_run(stops), set);
  }

  std::string input_;
  std::ptrdiff_t pointer_ = 0;
  State state_ = State::SchemeStart;
  // Raw text of the token being read, or encoded text for a path segment. It is emptied once the
  // token is used; the drive letter that file_host leaves for path is the exception.
  std::string buffer_;
  bool special_ = false;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  Url url_;
};

}  // namespace

std::optional<Url> parse(std::string_view input) { return Parser(preprocess(input)).run(); }

}  // namespace tarvox::url
