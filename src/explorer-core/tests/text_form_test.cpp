/*
 * Pins the text form that debug_text gives a configuration, and the fingerprint computed over that
 * text. One test compares a filled fixture with a literal written out in full; the other runs
 * tables of floats and strings through a single field. Because the fingerprint hashes the text, a
 * change to a field name, the field order or the number format also changes the stamp.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "explorer-core/config.hpp"

namespace explorer_core {
namespace {

// A small configuration whose whole text form is written out below.
ExplorerConfig fixture() {
  ExplorerConfig c;
  KindSpec k;
  k.key = "ROLE";
  k.display = "Ro\"le";
  k.icon = std::nullopt;
  // The alpha values cover both number forms: 1.0, 0.5, 0.25 and 0.0 print positionally, 0.00001
  // and 1e16 with an exponent.
  k.ink = KindInk{InkTriple{Rgba{1, 2, 3, 1.0f}, Rgba{4, 5, 6, 0.5f}, Rgba{7, 8, 9, 0.00001f}},
                  InkTriple{Rgba{0, 0, 0, 0.0f}, Rgba{255, 255, 255, 1e16f}, Rgba{10, 11, 12, 0.25f}}};
  k.entry_point = true;
  k.payload = PayloadKind::Yaml;
  c.kinds.push_back(k);
  c.edge_kinds.push_back(EdgeKindSpec{"DRAWS_ON", "Draws on", "Drawn on by", true, false, KindId{0}, true});
  c.lint.push_back(RequiredIncoming{KindId{0}, std::string("it's"), {}, "Tab\there", Severity::Error});
  // The expected text shows just the id, label and applies of a menu action. The values from
  // "pencil" onwards are absent from it, so they have no effect on the fingerprint either.
  c.menu.push_back(MenuAction{"edit", "Edit", Placement::leaf({}), "pencil", std::nullopt, nullptr, true});
  c.auto_fit = false;
  c.skeleton = {};
  // The explicit length 3 keeps the NUL and the b; built from the bare literal, the string would
  // end after the a.
  c.spine_label = std::string("a\0b", 3);
  return c;
}

constexpr std::string_view kFixtureText =
    "ExplorerConfig { kinds: [KindSpec { key: \"ROLE\", display: \"Ro\\\"le\", icon: None, ink: KindInk { "
    "light: InkTriple { fill: Rgba { r: 1, g: 2, b: 3, a: 1.0 }, fill_hover: Rgba { r: 4, g: 5, b: 6, a: 0.5 }, "
    "ink: Rgba { r: 7, g: 8, b: 9, a: 1e-5 } }, dark: InkTriple { fill: Rgba { r: 0, g: 0, b: 0, a: 0.0 }, "
    "fill_hover: Rgba { r: 255, g: 255, b: 255, a: 1e16 }, ink: Rgba { r: 10, g: 11, b: 12, a: 0.25 } } }, "
    "entry_point: true, editable: false, payload: Yaml }], edge_kinds: [EdgeKindSpec { key: \"DRAWS_ON\", "
    "outgoing: \"Draws on\", incoming: \"Drawn on by\", dashed: true, deep: false, deep_from: Some(KindId(0)), "
    "spine: true }], lint: [RequiredIncoming { node_kind: KindId(0), exempt_tag: Some(\"it's\"), any_of: [], "
    "heading: \"Tab\\there\", severity: Error }], menu: [MenuAction { id: \"edit\", label: \"Edit\", applies: "
    "Leaf([]) }], auto_fit: false, skeleton: [], spine_label: \"a\\0b\" }";

TEST(ConfigTextForm, PrintsTheFixtureExactly) {
  const ExplorerConfig c = fixture();
  EXPECT_EQ(debug_text(c), kFixtureText);
  // SipHash-1-3, both keys zero, over the text and one byte 0xFF; the value
  // comes from an independent implementation of the reference algorithm.
  EXPECT_EQ(c.fingerprint(), 0x23eb4274ce87aed8ull) << std::hex << c.fingerprint();
  // A copy made for a worker stamps the same number.
  const ExplorerConfig copy = c;
  // Equal stamps for a copy mean that the number depends on contents and not on addresses.
  EXPECT_EQ(copy.fingerprint(), c.fingerprint());
}

TEST(ConfigTextForm, FloatsTextsAndBounds) {
  struct FloatCase {
    float a;
    const char* text;
  };
  // The digits are the shortest that read back as the same float, so 0.1f prints as 0.1 and not as
  // the longer decimal expansion of its stored value.
  const FloatCase floats[] = {
      {1.0f, "1.0"},
      {0.5f, "0.5"},
      {0.0001f, "0.0001"},  // the lower bound itself is positional
      {0.00001f, "1e-5"},
      {-0.00001f, "-1e-5"},
      {1e16f, "1e16"},  // at the upper bound: exponent form
      {9999999198822400.0f, "9999999000000000.0"},  // the float below it: positional
      {123456.0f, "123456.0"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {0.1f, "0.1"},
  };
  for (const FloatCase& f : floats) {
    EXPECT_EQ(debug_text(Rgba{0, 0, 0, f.a}), std::string("Rgba { r: 0, g: 0, b: 0, a: ") + f.text + " }") << f.text;
  }
  struct TextCase {
    std::string in;
    const char* out;
  };
  // The bytes C2 85 encode the control character U+0085 and are escaped as one code point, whereas
  // C3 A9 encodes a printable letter and passes through unchanged.
  const TextCase texts[] = {
      {"plain", "\"plain\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"q\"uote", "\"q\\\"uote\""},
      {"t\tr\rn\n", "\"t\\tr\\rn\\n\""},
      {std::string("nul\0", 4), "\"nul\\0\""},
      {"bell\x07", "\"bell\\u{7}\""},
      {"del\x7f", "\"del\\u{7f}\""},
      {"c1\xc2\x85", "\"c1\\u{85}\""},
      {"single'quote, {brace}", "\"single'quote, {brace}\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
  };
  for (const TextCase& t : texts) {
    KindSpec k;
    k.key = t.in;
    const std::string rendered = debug_text(k);
    // Including the start of the next field in the prefix also pins the closing quote of the key.
    EXPECT_TRUE(rendered.starts_with(std::string("KindSpec { key: ") + t.out + ", display: "))
        << t.out << " -> " << rendered;
  }
  // Quoting keeps texts that hold the separators from printing alike.
  ExplorerConfig a, b;
  // Without escaping, this one element would print as "x", "y", exactly like the two elements of
  // b.
  a.skeleton = {"x\", \"y"};
  b.skeleton = {"x", "y"};
  EXPECT_NE(debug_text(a), debug_text(b));
  EXPECT_NE(a.fingerprint(), b.fingerprint());
  EXPECT_EQ(debug_text(ExplorerConfig{}),
            "ExplorerConfig { kinds: [], edge_kinds: [], lint: [], menu: [], auto_fit: false, skeleton: [], "
            "spine_label: \"\" }");
}

}  // namespace
}  // namespace explorer_core
