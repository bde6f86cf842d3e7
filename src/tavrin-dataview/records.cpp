/*
 * Reads a data reply from JSON through one table per record, which pairs a JSON key with a member
 * and the kind that reads it. `read_data_response` starts at the outermost table and reaches
 * trees, nodes and leaves through the nested ones, while the part readers enter the same tables
 * further in. Nodes nest through a loop: the table of `NodeDto` names `Children`, whose `read`
 * calls back into the table of `NodeDto`. Failures pass up as return values.
 */
#include "tavrin-dataview/records.hpp"

#include <array>

#include "json/json.hpp"
#include "tavrin-dataview/view_kinds.hpp"

namespace tavrin_dataview::wire::kinds {

// `children`: an object whose members stay pairs in text order, repeats kept.
struct Children {
  using type = std::vector<std::pair<std::string, NodeDto>>;
  // Declared only: the body calls `read_record<NodeDto>`, which needs the `NodeDto` table, and
  // that table in turn names `Children`.
  static json::Failure read(json::Reader& r, type& out);
};

}  // namespace tavrin_dataview::wire::kinds

namespace {
using tavrin_dataview::wire::DataServiceResponseDto;
using tavrin_dataview::wire::LeafDto;
using tavrin_dataview::wire::NodeDto;
using tavrin_dataview::wire::PivotJsonDto;
using tavrin_dataview::wire::ResponseMetadataDto;
using tavrin_dataview::wire::TreeJsonDto;
namespace k = json::kind;
namespace wk = tavrin_dataview::wire::kinds;
constexpr auto kDefaulted = json::Presence::Defaulted;
}  // namespace

template <>
struct json::Schema<ResponseMetadataDto> {
  using R = ResponseMetadataDto;
  static constexpr std::string_view name = "ResponseMetadataDto";
  // `std::array` deduces its element type here, so the `json::field` calls must share one result
  // type whatever kind and member they name.
  static constexpr std::array fields{
      json::field<k::List<k::Text>, &R::info_messages>("infoMessages", kDefaulted),
      json::field<k::List<k::Text>, &R::warning_messages>("warningMessages", kDefaulted),
      json::field<k::List<k::Text>, &R::error_messages>("errorMessages", kDefaulted)};
};

// Comes before the table of `NodeDto`, which names this record: a specialisation must be declared
// before a use that would instantiate the template.
template <>
struct json::Schema<LeafDto> {
  using R = LeafDto;
  static constexpr std::string_view name = "LeafDto";
  static constexpr std::array fields{json::field<k::List<k::Any>, &R::values>("values", kDefaulted)};
};

template <>
struct json::Schema<NodeDto> {
  using R = NodeDto;
  static constexpr std::string_view name = "NodeDto";
  static constexpr std::array fields{
      json::field<k::List<k::Any>, &R::aggregates>("aggregates", kDefaulted),
      json::field<k::List<k::Record<LeafDto>>, &R::leaves>("leaves", kDefaulted),
      json::field<wk::Children, &R::children>("children", kDefaulted)};
};

template <>
struct json::Schema<TreeJsonDto> {
  using R = TreeJsonDto;
  static constexpr std::string_view name = "TreeJsonDto";
  static constexpr std::array fields{json::field<k::List<wk::Field>, &R::columns>("columns", kDefaulted),
                                     json::field<k::Record<NodeDto>, &R::root>("root", kDefaulted)};
};

template <>
struct json::Schema<PivotJsonDto> {
  using R = PivotJsonDto;
  static constexpr std::string_view name = "PivotJsonDto";
  static constexpr std::array fields{
      json::field<k::List<wk::Field>, &R::columns>("columns", kDefaulted),
      json::field<k::List<wk::Field>, &R::pivot_columns>("pivotColumns", kDefaulted),
      json::field<k::Record<NodeDto>, &R::column_tree>("columnTree", kDefaulted),
      json::field<k::Record<NodeDto>, &R::row_tree>("rowTree", kDefaulted)};
};

// The array form needs the first three elements (each may be null).
template <>
struct json::Schema<DataServiceResponseDto> {
  using R = DataServiceResponseDto;
  static constexpr std::string_view name = "DataServiceResponseDto";
  // The order counts: the array form goes by position, so a new field put in front would shift the
  // others.
  static constexpr std::array fields{
      json::field<k::Opt<wk::Spec>, &R::data_view_spec>("dataViewSpecDTO", json::Presence::Optional),
      json::field<k::Opt<k::Record<TreeJsonDto>>, &R::tree>("tree", json::Presence::Optional),
      json::field<k::Opt<k::Record<PivotJsonDto>>, &R::pivot>("pivot", json::Presence::Optional),
      json::field<k::List<k::Text>, &R::errors>("errors", kDefaulted),
      json::field<k::Record<ResponseMetadataDto>, &R::metadata>("metadata", kDefaulted)};
};

namespace tavrin_dataview::wire {

json::Failure kinds::Children::read(json::Reader& r, type& out) {
  return json::read_members(r, "a map of grouping value to node", [&](std::string key) -> json::Failure {
    // The pair goes in first and is filled in place, so a failed read leaves a partly filled last
    // pair in `out`. The reference stays valid during the recursion because deeper nodes grow
    // their own `children`, not this vector. For example {"A":{},"B":{},"A":{}} gives three pairs:
    // A, B, A.
    out.emplace_back(std::move(key), NodeDto{});
    return json::read_record<NodeDto>(r, out.back().second);
  });
}

std::expected<DataServiceResponseDto, json::Error> read_data_response(std::string_view text) {
  return json::record_from_text<DataServiceResponseDto>(text, json::NumberWording::Plain);
}

json::Failure read_spec_part(json::Reader& r, std::optional<dataview::DataViewSpec>& out) {
  return json::kind::Opt<wk::Spec>::read(r, out);
}

json::Failure read_fields_part(json::Reader& r, std::vector<dataview::FieldSpec>& out) {
  return json::kind::List<wk::Field>::read(r, out);
}

// Takes the whole subtree, as `children` recurses through the same table.
json::Failure read_node_part(json::Reader& r, NodeDto& out) { return json::read_record<NodeDto>(r, out); }

json::Failure read_leaf_part(json::Reader& r, LeafDto& out) { return json::read_record<LeafDto>(r, out); }

json::Failure read_texts_part(json::Reader& r, std::vector<std::string>& out) {
  return json::kind::List<json::kind::Text>::read(r, out);
}

json::Failure read_metadata_part(json::Reader& r, ResponseMetadataDto& out) {
  return json::read_record<ResponseMetadataDto>(r, out);
}

}  // namespace tavrin_dataview::wire
