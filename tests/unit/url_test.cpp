/*
 * Checks URL parsing, serialisation, path replacement and percent coding against JSON conformance
 * data and hand-written tables. The conformance tests load an array of cases, turn each checked
 * case into an optional message where no value means a pass, and collect the messages in a tally,
 * so one run lists all the failures instead of stopping at the first. The tables run as
 * parameterised tests, one per row, and compare a parse result or its serialised form with the
 * expected one. Cases whose host needs IDNA are skipped on systems without it, except hostile
 * inputs that must be refused anyway.
 */
#include "formats/url/url.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/json/json.h"
#include "formats/url/percent_encode.h"
#include "support/conformance_suite.h"
#include "support/idna_available.h"

namespace tarvox::url {
namespace {

using namespace std::string_literals;

// The two arguments are joined as they are, so `suite_dir` has to end with a path separator. Text
// that does not parse fails the test but does not stop it: the caller gets an empty array, its
// loop does nothing, and its check for a total above zero fails as well.
json::Value read_test_data(const std::string& suite_dir, const std::string& name) {
  std::ifstream file(suite_dir + name, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  auto value = json::parse(text);
  if (!value) {
    ADD_FAILURE() << name << ": " << value.error().message();
    return json::Value::array();
  }
  return *value;
}

// The URL as the web platform's URL object shows it.
struct Components {
  // `port` is text and is empty when the URL has none. `protocol` carries its colon, and a
  // non-empty `search` or `hash` carries its leading mark.
  std::string href, protocol, username, password, host, hostname, port, pathname, search, hash;
};

std::string prefixed_unless_empty(char prefix, const std::optional<std::string>& text) {
  return text && !text->empty() ? prefix + *text : std::string();
}

// The braces fill the fields of `Components` by position, and since all are strings a changed
// order would still compile while mixing up the values. With port 8080 the host is
// "example.com:8080" and the hostname "example.com"; without a port both are the same.
Components components_of(const Url& url) {
  const std::string port = url.port ? std::to_string(*url.port) : "";
  const std::string hostname = url.host.value_or("");
  return {serialize(url),
          url.scheme + ":",
          url.username,
          url.password,
          port.empty() ? hostname : hostname + ":" + port,
          hostname,
          port,
          pathname(url),
          prefixed_unless_empty('?', url.query),
          prefixed_unless_empty('#', url.fragment)};
}

// The first component that differs from the expectation, as "name: got vs want".
std::optional<std::string> first_difference(const Components& got, const json::Value& want) {
  // The table holds pointers into `got`, so nothing is copied. Its order decides which difference
  // is reported: href comes first, so a mismatch there shows the whole URL rather than one part.
  const std::pair<const char*, const std::string*> fields[] = {
      {"href", &got.href},         {"protocol", &got.protocol}, {"username", &got.username},
      {"password", &got.password}, {"host", &got.host},         {"hostname", &got.hostname},
      {"port", &got.port},         {"pathname", &got.pathname}, {"search", &got.search},
      {"hash", &got.hash}};
  for (const auto& [name, value] : fields) {
    // A case may leave out components, and those are not compared.
    if (!want.contains(name)) continue;
    const auto expected = want[name].get<std::string>();
    if (*value != expected)
      return std::string(name) + ": got \"" + *value + "\" want \"" + expected + "\"";
  }
  return std::nullopt;
}

// No value means the case passed. A case marked as a failure passes only if parsing is refused;
// any other case must parse and then match in the components it lists.
std::optional<std::string> check_url_case(const json::Value& test) {
  const auto input = test["input"].get<std::string>();
  const auto url = parse(input);
  if (test.value("failure", false)) {
    if (url) return "should fail, got \"" + serialize(*url) + "\"";
    return std::nullopt;
  }
  if (!url) return std::string("should parse, failed");
  return first_difference(components_of(*url), test);
}

// A missing base and a null one count alike. The key is tested first, so the lookup happens only
// when it exists.
bool has_no_base(const json::Value& test) {
  return !test.contains("base") || test["base"].is_null();
}

// `total` is always `passed` plus the number of failures, because only `record` changes these.
// Skipped cases are counted apart and never enter the total, so "passed 90/90" can stand above a
// line of skipped cases.
struct Tally {
  int passed = 0;
  int total = 0;
  int skipped = 0;  // cases that need IDNA where this system has none
  std::vector<std::string> failures;

  // False (and the case counted as skipped) when `host_input` needs IDNA and
  // this system cannot give it.
  bool can_check(std::string_view host_input) {
    // Call this before `record` and drop the case when it returns false; recording it too would
    // count it both as skipped and as checked.
    if (testing::idna_available() || !testing::host_needs_idna(host_input)) return true;
    ++skipped;
    return false;
  }

  void record(const std::string& input, const std::optional<std::string>& difference) {
    ++total;
    if (!difference) {
      ++passed;
      return;
    }
    std::ostringstream line;
    // Dumping the input as a JSON string escapes quotes and control characters, so an input with a
    // line feed still takes one line of the report.
    line << json::Value(input).dump() << " -> " << *difference;
    failures.push_back(line.str());
  }

  std::string report(const char* suite) const {
    std::ostringstream out;
    out << suite << ": passed " << passed << "/" << total << "\n";
    if (skipped > 0) out << "  " << skipped << " cases skipped: " << testing::kNoIdnaReason << "\n";
    for (const auto& failure : failures) out << "  " << failure << "\n";
    return out.str();
  }
};

class UrlConformance : public testing::ConformanceSuiteTest {
 protected:
  UrlConformance() : ConformanceSuiteTest("wpt-url") {}
};

// Cases with a base are left out because `check_url_case` parses the input on its own. Array
// entries that are not objects carry no case and are passed over.
TEST_F(UrlConformance, EveryUrlTestWithoutBase) {
  Tally tally;
  for (const auto& test : read_test_data(suite_dir(), "urltestdata.json")) {
    if (!test.is_object() || !has_no_base(test)) continue;
    if (!tally.can_check(test["input"].get<std::string>())) continue;
    tally.record(test["input"].get<std::string>(), check_url_case(test));
  }
  // Printed on success too, so that skipped cases are visible in a passing run.
  std::cout << tally.report("urltestdata (no base)");
  // Without this check, unreadable or empty test data would leave no failures and the test would
  // pass.
  EXPECT_GT(tally.total, 0);
  EXPECT_TRUE(tally.failures.empty()) << tally.report("urltestdata (no base)");
}

// The host is tested through the whole parser, as the host of an https URL with path "/x". A null
// output means that this URL must be refused.
std::optional<std::string> check_to_ascii_case(const json::Value& test) {
  const auto url = parse("https://" + test["input"].get<std::string>() + "/x");
  if (test["output"].is_null()) {
    if (url) return "should fail, got host \"" + url->host.value_or("") + "\"";
    return std::nullopt;
  }
  if (!url) return std::string("should parse, failed");
  const auto expected = test["output"].get<std::string>();
  // The host is optional, and an absent one is unequal to any string, so it is reported as a
  // mismatch and shown as "".
  if (url->host != expected) {
    return "got host \"" + url->host.value_or("") + "\" want \"" + expected + "\"";
  }
  return std::nullopt;
}

TEST_F(UrlConformance, EveryToAsciiTest) {
  Tally tally;
  for (const auto& test : read_test_data(suite_dir(), "toascii.json")) {
    if (!test.is_object()) continue;
    // The IDNA question is asked about the same full URL that `check_to_ascii_case` builds, since
    // the bare test input is only a host. The two strings have to stay in step. The tally then
    // records the bare input, which is easier to find in the data.
    if (!tally.can_check("https://" + test["input"].get<std::string>() + "/x")) continue;
    tally.record(test["input"].get<std::string>(), check_to_ascii_case(test));
  }
  std::cout << tally.report("toascii");
  EXPECT_GT(tally.total, 0);
  EXPECT_TRUE(tally.failures.empty()) << tally.report("toascii");
}

// What the station address rules rely on: the canonical form of an address.
struct HrefCase {
  // Becomes part of the test's name, so it must be unique in the table and use only letters,
  // digits and underscores.
  const char* name;
  // A view into a string literal, which outlives the tests; a view of a temporary string would
  // dangle by the time the test runs.
  std::string_view input;
  std::optional<std::string_view> href;  // none: must not parse
};

class HrefTest : public ::testing::TestWithParam<HrefCase> {};

TEST_P(HrefTest, Serialises) {
  if (!testing::idna_available() && testing::host_needs_idna(GetParam().input)) {
    GTEST_SKIP() << testing::kNoIdnaReason;
  }
  const auto url = parse(GetParam().input);
  // A refused input becomes an empty optional, so one comparison covers both kinds of row: wrong
  // text, a refusal where text was expected, and text where a refusal was expected.
  const std::optional<std::string> href = url ? std::optional(serialize(*url)) : std::nullopt;
  EXPECT_EQ(href, GetParam().href);
}

// In the short IPv4 forms the last number fills all remaining bytes: 0x7f.1 is 127 followed by 1
// in three bytes, and 2130706433 is 127 * 16777216 + 1, both 127.0.0.1. For the same reason 0x100,
// which is 256, is too large as a fourth part. Of the two zero runs in 1:0:0:2:0:0:0:3 the longer,
// second one is compressed. In the drive letter row the first ".." removes "a", and the second
// cannot remove "C:".
INSTANTIATE_TEST_SUITE_P(
    StationAddresses, HrefTest,
    ::testing::Values(
        HrefCase{"SchemeAndHostLowercased", "HTTPS://API.Example.COM/V1",
                 "https://api.example.com/V1"},
        HrefCase{"DefaultHttpsPortDropped", "https://example.com:443/v1", "https://example.com/v1"},
        HrefCase{"DefaultHttpPortDropped", "http://localhost:80/", "http://localhost/"},
        HrefCase{"OtherPortKept", "http://127.0.0.1:03000/v1", "http://127.0.0.1:3000/v1"},
        HrefCase{"PortTooLarge", "https://example.com:65536/", std::nullopt},
        HrefCase{"PortNotNumber", "https://example.com:44x/", std::nullopt},
        HrefCase{"Ipv4HexAndShortForm", "https://0x7f.1/", "https://127.0.0.1/"},
        HrefCase{"Ipv4Octal", "https://0177.0.0.01/", "https://127.0.0.1/"},
        HrefCase{"Ipv4OneNumber", "https://2130706433/", "https://127.0.0.1/"},
        HrefCase{"Ipv4TrailingDot", "https://127.0.0.1./", "https://127.0.0.1/"},
        HrefCase{"Ipv4PartTooLarge", "https://256.0.0.1/", std::nullopt},
        HrefCase{"Ipv4LastPartTooLarge", "https://1.2.3.0x100/", std::nullopt},
        HrefCase{"Ipv4FiveParts", "https://1.2.3.4.5/", std::nullopt},
        HrefCase{"Ipv6Compressed", "http://[0:0::1]/", "http://[::1]/"},
        HrefCase{"Ipv6LongestZeroRun", "https://[1:0:0:2:0:0:0:3]/", "https://[1:0:0:2::3]/"},
        HrefCase{"Ipv6EmbeddedIpv4", "https://[::ffff:127.0.0.1]/", "https://[::ffff:7f00:1]/"},
        HrefCase{"Ipv6Unclosed", "https://[::1/", std::nullopt},
        HrefCase{"InternationalHost", "https://bücher.example/", "https://xn--bcher-kva.example/"},
        HrefCase{"PercentEncodedInternationalHost", "https://b%C3%BCcher.example/",
                 "https://xn--bcher-kva.example/"},
        HrefCase{"FullwidthDotIsASeparator", "https://example\uFF0Ecom/", "https://example.com/"},
        HrefCase{"SurroundingSpaceStripped", " \t https://example.com/v1 \n",
                 "https://example.com/v1"},
        HrefCase{"TabsAndNewlinesRemoved", "https://exa\tmple.com/v\n1", "https://example.com/v1"},
        HrefCase{"BackslashIsSeparator", "https:\\\\example.com\\a\\b", "https://example.com/a/b"},
        HrefCase{"DotSegments", "https://example.com/a/./b/../%2E%2e/c", "https://example.com/c"},
        HrefCase{"PathEncoded", "https://example.com/a b/ü", "https://example.com/a%20b/%C3%BC"},
        HrefCase{"EmptyQueryKept", "https://example.com/?", "https://example.com/?"},
        HrefCase{"EmptyFragmentKept", "https://example.com/#", "https://example.com/#"},
        HrefCase{"SpecialQueryEncodesQuote", "https://example.com/?a='b c'",
                 "https://example.com/?a=%27b%20c%27"},
        HrefCase{"LocalhostWithPortIsAScheme", "localhost:3000", "localhost:3000"},
        HrefCase{"BareHostHasNoScheme", "example.com", std::nullopt},
        HrefCase{"BareHostWithPathHasNoScheme", "example.com/v1", std::nullopt},
        HrefCase{"SpecialSchemeNeedsHost", "https://", std::nullopt},
        HrefCase{"EmptyInput", "", std::nullopt},
        HrefCase{"ForbiddenHostCodePoint", "https://exa<mple.com/", std::nullopt},
        HrefCase{"FileDriveLetter", "file:///C|/a/../..", "file:///C:/"},
        HrefCase{"FileLocalhostDropped", "file://localhost/etc", "file:///etc"}),
    [](const auto& info) { return std::string(info.param.name); });

// This difference is what lets `serialize` keep a bare "?" or "#", although `components_of` shows
// both forms as empty.
TEST(UrlComponents, QueryAndFragmentEmptyDifferFromAbsent) {
  const auto absent = parse("https://example.com/v1");
  const auto empty = parse("https://example.com/v1?#");
  ASSERT_TRUE(absent && empty);
  EXPECT_EQ(absent->query, std::nullopt);
  EXPECT_EQ(absent->fragment, std::nullopt);
  EXPECT_EQ(empty->query, "");
  EXPECT_EQ(empty->fragment, "");
}

TEST(UrlComponents, CredentialsAreKept) {
  const auto user_only = parse("https://user@example.com/");
  const auto both = parse("https://us er:p@ss@example.com/");
  ASSERT_TRUE(user_only && both);
  EXPECT_EQ(user_only->username, "user");
  EXPECT_EQ(user_only->password, "");
  EXPECT_EQ(both->username, "us%20er");
  EXPECT_EQ(both->password, "p%40ss");
  EXPECT_EQ(both->host, "example.com");
}

// Without "//" the text before the colon is a scheme and the rest its path, so 3000 is not a port
// here. Code that accepts typed addresses cannot take a successful parse as proof that there is a
// host.
TEST(UrlComponents, NonSpecialSchemeHasOpaquePath) {
  const auto url = parse("LocalHost:3000");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "localhost");
  EXPECT_EQ(url->host, std::nullopt);
  EXPECT_EQ(url->port, std::nullopt);
  EXPECT_EQ(pathname(*url), "3000");
  EXPECT_FALSE(is_special_scheme(url->scheme));
}

// A port equal to the scheme's default, 443 for wss, is stored as absent, so absence does not mean
// that the input had none. An IPv6 host keeps its brackets.
TEST(UrlComponents, PortIsNumberOrAbsent) {
  const auto with_port = parse("http://[::1]:8080/");
  const auto default_port = parse("wss://example.com:443/");
  ASSERT_TRUE(with_port && default_port);
  EXPECT_EQ(with_port->port, 8080);
  EXPECT_EQ(with_port->host, "[::1]");
  EXPECT_EQ(default_port->port, std::nullopt);
}

// `new_path` has to be in its final encoded form already, because the test expects `pathname` to
// return it unchanged.
struct PathnameCase {
  std::string_view input;
  std::string_view new_path;
  std::string_view href;
};

class SetPathnameTest : public ::testing::TestWithParam<PathnameCase> {};

TEST_P(SetPathnameTest, RoundTrips) {
  auto url = parse(GetParam().input);
  ASSERT_TRUE(url);
  set_pathname(*url, GetParam().new_path);
  EXPECT_EQ(pathname(*url), GetParam().new_path);
  EXPECT_EQ(serialize(*url), GetParam().href);
  // Parsing the result again shows that the edited URL is stable: its text stands for the same URL
  // and is not normalised further.
  const auto reparsed = parse(serialize(*url));
  ASSERT_TRUE(reparsed);
  EXPECT_EQ(serialize(*reparsed), GetParam().href);
}

// The rows cover a shorter path, the root, a trailing slash that must survive, and a query and
// fragment that must stay when only the path changes.
INSTANTIATE_TEST_SUITE_P(
    Paths, SetPathnameTest,
    ::testing::Values(
        PathnameCase{"https://example.com/proxy/v1/", "/proxy", "https://example.com/proxy"},
        PathnameCase{"http://localhost:3000/v1", "/", "http://localhost:3000/"},
        PathnameCase{"https://example.com/", "/a/b/", "https://example.com/a/b/"},
        PathnameCase{"https://example.com/x?q#f", "/y", "https://example.com/y?q#f"}));

// The sets do not simply grow: Fragment encodes the backtick but not "#", and Query does the
// reverse. SpecialQuery adds the single quote to Query, yet Path, Userinfo and Component leave
// that quote alone. Only Component encodes "%", so text that is already escaped passes through the
// other sets unchanged, while Component turns "%20" into "%2520".
TEST(UrlPercentEncoding, SetsGrowAsTheStandardStacksThem) {
  const std::string_view sample = " \"#$%&'+,/:;<=>?@[\\]^`{|}~\x7F\xC3\xBC";
  EXPECT_EQ(percent_encode(sample, EncodeSet::C0Control),
            " \"#$%&'+,/:;<=>?@[\\]^`{|}~%7F%C3%BC");
  EXPECT_EQ(percent_encode(sample, EncodeSet::Fragment),
            "%20%22#$%&'+,/:;%3C=%3E?@[\\]^%60{|}~%7F%C3%BC");
  EXPECT_EQ(percent_encode(sample, EncodeSet::Query),
            "%20%22%23$%&'+,/:;%3C=%3E?@[\\]^`{|}~%7F%C3%BC");
  EXPECT_EQ(percent_encode(sample, EncodeSet::SpecialQuery),
            "%20%22%23$%&%27+,/:;%3C=%3E?@[\\]^`{|}~%7F%C3%BC");
  EXPECT_EQ(percent_encode(sample, EncodeSet::Path),
            "%20%22%23$%&'+,/:;%3C=%3E%3F@[\\]%5E%60%7B|%7D~%7F%C3%BC");
  EXPECT_EQ(percent_encode(sample, EncodeSet::Userinfo),
            "%20%22%23$%&'+,%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D~%7F%C3%BC");
  EXPECT_EQ(percent_encode(sample, EncodeSet::Component),
            "%20%22%23%24%25%26'%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D~%7F%C3%BC");
}

// A percent sign without two hex digits after it is kept as text: in "%4%" the second character
// after the sign is no digit, and the last sign has nothing after it. Digits of either case work,
// and the result is raw bytes.
TEST(UrlPercentEncoding, DecodesOnlyCompleteEscapes) {
  EXPECT_EQ(percent_decode("%41%2f%zz%4%"), "A/%zz%4%");
  EXPECT_EQ(percent_decode("%C3%bc"), "\xC3\xBC");
}

// Hostile inputs: each must come back (parsed or refused) without a crash and
// without quadratic work, which at 1 MiB would already take hours. Inputs are
// built when their test runs, not when the tests are listed.
struct RobustnessCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  std::string (*input)();
  bool parses;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `RobustnessCase`. It prints the name where the default would dump the struct's bytes.
void PrintTo(const RobustnessCase& test, std::ostream* out) { *out << test.name; }

constexpr std::size_t kBig = 1024 * 1024;

// `unit` repeated until the text holds at least `total_bytes`, by doubling.
std::string repeat(std::string_view unit, std::size_t total_bytes) {
  // The length is the unit's size times a power of two, so it can overshoot: "v1/" for 2 MiB grows
  // from 1.5 MiB to 3 MiB. The unit must not be empty, as doubling nothing would never end the
  // loop.
  std::string out(unit);
  while (out.size() < total_bytes) out += out;
  return out;
}

// Rows containing NUL bytes need the `s` suffix, since a plain literal turned into a string would
// stop at the first NUL. Invalid UTF-8 is accepted in a path, where it becomes an encoded
// replacement character, but refused in a host, even when written as "%FF". Long runs of zeros in
// a port or an IPv4 number are valid because only the value counts, not the number of digits.
const RobustnessCase kRobustnessCases[] = {
    {"FourMebibyteAddress",
     [] {
       return "https://example.com/" + repeat("v1/", 2 * kBig) + "?" + repeat("a=b&", 2 * kBig);
     },
     true},
    {"LongPath", [] { return "https://example.com/" + repeat("a", kBig); }, true},
    {"LongDotSegment", [] { return "https://example.com/" + repeat(".", kBig) + "/.."; }, true},
    {"ManyParentSegments", [] { return "https://example.com" + repeat("/..", kBig); }, true},
    {"ManyEncodedDotSegments", [] { return "https://example.com" + repeat("/%2e%2E/.", kBig); },
     true},
    {"LongAsciiHost", [] { return "https://" + repeat("a", kBig) + "/"; }, true},
    // ICU refuses a label this long rather than spend quadratic time on its
    // Punycode, as browsers do.
    {"LongNonAsciiLabel", [] { return "https://" + repeat("\xC3\xA9", kBig) + "/"; }, false},
    {"ManyNonAsciiLabels", [] { return "https://\xC3\xA9" + repeat(".ab", kBig) + "/"; }, true},
    {"ManyIpv4Parts", [] { return "https://" + repeat("1.", kBig) + "1/"; }, false},
    {"LongIpv4Number", [] { return "https://" + repeat("0", kBig) + "1/"; }, true},
    {"ManyAtSigns", [] { return "https://" + repeat("@", kBig) + "host/"; }, true},
    {"ManyColonsInUserinfo", [] { return "https://" + repeat(":", kBig) + "@host/"; }, true},
    {"LongIpv6", [] { return "https://[" + repeat(":", kBig) + "]/"; }, false},
    {"LongUnclosedBracket", [] { return "https://[" + repeat("1", kBig); }, false},
    {"LongPort", [] { return "https://host:" + repeat("0", kBig) + "/"; }, true},
    {"LongQueryAndFragment",
     [] { return "https://host/?" + repeat("'", kBig) + "#" + repeat("`", kBig); }, true},
    {"LongOpaquePath", [] { return "sc:" + repeat(" x", kBig); }, true},
    {"LongScheme", [] { return repeat("a", kBig) + ":x"; }, true},
    {"OnlyControls", [] { return repeat("\x01", kBig); }, false},
    {"NulInHost", [] { return "https://exa\0mple.com/"s; }, false},
    {"NulInPathEncoded", [] { return "https://example.com/a\0b"s; }, true},
    {"NulAroundInputStripped", [] { return "\0https://example.com/\0"s; }, true},
    {"InvalidUtf8InPath", [] { return "https://example.com/\xFF\xC3"s; }, true},
    {"InvalidUtf8InHost", [] { return "https://exa\xFFmple.com/"s; }, false},
    {"InvalidUtf8PercentEncodedInHost", [] { return "https://exa%FFmple.com/"s; }, false},
    {"SurrogateBytes", [] { return "https://example.com/\xED\xA0\x80"s; }, true},
    {"LongInvalidUtf8", [] { return "https://example.com/" + repeat("\xFF", kBig); }, true},
};

class RobustnessTest : public ::testing::TestWithParam<RobustnessCase> {};

TEST_P(RobustnessTest, ReturnsAnAnswer) {
  const std::string input = GetParam().input();
  // Only rows that should parse are skipped without IDNA; rows expecting a refusal still run.
  if (GetParam().parses && !testing::idna_available() && testing::host_needs_idna(input)) {
    GTEST_SKIP() << testing::kNoIdnaReason;
  }
  EXPECT_EQ(parse(input).has_value(), GetParam().parses);
}

INSTANTIATE_TEST_SUITE_P(HostileInputs, RobustnessTest, ::testing::ValuesIn(kRobustnessCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A cut-off sequence becomes one replacement character, so the two bytes E2 82 give a single
// %EF%BF%BD. The stray C3 does not swallow the "#" after it, which still starts the fragment.
TEST(UrlRobustness, InvalidUtf8BecomesReplacementCharacter) {
  const auto url = parse("https://example.com/a\xFF?\xC3#\xE2\x82");
  ASSERT_TRUE(url);
  EXPECT_EQ(serialize(*url), "https://example.com/a%EF%BF%BD?%EF%BF%BD#%EF%BF%BD");
}

// NULs at either end of the input are stripped before parsing, so the fragment loses its last one
// but keeps the one before "x" as %00. The NUL in the query is inside the input and is encoded
// too.
TEST(UrlRobustness, NulBytesArePercentEncodedOrStripped) {
  const auto url = parse("\0https://example.com/a\0b?\0#\0x\0"s);
  ASSERT_TRUE(url);
  EXPECT_EQ(serialize(*url), "https://example.com/a%00b?%00#%00x");
}

}  // namespace
}  // namespace tarvox::url
