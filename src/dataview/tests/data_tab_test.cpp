// The Data tab's property rows and grouping, number checks, setting a
// property, and the text orderings.

#include <gtest/gtest.h>

#include <algorithm>

#include "dataview/data_tab.hpp"
#include "dataview/text_order.hpp"

namespace {

using namespace dataview;

// Fills the DTO by position, so the arguments depend on its member order. The third member is left
// unset in every definition made here.
PropertySpecDto def(std::string id, std::string name, std::string type, std::vector<std::string> values = {}) {
  return PropertySpecDto{std::move(id), std::move(name), std::nullopt, std::move(type), std::move(values)};
}

std::vector<std::string> labels(const std::vector<PropertyRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.label);
  return out;
}

TEST(PropertyRows, GroupsAndOrders) {
  // The labels b, A and B belong to three different types, yet they are expected as one run sorted
  // without regard to case. b and B tie, and keep their input order. Types starting with `list/`
  // go to `lists` and not to `others`.
  const std::vector<PropertySpecDto> defs{
      def("s", "b", "string"),       def("e", "A", "enum", {"x"}),  def("r", "range", "date_range"),
      def("l", "list", "list/fund"), def("d1", "day one", "date"),  def("m", "matrix", "matrix/x"),
      def("d2", "day two", "date"),  def("c", "B", "boolean"),      def("l0", "List", "list/string"),
  };
  const PropertyRows none = property_rows(defs, DataSpec{}, {});
  EXPECT_TRUE(none.ordered.empty());
  EXPECT_EQ(labels(none.others),
            (std::vector<std::string>{"range", "day one", "day two", "A", "b", "B", "matrix"}));
  EXPECT_EQ(labels(none.lists), (std::vector<std::string>{"list", "List"}));  // equal ignoring case: input order

  // The type entry for `date` takes d1 and d2 first, so the later entry for the id d1 finds it
  // already placed and must not list it twice. What the order names is also gone from `others`.
  const std::vector<PropertyOrder> order{{PropertyOrder::By::Type, "date"}, {PropertyOrder::By::Id, "m"},
                                         {PropertyOrder::By::Id, "d1"}};
  const PropertyRows ordered = property_rows(defs, DataSpec{}, order);
  EXPECT_EQ(labels(ordered.ordered), (std::vector<std::string>{"day one", "day two", "matrix"}));
  EXPECT_EQ(labels(ordered.others), (std::vector<std::string>{"range", "A", "b", "B"}));
}

TEST(PropertyRows, KindsAndCurrentValues) {
  // Each property is looked up by the id given to `def`. "TRUE" must count as checked whatever its
  // case, while "yes" and an absent property count as unchecked.
  std::map<std::string, PropertyValue> props{
      {"on", PropertyValue{PropertyValue::Vanilla{"TRUE"}}},
      {"yes", PropertyValue{PropertyValue::Vanilla{"yes"}}},
      {"n", PropertyValue{PropertyValue::Vanilla{"12"}}},
      {"day", PropertyValue{PropertyValue::List{{"x"}}}},
      {"span", PropertyValue{PropertyValue::DateRange{"P5D", "today"}}},
      {"funds", PropertyValue{PropertyValue::List{{"F1"}}}},
  };
  auto kind = [&](PropertySpecDto d) { return PropertyRow::build(d, props).kind; };
  EXPECT_EQ(kind(def("on", "", "boolean")).data, (PropertyKind{{PropertyKind::CheckData{true}}}.data));
  EXPECT_EQ(kind(def("yes", "", "boolean")).data, (PropertyKind{{PropertyKind::CheckData{false}}}.data));
  EXPECT_EQ(kind(def("absent", "", "boolean")).data, (PropertyKind{{PropertyKind::CheckData{false}}}.data));
  EXPECT_EQ(kind(def("n", "", "int", {"1", "2"})).kind(), PropertyKind::Choice);
  // The stored 12 is not among the offered values 1 and 2, yet it must still be reported as the
  // current one.
  EXPECT_EQ(std::get<PropertyKind::ChoiceData>(kind(def("n", "", "int", {"1", "2"})).data).current, "12");
  // Without a list of values the same int becomes a text field. Its number flag is 1 for int, 2
  // for double and 0 for string, the flags that AcceptsByTable passes to `accepts`.
  EXPECT_EQ(kind(def("n", "", "int")).data, (PropertyKind{{PropertyKind::TextData{1, "12"}}}.data));
  EXPECT_EQ(std::get<PropertyKind::TextData>(kind(def("n", "", "double")).data).number_flag, 2);
  EXPECT_EQ(std::get<PropertyKind::TextData>(kind(def("n", "", "string")).data).number_flag, 0);
  EXPECT_EQ(kind(def("day", "", "date")).data, (PropertyKind{{PropertyKind::DateData{""}}}.data));  // wrong variant
  EXPECT_EQ(kind(def("span", "", "date_range")).data,
            (PropertyKind{{PropertyKind::DateRangeData{"P5D", "today"}}}.data));
  EXPECT_EQ(kind(def("funds", "", "list/fund_id", {"F1", "F2"})).data,
            (PropertyKind{{PropertyKind::ListData{{"F1"}, {"F1", "F2"}}}}.data));
  EXPECT_EQ(kind(def("x", "", "")).data, (PropertyKind{{PropertyKind::UnsupportedData{""}}}.data));
  EXPECT_EQ(kind(def("x", "", "Boolean")).kind(), PropertyKind::Unsupported);
}

TEST(PropertyRows, AcceptsByTable) {
  // Flag 1 takes whole numbers with at most one sign, within the signed 64-bit range:
  // 9223372036854775807 passes and one more fails. Flag 2 takes decimal notation, including 1e999,
  // which is too large for a double, but no hexadecimal or comma. Empty text passes for both, and
  // flags 0 and 7 take any text tried here.
  const struct {
    std::uint8_t flag;
    const char* text;
    bool ok;
  } cases[] = {
      {1, "-12", true},  {1, "9223372036854775807", true}, {1, "-9223372036854775808", true},
      {1, "+7", true},   {1, "+", false},  {1, "-", false},  {1, "1.5", false},  {1, " 1", false},
      {1, "1 ", false},  {1, "9223372036854775808", false}, {1, "+-1", false}, {1, "0x10", false}, {1, "12a", false},
      {2, "1e3", true},  {2, "-.5", true}, {2, "NaN", true}, {2, "-Infinity", true}, {2, "inf", true},
      {2, "+2.5", true}, {2, "5.", true},  {2, "1e999", true}, {2, "1,5", false}, {2, "nan(1)", false},
      {2, "0x1p3", false}, {2, " 1", false}, {2, "1e", false}, {2, "+-1", false}, {2, "--1", false},
      {2, "infinite", false}, {2, "x", false}, {2, "", true}, {1, "", true}, {0, "anything at all", true}, {7, " x", true},
  };
  // The flag is cast to int because a stream would print a std::uint8_t as a character.
  for (const auto& c : cases) EXPECT_EQ(PropertyKind::accepts(c.flag, c.text), c.ok) << int(c.flag) << " " << c.text;
}

TEST(PropertyRows, WithProperty) {
  DataSpec d;
  d.type = "T";
  d.user_id = "u";
  // with_property returns a changed copy: the other fields carry over, and `d` must still have no
  // properties afterwards.
  const DataSpec set = with_property(d, "p", PropertyValue{PropertyValue::Vanilla{"1"}});
  EXPECT_EQ(set.properties.size(), 1u);
  EXPECT_EQ(set.user_id, "u");
  EXPECT_TRUE(d.properties.empty());
  EXPECT_EQ(with_property(set, "p", PropertyValue{PropertyValue::Vanilla{"2"}}).properties.at("p"),
            PropertyValue{PropertyValue::Vanilla{"2"}});
  // Passing no value removes the property. Removing one that was never there gives a spec equal to
  // the input.
  EXPECT_TRUE(with_property(set, "p", std::nullopt).properties.empty());
  EXPECT_EQ(with_property(d, "q", std::nullopt), d);
}

TEST(TextOrder, OrderingsAndStripping) {
  EXPECT_TRUE(text::less_ignoring_case("apple", "Banana"));
  // Neither letter sorts before the other, so they are equivalent for a sort, and a stable one
  // keeps them in input order.
  EXPECT_FALSE(text::less_ignoring_case("B", "b"));
  EXPECT_FALSE(text::less_ignoring_case("b", "B"));
  EXPECT_TRUE(text::less_ignoring_case("\u00c9cole", "\u00e9cole2"));
  // The no-break space U+00A0 and the ideographic space U+3000 go as well as the ASCII ones. In
  // UTF-8 the first is the two bytes C2 A0, so A0 alone, as in the next check, is not that
  // character.
  EXPECT_EQ(text::strip_whitespace("a b\tc\u00a0d\u3000"), "abcd");
  EXPECT_EQ(text::strip_whitespace("x\xa0y"), "x\xa0y");  // a lone byte is not white space
}

}  // namespace
