#pragma once
// The data service's catalogue records and replies: data types, roles,
// request properties, fields, default views and a field's distinct values.
//
// Plain values, made by whichever back end answers (the mock's fixtures, the
// live service client, the replay source) and owned by the receiver.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dataview/reply.hpp"
#include "dataview/spec.hpp"

namespace dataview {

// One data type: `type` is what `DataSpec.type` carries.
struct DataTypeDto {
  std::string type;
  std::string name;
  std::string description;
  friend bool operator==(const DataTypeDto&, const DataTypeDto&) = default;
};

// One role for which default views exist.
struct RoleSpecDto {
  std::string id;
  std::string name;
  std::optional<std::string> description;
  friend bool operator==(const RoleSpecDto&, const RoleSpecDto&) = default;
};

// One request property of a data type: a key a `DataSpec.properties` map may
// hold. `type` names the kind of value ("boolean", "enum", "int", "string",
// "double", "date", "date_range", "list/…", …); `values` are the choices
// offered, empty when the value is free.
struct PropertySpecDto {
  std::string id;
  std::string name;
  std::optional<std::string> description;
  std::string type;
  std::vector<std::string> values;
  friend bool operator==(const PropertySpecDto&, const PropertySpecDto&) = default;
};

// A catalogue answer, carrying the id of its request.
struct CatalogueReply {
  struct Types {
    std::vector<DataTypeDto> types;
    friend bool operator==(const Types&, const Types&) = default;
  };
  struct Fields {
    std::string data_type;
    std::vector<FieldSpec> fields;
    friend bool operator==(const Fields&, const Fields&) = default;
  };
  struct Properties {
    std::string data_type;
    std::vector<PropertySpecDto> properties;
    friend bool operator==(const Properties&, const Properties&) = default;
  };
  struct Roles {
    std::string data_type;
    std::vector<RoleSpecDto> roles;
    friend bool operator==(const Roles&, const Roles&) = default;
  };
  struct Defaults {
    std::string data_type;
    std::string role;
    std::vector<DataViewSpec> views;
    friend bool operator==(const Defaults&, const Defaults&) = default;
  };
  struct Values {
    std::string field_id;
    std::vector<std::string> values;
    friend bool operator==(const Values&, const Values&) = default;
  };
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  std::variant<Types, Fields, Properties, Roles, Defaults, Values, Failed> answer;
  RequestId request = 0;

  friend bool operator==(const CatalogueReply&, const CatalogueReply&) = default;
};

}  // namespace dataview
