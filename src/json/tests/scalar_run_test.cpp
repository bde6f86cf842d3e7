// The reader's runs of scalars (Reader::read_scalars) against its steps:
// the same elements, the same ends, and whatever the run leaves worded by
// the steps exactly where they alone would word it. And one long string
// decoded in place (decode_string_at) against read_string.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "json/json.hpp"

namespace {

// One element as a road saw it: its kind, its text (a string decoded) and
// the offset past it.
struct Seen {
  json::Scalar::Kind kind = json::Scalar::Kind::Null;
  bool container = false;
  std::string text;
  std::size_t end = 0;
  friend bool operator==(const Seen&, const Seen&) = default;
};

struct Outcome {
  std::vector<Seen> elements;
  json::Failure failure;  // of the step that stopped the array
  std::size_t end = 0;    // past the array when it read
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// One element by the steps, as a record reader reads a row's values.
json::Failure step_element(json::Reader& r, Outcome& o) {
  Seen s;
  const int c = r.skip_ws();
  if (c == 'n') {
    bool was_null = false;
    if (auto f = r.read_null(was_null)) return f;
  } else if (c == 't' || c == 'f') {
    bool b = false;
    if (auto f = r.read_bool(b)) return f;
    s.kind = b ? json::Scalar::Kind::True : json::Scalar::Kind::False;
  } else if (c == '"') {
    if (auto f = r.read_string(s.text)) return f;
    s.kind = json::Scalar::Kind::String;
  } else if (c == '[' || c == '{') {
    std::string_view t;
    if (auto f = r.raw_value(t)) return f;
    s.container = true;
    s.text = t;
  } else {
    std::string_view t;
    if (auto f = r.raw_value(t)) return f;
    s.kind = json::Scalar::Kind::Number;
    s.text = t;
  }
  s.end = r.offset();
  o.elements.push_back(std::move(s));
  return {};
}

Outcome by_steps(std::string_view text) {
  json::Reader r(text);
  Outcome o;
  if (r.skip_ws() != '[' || (o.failure = r.enter())) return o;
  bool first = true;
  bool has = false;
  for (;;) {
    if ((o.failure = r.next_element(first, has))) return o;
    if (!has) break;
    if ((o.failure = step_element(r, o))) return o;
  }
  r.leave();
  if ((o.failure = r.end_array())) return o;
  o.end = r.offset();
  return o;
}

// The runs, with the steps for what a run leaves; numbers read exactly by
// a run are checked against a full parse of their text.
Outcome by_runs(std::string_view text) {
  json::Reader r(text);
  Outcome o;
  if (r.skip_ws() != '[' || (o.failure = r.enter())) return o;
  bool first = true;
  std::span<const json::Scalar> run;
  for (;;) {
    const bool closed = r.read_scalars(run, first);
    std::size_t at = o.elements.size();
    for (const json::Scalar& s : run) {
      Seen seen;
      seen.kind = s.kind;
      seen.text = s.text;
      o.elements.push_back(seen);
      if (s.kind == json::Scalar::Kind::Number && s.exact) {
        double full = 0;
        std::from_chars(s.text.data(), s.text.data() + s.text.size(), full);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(s.number), std::bit_cast<std::uint64_t>(full)) << s.text;
      }
    }
    // A run's elements end where the next one's separator starts; the
    // steps' ends are compared through the elements that follow and the
    // array's end, so only their texts are compared here.
    for (; at < o.elements.size(); ++at) o.elements[at].end = 0;
    if (closed) break;
    bool has = false;
    if ((o.failure = r.next_element(first, has))) return o;
    if (!has) break;
    if ((o.failure = step_element(r, o))) return o;
  }
  r.leave();
  if ((o.failure = r.end_array())) return o;
  o.end = r.offset();
  return o;
}

void expect_same_roads(const std::string& text) {
  Outcome steps = by_steps(text);
  const Outcome runs = by_runs(text);
  // The runs' own elements carry no end (see by_runs).
  for (std::size_t i = 0; i < steps.elements.size() && i < runs.elements.size(); ++i) {
    if (runs.elements[i].end == 0) steps.elements[i].end = 0;
  }
  EXPECT_EQ(runs, steps) << text;
}

// Each text read alone (numbers near the end of the text take the plain
// loop) and followed by a long tail (they take the block road).
void expect_same_roads_both_ways(const std::string& text) {
  expect_same_roads(text);
  expect_same_roads(text + std::string(80, ' '));
  expect_same_roads("[" + text + std::string(80, ' ') + "]");
}

TEST(JsonScalarRuns, ReadWhatTheStepsReadAndLeaveTheirErrorsToThem) {
  const std::string cases[] = {
      "[]",
      "[ ]",
      "[1,2,3]",
      " [ 1 , 2\n,\t3 ] ",
      "[true,false,null,\"x\",0]",
      "[\"plain\",\"\",\"esc\\\"aped\",\"\\u00e9\\n\",\"\\ud83d\\ude00\",\"caf\xc3\xa9\"]",
      "[0,-0,-0.0,0.25,-12.5,123456789,12345678,12345678.12345678,99999999.99999999]",
      "[9007199254740992,9007199254740993,90071992.54740993,1234567890123456789,12345678901234567890]",
      "[1e5,1E-3,-2.5e+10,1e400,-1e400,1e-400,0.000000001,1.123456789]",
      "[1,[2,3],4,{\"a\":[5]},\"after\",6]",
      "[[],{},[[]]]",
      // What a step words, where it words it.
      "[1,]",
      "[1 2]",
      "[1,,2]",
      "[,1]",
      "[nul]",
      "[nullx]",
      "[tru]",
      "[falsey]",
      "[00]",
      "[01]",
      "[-]",
      "[-a]",
      "[1.]",
      "[1.e5]",
      "[.5]",
      "[1e]",
      "[1e+]",
      "[+1]",
      "[\"open",
      "[\"bad \\x escape\"]",
      "[\"lone \\udc00\"]",
      "[\"\xff\"]",
      "[\"ctl \x01\"]",
      "[1",
      "[1,",
      "[1,2",
      "[\"a\"",
      "[{\"a\" 1}]",
      "[1]]",
  };
  for (const std::string& text : cases) expect_same_roads_both_ways(text);
}

// Strings with escapes are decoded into one scratch buffer that each
// string reuses: every view of a long run must still hold its own text.
TEST(JsonScalarRuns, EscapedStringsOfALongRunKeepTheirOwnTexts) {
  std::string text = "[";
  for (int i = 0; i < 400; ++i) text += fmt::format("{}\"s{}\\n{}\",{}", i ? "," : "", i, std::string(i % 37, 'x'), i);
  text += "]";
  json::Reader r(text);
  ASSERT_FALSE(r.enter());
  bool first = true;
  std::span<const json::Scalar> run;
  ASSERT_TRUE(r.read_scalars(run, first));
  ASSERT_EQ(run.size(), 800u);
  for (int i = 0; i < 400; ++i) {
    EXPECT_EQ(run[2 * i].text, fmt::format("s{}\n{}", i, std::string(i % 37, 'x')));
    EXPECT_EQ(run[2 * i + 1].text, fmt::format("{}", i));
  }
  r.leave();
  EXPECT_FALSE(r.end_array());
  EXPECT_FALSE(r.finish());
}

// Numbers of every common shape and its edges: the exact ones are the
// doubles a full parse gives, bit for bit, read by the block road and by
// the loop alike.
TEST(JsonScalarRuns, ExactNumbersAreTheFullParsesDoubles) {
  std::mt19937_64 rng(11);
  std::vector<std::string> numbers = {"0", "-0", "9", "10", "0.1", "0.5", "-0.0001", "99999999", "100000000",
                                      "0.99999999", "0.999999999", "12345678.9", "4503599627370496.5",
                                      "9007199254740992", "9007199254740993", "1.7976931348623157", "5e-324"};
  for (int i = 0; i < 4000; ++i) {
    const int whole = 1 + static_cast<int>(rng() % 12);
    const int decimals = static_cast<int>(rng() % 12);
    std::string t = rng() % 3 == 0 ? "-" : "";
    t += static_cast<char>('1' + rng() % 9);
    for (int d = 1; d < whole; ++d) t += static_cast<char>('0' + rng() % 10);
    if (decimals > 0) {
      t += '.';
      for (int d = 0; d < decimals; ++d) t += static_cast<char>('0' + rng() % 10);
    }
    numbers.push_back(t);
  }
  std::string text = "[";
  for (std::size_t i = 0; i < numbers.size(); ++i) text += (i ? "," : "") + numbers[i];
  text += "]";
  for (const std::string& t : {text, text + std::string(64, ' ')}) {
    json::Reader r(t);
    ASSERT_FALSE(r.enter());
    bool first = true;
    std::span<const json::Scalar> run;
    ASSERT_TRUE(r.read_scalars(run, first));
    ASSERT_EQ(run.size(), numbers.size());
    std::size_t exact = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      EXPECT_EQ(run[i].text, numbers[i]);
      if (!run[i].exact) continue;
      ++exact;
      double full = 0;
      std::from_chars(numbers[i].data(), numbers[i].data() + numbers[i].size(), full);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(run[i].number), std::bit_cast<std::uint64_t>(full)) << numbers[i];
    }
    // Most of them have the common shape.
    EXPECT_GT(exact, numbers.size() / 2);
  }
}

// A long string of plain runs and escapes (and bytes that stop a run) at
// every offset of the decoders' blocks, decoded in place by both block
// widths: the value read_string gives, and the end past its quote; what
// read_string refuses is refused.
TEST(JsonDecodeStringAt, DecodesWhatReadStringReadsAndRefusesTheRest) {
  const char* pieces[] = {"a",      "plain text ", "\\\"", "\\n",       "\\u00e9", "\\ud83d\\ude00", "\xc3\xa9",
                          "\\/", "\xe2\x82\xac", "0123456789abcdefghijklmnopqrstuvwxyz"};
  const char* breaks[] = {"\x01", "\xff", "\\x", "\\ud800", "\\udc00", "\\u12G4", "\xc3"};
  std::mt19937_64 rng(5);
  std::vector<std::string> raws;
  for (int i = 0; i < 300; ++i) {
    std::string raw;
    const std::size_t n = 1 + rng() % 60;
    for (std::size_t k = 0; k < n; ++k) raw += pieces[rng() % std::size(pieces)];
    // A fifth of them broken somewhere.
    if (i % 5 == 4) raw.insert(rng() % (raw.size() + 1), breaks[rng() % std::size(breaks)]);
    raws.push_back(raw);
  }
  for (std::size_t k = 0; k < 70; ++k) raws.push_back(std::string(k, 'x') + "\\\"" + std::string(140 - k, 'y'));
  // JSON text held in a string: escaped quotes every few bytes (and some
  // escaped slashes), long enough for whole windows of it, at every
  // alignment; one in three with one other escape or byte somewhere.
  const char* quoted[] = {"\\\"", "\\\"values\\\":[", "1,", "\\/", "{", "}", "]", "x", "text value 12"};
  const char* others[] = {"\\n", "\\\\", "\\u00e9", "\xc3\xa9", "\x01", "\xff", "\\\\\\\"", "\\"};
  for (int i = 0; i < 400; ++i) {
    std::string raw(static_cast<std::size_t>(i % 64), 'a');
    const std::size_t n = 20 + rng() % 120;
    for (std::size_t k = 0; k < n; ++k) raw += quoted[rng() % std::size(quoted)];
    if (i % 3 == 2) raw.insert(rng() % (raw.size() + 1), others[rng() % std::size(others)]);
    raws.push_back(raw);
  }
  raws.push_back("");
  const bool wide = json::detail::set_wide_decode(true);
  for (const bool wide_blocks : {true, false}) {
    json::detail::set_wide_decode(wide_blocks);
    for (const std::string& raw : raws) {
      const std::string text = "{\"t\":\"" + raw + "\"} ";
      json::Reader r(text);
      std::string want;
      ASSERT_FALSE(r.enter());
      bool first = true;
      bool has = false;
      std::string_view key;
      ASSERT_FALSE(r.next_key(first, has, key));
      ASSERT_FALSE(r.object_colon());
      const bool reads = !r.read_string(want);
      std::string got = "left over";
      std::size_t end = 0;
      const bool decoded = json::decode_string_at(text, 6, got, end);
      ASSERT_EQ(decoded, reads) << raw;
      if (reads) {
        EXPECT_EQ(got, want) << raw;
        EXPECT_EQ(end, r.offset()) << raw;
      } else {
        EXPECT_TRUE(got.empty());
      }
    }
    // Cut short anywhere, a string is never read.
    const std::string whole = "\"" + raws[0] + "\"";
    for (std::size_t cut = 1; cut + 1 < whole.size(); ++cut) {
      std::string got;
      std::size_t end = 0;
      EXPECT_FALSE(json::decode_string_at(std::string_view(whole).substr(0, cut), 1, got, end)) << cut;
    }
  }
  json::detail::set_wide_decode(wide);
}

}  // namespace
