// Write-then-read identity over generated records (fixed seed): every member,
// every alternative, texts with escapes and multi-byte characters, held JSON
// values and extras. Both writers must also give the same text.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "dataview/dataview.hpp"
#include "json/json.hpp"

namespace {

using namespace dataview;

// Draws random records from one engine, so each record depends on the seed and on every draw
// before it. Adding, removing or reordering a draw changes all that follows.
// std::uniform_int_distribution is not specified bit for bit, so another standard library may
// produce other records from the same seed.
class Gen {
 public:
  explicit Gen(std::uint64_t seed) : rng_(seed) {}

  // pick(100) gives 0 to 99, so 0 percent never succeeds and 100 always does. A negative percent
  // would turn into a huge unsigned number and always succeed.
  bool coin(int percent = 50) { return pick(100) < static_cast<std::size_t>(percent); }
  // Gives 0 to n - 1. n must be at least 1, because 0 - 1 wraps to the largest size.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  // The length counts pieces, not bytes: six pieces of the four-byte "𝄞" make 24 bytes. Whole
  // pieces are joined, so the result is valid UTF-8. Empty texts are possible and wanted.
  std::string text(std::size_t max_len = 6) {
    static const char* const kPieces[] = {"a", "B", "z", "0", " ", "\"", "\\", "/", "\n", "\t", "\x01",
                                          "\x1f", "é", "€", "𝄞", "|", "&", "!", "^", "$", "_", "\x7f"};
    std::string s;
    const std::size_t n = pick(max_len + 1);
    for (std::size_t i = 0; i < n; ++i) s += kPieces[pick(std::size(kPieces))];
    return s;
  }
  // A present text may be empty, so the writers have to keep an empty text apart from an absent
  // one.
  std::optional<std::string> opt_text() {
    if (coin()) return std::nullopt;
    return text();
  }
  std::vector<std::string> texts(std::size_t max = 3) {
    std::vector<std::string> out(pick(max + 1));
    for (std::string& s : out) s = text();
    return out;
  }

  template <class E>
  E open_enum(std::size_t named) {
    // A fifth of the draws take a free text instead of a named kind. The cast below relies on the
    // named kinds having the values 0 to named - 1.
    if (coin(20)) return E::other(text());
    return E(static_cast<typename E::Kind>(pick(named)));
  }
  template <class E>
  std::optional<E> opt_enum(std::size_t named) {
    if (coin()) return std::nullopt;
    return open_enum<E>(named);
  }

  // Numbers in the forms a document holds unchanged from text and from a
  // document alike.
  json::Value number() {
    // Numbers are held as text because their spelling must survive: 2.50 may not become 2.5, and
    // 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer can hold.
    static const char* const kNumbers[] = {"0", "12", "-3", "2.50", "1e3", "-1.5E-2", "0.5", "18446744073709551616",
                                           "1e-7"};
    return json::Value::number_text(kNumbers[pick(std::size(kNumbers))]);
  }
  json::Value value(int depth = 0) {
    // Below depth 2 only the four scalar cases remain, which ends the recursion: a call at depth 0
    // can nest containers at depths 0, 1 and 2, and depth 3 is always a leaf.
    switch (pick(depth > 2 ? 4 : 6)) {
      case 0: return json::Value();
      case 1: return json::Value(coin());
      case 2: return number();
      case 3: return json::Value(text());
      case 4: {
        json::Array a(pick(3));
        for (json::Value& v : a) v = value(depth + 1);
        return json::Value(std::move(a));
      }
      default: {
        json::Object o;
        const std::size_t n = pick(4);
        // The order in which the key and the value are drawn is up to the compiler, so it too can
        // change the records for a given seed.
        for (std::size_t i = 0; i < n; ++i) o.insert(text(3), value(depth + 1));
        return json::Value(std::move(o));
      }
    }
  }

  PropertyValue property() {
    switch (pick(6)) {
      case 0: return {PropertyValue::DateRange{text(), text()}};
      case 1: return {PropertyValue::Date{text()}};
      case 2: return {PropertyValue::Year{text()}};
      case 3: return {PropertyValue::List{texts()}};
      case 4: return {PropertyValue::Vanilla{text()}};
      default: {
        // A raw value that no shape reads: not an object, or one whose
        // members match no shape.
        json::Value v = value(1);
        if (v.is_object()) v.as_object().insert("year", number());
        return {PropertyValue::Raw{std::move(v)}};
      }
    }
  }

  WireFilter filter() {
    WireFilter f;
    // Goes through the parser, so the filter holds wildcards in the form that a reader would
    // build.
    if (coin()) f.wildcards = WireFilter::parse_wildcards(text(8));
    if (coin(30)) f.logical = coin() ? FilterLogic::And : FilterLogic::Or;
    if (coin(30)) f.values_boundary = coin() ? ValuesBoundary::Inclusive : ValuesBoundary::Exclusive;
    f.values = texts();
    // The cast keeps all 64 bits, so negative and very large limits occur.
    if (coin(30)) f.limit = static_cast<std::int64_t>(rng_());
    // An empty filter (about one in eight) is written as no filter and must
    // still read back equal.
    return f;
  }

  FieldSpec field() {
    FieldSpec f(text());
    f.name = opt_text();
    f.description = opt_text();
    f.category = opt_text();
    f.type = opt_text();
    f.code = opt_text();
    f.format = opt_text();
    // A cell type can be present with every member absent, which must not read back as no cell
    // type.
    if (coin()) {
      WireCellType c;
      c.type = opt_text();
      c.color = opt_text();
      c.background_color = opt_text();
      c.text_color = opt_text();
      // Repeated keys overwrite each other, so the map may hold fewer entries than texts()
      // returned.
      for (const std::string& k : texts()) c.value_color_aliases[k] = text();
      f.cell_type = std::move(c);
    }
    // The counts here and below are the numbers of named kinds. A kind added to an enum is not
    // generated until its count is raised.
    f.aggregation_type = opt_enum<AggregationType>(13);
    f.sort_order = opt_enum<SortOrder>(3);
    if (coin()) f.sort_idx = static_cast<std::int32_t>(rng_());
    f.sort_parents = coin();
    if (coin()) {
      // A delimiter is one code point. The set covers characters that need escaping and one beyond
      // 16 bits.
      static const char32_t kChars[] = {U',', U'/', U'"', U'\n', U'é', U'€', U'𝄞', U'\x01'};
      f.delimiter = kChars[pick(std::size(kChars))];
    }
    f.delim_idx = opt_text();
    f.return_type = opt_enum<ValueType>(6);
    if (coin()) f.filter_spec = filter();
    f.hidden = coin();
    return f;
  }

  ChartCarry chart() {
    if (coin(25)) {
      json::Value raw = value(1);
      // Readers never carry null: a null chart is no chart.
      if (raw.is_null()) raw = json::Value(text());
      // The unknown chart type is there to keep a raw object from being read as a ChartSpec, which
      // would no longer compare equal.
      if (raw.is_object()) raw.as_object().insert("chartType", json::Value("DONUT"));
      return ChartCarry{std::move(raw)};
    }
    ChartSpec c;
    // Takes named kinds only, unlike the enums below, which can hold a free text.
    c.chart_type = ChartType(static_cast<ChartType::Kind>(pick(5)));
    c.title = opt_text();
    c.categories = opt_enum<ChartSource>(3);
    c.series = opt_enum<ChartSource>(3);
    c.style = opt_enum<BarStyle>(2);
    c.color_by = opt_enum<ColorBy>(2);
    if (coin()) {
      // Present even if no entry follows, so an empty map and an absent one are both covered.
      c.color_overrides.emplace();
      for (const std::string& k : texts()) (*c.color_overrides)[k] = text();
    }
    // The two coins give three states: absent, false and true.
    if (coin()) c.show_chart = coin();
    c.row_grouping_field_id = opt_text();
    c.column_grouping_field_id = opt_text();
    c.value_field_id = opt_text();
    c.category_label_style = opt_enum<Orientation>(2);
    c.orientation = opt_enum<Orientation>(2);
    c.value_label_orientation = opt_enum<Orientation>(2);
    if (coin()) c.points_visible = coin();
    c.value = opt_enum<ChartSource>(3);
    // The "x" prefix keeps extras apart from the members that the reader knows, and keeps the key
    // from being empty.
    for (std::size_t i = pick(3); i > 0; --i) c.extras["x" + text(3)] = value(1);
    return ChartCarry{std::move(c)};
  }

  DataViewSpec spec() {
    DataViewSpec s;
    s.name = text();
    s.description = opt_text();
    s.category = opt_text();
    s.data_spec.type = text();
    s.data_spec.user_id = opt_text();
    for (std::size_t i = pick(4); i > 0; --i) s.data_spec.properties[text(4)] = property();
    // Each of the four lists gets 0 to 3 fields of its own.
    for (auto* list : {&s.row_groupings, &s.column_groupings, &s.columns, &s.pivot_columns}) {
      for (std::size_t i = pick(4); i > 0; --i) list->push_back(field());
    }
    if (coin()) s.chart_spec = chart();
    s.include_leaves = coin();
    s.show_totals = coin();
    return s;
  }

  // Draws raw bits, so negative zero, subnormals and extreme exponents turn up. Infinities and NaN
  // are drawn again: JSON has no number for them, and NaN would not equal itself after reading.
  // That rejects about 1 draw in 256.
  float finite_float() {
    for (;;) {
      const auto bits = static_cast<std::uint32_t>(rng_());
      float f = 0;
      std::memcpy(&f, &bits, sizeof f);
      if (std::isfinite(f)) return f;
    }
  }
  std::optional<float> opt_float() {
    if (coin()) return std::nullopt;
    // Mixes extreme values with plain eighths from 0 to 124.875, which a float holds exactly.
    return coin() ? finite_float() : static_cast<float>(pick(1000)) / 8.0f;
  }

  TableState table() {
    TableState t;
    t.collapsed = texts();
    t.selected = opt_text();
    for (const std::string& k : texts()) t.widths[k] = finite_float();
    for (const std::string& k : texts()) t.order[k] = texts();
    // Absent and empty are different states here too.
    if (coin()) t.pivot_order = texts();
    for (const std::string& k : texts()) t.pivot_widths[k] = finite_float();
    for (std::size_t i = pick(3); i > 0; --i) t.extras["x" + text(3)] = value(1);
    return t;
  }

  DataViewViewState state() {
    DataViewViewState s;
    s.view = text();
    s.tree = table();
    s.pivot = table();
    if (coin()) s.mode = static_cast<ViewMode>(pick(3));
    s.split_fraction = opt_float();
    s.messages_px = opt_float();
    s.scale = opt_float();
    if (coin()) s.zebra = coin();
    if (coin()) s.row_lines = coin();
    if (coin()) s.col_lines = coin();
    if (coin()) s.pinned_columns = rng_();
    if (coin()) s.fit_tree_column = coin();
    for (std::size_t i = pick(3); i > 0; --i) s.extras["x" + text(3)] = value(1);
    return s;
  }

  Presentation presentation() {
    Presentation p;
    if (coin()) p.show_changes = coin();
    if (coin()) p.hidden = texts();
    if (coin()) p.order = texts();
    if (coin()) {
      p.sort.emplace();
      for (std::size_t i = pick(3); i > 0; --i) p.sort->push_back({text(), open_enum<SortOrder>(3)});
    }
    // A key may have no format text, and the entry itself must still survive the round trip.
    for (const std::string& k : texts()) p.format[k] = opt_text();
    if (coin()) p.expand_to = static_cast<std::uint32_t>(rng_());
    for (std::size_t i = pick(3); i > 0; --i) p.extras.insert("x" + text(3), value(1));
    return p;
  }

 private:
  std::mt19937_64 rng_;
};

constexpr int kRounds = 400;

TEST(RoundTrip, ViewSpecificationsThroughTextAndDocument) {
  // Each test seeds its own generator, so a change to the draws of one leaves the records of the
  // others alone.
  Gen gen(0x5eed'0001);
  for (int i = 0; i < kRounds; ++i) {
    const DataViewSpec spec = gen.spec();
    std::string text;
    spec.write_text(text);
    // Adds the written text to any failure in this round, so the failing record can be seen
    // without running the generator again.
    SCOPED_TRACE(text);
    auto from_text = DataViewSpec::from_str(text);
    // Stops the test before an empty result is dereferenced.
    ASSERT_TRUE(from_text) << from_text.error().display();
    EXPECT_EQ(*from_text, spec);

    json::Value doc = spec.write_json();
    // Two separate writers must agree to the byte, including member order and number spelling.
    EXPECT_EQ(json::to_text(doc), text);
    // The document is moved into the reader, so it must be compared with the text first.
    auto from_doc = DataViewSpec::from_value(std::move(doc));
    ASSERT_TRUE(from_doc) << from_doc.error().display();
    EXPECT_EQ(*from_doc, spec);
  }
}

TEST(RoundTrip, TabViewStates) {
  Gen gen(0x5eed'0002);
  for (int i = 0; i < kRounds; ++i) {
    const DataViewViewState state = gen.state();
    std::string text;
    state.write_json(text);
    SCOPED_TRACE(text);
    auto back = DataViewViewState::read_json(text);
    ASSERT_TRUE(back) << back.error().display();
    EXPECT_EQ(*back, state);
  }
}

TEST(RoundTrip, Presentations) {
  Gen gen(0x5eed'0003);
  for (int i = 0; i < kRounds; ++i) {
    const Presentation p = gen.presentation();
    json::Value doc = p.write_json();
    // The text has to be made before doc is moved into the direct read at the end.
    const std::string text = json::to_text(doc);
    SCOPED_TRACE(text);
    // Through text as the tab stores it, and straight from the document.
    auto parsed = json::parse(text);
    ASSERT_TRUE(parsed);
    auto via_text = Presentation::read(std::move(*parsed));
    ASSERT_TRUE(via_text) << via_text.error().display();
    EXPECT_EQ(*via_text, p);
    // Skips the text, so a difference that only the parser smooths over would show up here.
    auto direct = Presentation::read(std::move(doc));
    ASSERT_TRUE(direct) << direct.error().display();
    EXPECT_EQ(*direct, p);
  }
}

}  // namespace
