#pragma once
// The data service's reply to a data request, as records read straight from
// the reply text: `DataServiceResponseDto` with its tree or pivot document,
// nodes, leaves and metadata messages.
//
// Records are plain owned values; reading keeps no shared state, so texts are
// read on any thread (the REST workers read data replies). Values of
// `aggregates` and `values` are held as read (numbers keep their text) and
// only turned into cells by rows.hpp.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataview/spec.hpp"
#include "json/error.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"

namespace tavrin_dataview::wire {

struct ResponseMetadataDto {
  std::vector<std::string> info_messages;
  std::vector<std::string> warning_messages;
  std::vector<std::string> error_messages;
};

struct LeafDto {
  std::vector<json::Value> values;
};

struct NodeDto {
  // Declared here and defaulted below the struct: `children` holds pairs of
  // this very type, which are complete only once the struct is closed, and a
  // compiler may instantiate the vector's members at the implicit ones.
  NodeDto();
  NodeDto(const NodeDto&);
  NodeDto(NodeDto&&) noexcept;
  NodeDto& operator=(const NodeDto&);
  NodeDto& operator=(NodeDto&&) noexcept;
  ~NodeDto();

  std::vector<json::Value> aggregates;
  std::vector<LeafDto> leaves;
  // Grouping value -> node, in the order of the text; a value given twice
  // gives two pairs (nothing is merged or sorted).
  std::vector<std::pair<std::string, NodeDto>> children;
};

inline NodeDto::NodeDto() = default;
inline NodeDto::NodeDto(const NodeDto&) = default;
inline NodeDto::NodeDto(NodeDto&&) noexcept = default;
inline NodeDto& NodeDto::operator=(const NodeDto&) = default;
inline NodeDto& NodeDto::operator=(NodeDto&&) noexcept = default;
inline NodeDto::~NodeDto() = default;

struct TreeJsonDto {
  std::vector<dataview::FieldSpec> columns;
  NodeDto root;
};

struct PivotJsonDto {
  std::vector<dataview::FieldSpec> columns;
  std::vector<dataview::FieldSpec> pivot_columns;
  NodeDto column_tree;
  NodeDto row_tree;
};

struct DataServiceResponseDto {
  std::optional<dataview::DataViewSpec> data_view_spec;
  std::optional<TreeJsonDto> tree;
  std::optional<PivotJsonDto> pivot;
  std::vector<std::string> errors;
  ResponseMetadataDto metadata;
};

// One whole text (white space around the value allowed); errors name their
// line and column.
std::expected<DataServiceResponseDto, json::Error> read_data_response(std::string_view text);

// One part of a reply read at the reader's position by the same tables as
// `read_data_response`, for a reader that walks the rest of the reply its own
// way (rows.cpp reads the row trees straight into rows and the small parts
// through these, so both roads accept and refuse exactly the same texts).
json::Failure read_spec_part(json::Reader& r, std::optional<dataview::DataViewSpec>& out);  // null: absent
json::Failure read_fields_part(json::Reader& r, std::vector<dataview::FieldSpec>& out);
json::Failure read_node_part(json::Reader& r, NodeDto& out);
json::Failure read_leaf_part(json::Reader& r, LeafDto& out);
json::Failure read_texts_part(json::Reader& r, std::vector<std::string>& out);
json::Failure read_metadata_part(json::Reader& r, ResponseMetadataDto& out);

}  // namespace tavrin_dataview::wire
