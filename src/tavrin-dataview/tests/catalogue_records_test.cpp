/*
 * Feeds small JSON texts to the five catalogue decoders and compares the lists or error texts they
 * return. A reply without its list decodes to an empty one, a record may come as an object or as
 * an array of its fields by position, and an error starts with a name for the reply it belongs to.
 */
#include "tavrin-dataview/catalogue_records.hpp"

#include <gtest/gtest.h>

namespace tavrin_dataview::wire {
namespace {

TEST(CatalogueRecords, EmptyRepliesAreEmptyLists) {
  for (const char* text : {"{}", "[]", " {} \n"}) {
    EXPECT_EQ(decode_types(text).value().size(), 0u) << text;
    EXPECT_EQ(decode_roles(text).value().size(), 0u) << text;
    EXPECT_EQ(decode_properties(text).value().size(), 0u) << text;
    EXPECT_EQ(decode_fields(text).value().size(), 0u) << text;
    EXPECT_EQ(decode_defaults(text).value().size(), 0u) << text;
  }
}

TEST(CatalogueRecords, TypesAndRolesDropKeylessItemsAndFillNames) {
  // Six items go in and four come out: the one with an empty type and the one with none are
  // dropped. A missing or empty name falls back to the type, while a single space counts as a
  // name.
  auto types = decode_types(
      R"({"dataTypes":[{"type":""},{"name":"x"},{"type":"T","category":{"a":[1]}},)"
      R"({"type":"U","name":"","description":""},{"type":"V","name":" ","description":"d"},["W",null,null]]})");
  ASSERT_TRUE(types) << types.error();
  ASSERT_EQ(types->size(), 4u);
  EXPECT_EQ((*types)[0], (DataTypeEntry{"T", "T", ""}));
  EXPECT_EQ((*types)[1], (DataTypeEntry{"U", "U", ""}));
  EXPECT_EQ((*types)[2], (DataTypeEntry{"V", " ", "d"}));
  EXPECT_EQ((*types)[3], (DataTypeEntry{"W", "W", ""}));

  auto roles = decode_roles(R"({"roles":[{"id":"r","description":""},{"id":"s","description":"x"}]})");
  ASSERT_TRUE(roles);
  // An empty description is no value for a role but an empty text for a data type.
  EXPECT_EQ((*roles)[0], (RoleEntry{"r", "r", std::nullopt}));
  EXPECT_EQ((*roles)[1].description, "x");
}

TEST(CatalogueRecords, PropertyValuesBecomeTexts) {
  auto props = decode_properties(
      R"({"properties":[{"id":"p","values":["a\"b",1,true,null,[1, 2.5],{"z":-0,"a":1e3}]},["q",null,null,null]]})");
  ASSERT_TRUE(props) << props.error();
  ASSERT_EQ(props->size(), 2u);
  EXPECT_EQ((*props)[0].type, "");
  // A string is kept as its bare text. Other values become compact JSON with their keys in
  // document order, -0 as 0 and 1e3 as written.
  EXPECT_EQ((*props)[0].values,
            (std::vector<std::string>{"a\"b", "1", "true", "null", "[1,2.5]", R"({"z":0,"a":1e3})"}));
  EXPECT_TRUE((*props)[1].values.empty());
}

TEST(CatalogueRecords, ErrorsCarryTheReplyPrefix) {
  struct Case {
    std::string error;
    const char* starts;
  };
  // A list that is null is refused, though a missing one reads as empty. A property array may
  // leave off its fifth element, as the four of q in the test above do, but three are too few and
  // a sixth is trailing.
  const Case cases[] = {
      {decode_types(R"({"dataTypes":null})").error(), "availableTypes: invalid type: null, expected a sequence"},
      {decode_types(R"({"dataTypes":[{"type":"a","type":"b"}]})").error(), "availableTypes: duplicate field `type`"},
      {decode_types(R"({"dataTypes":[7]})").error(), "availableTypes: invalid type: number, expected struct DataTypeDto"},
      {decode_roles(R"({"roles":[["r","n"]]})").error(), "availableRoles: invalid length 2, expected struct RoleSpecDto with 3 elements"},
      {decode_properties(R"({"properties":[["p",null,null]]})").error(),
       "availableProperties: invalid length 3, expected struct PropertySpecDto with 5 elements"},
      {decode_properties(R"({"properties":[["p",null,null,null,[],1]]})").error(), "availableProperties: trailing characters"},
      {decode_properties(R"({"properties":[{"id":"p","values":null}]})").error(), "availableProperties: invalid type: null"},
      {decode_fields(R"({"fields":[{"name":"x"}]})").error(), "availableFields: missing field `id`"},
      {decode_defaults(R"({"dataViewSpecs":[1]})").error(), "defaultDataViewSpecs: invalid type"},
      {decode_types("{} {}").error(), "availableTypes: trailing characters"},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.error.starts_with(c.starts)) << c.error;
}

}  // namespace
}  // namespace tavrin_dataview::wire
