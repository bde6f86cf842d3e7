// The data view world: the panes' views, the request tool's route and the
// writer of the service's tree document.
#include "data_world.hpp"

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "dashboard-persist/mock.hpp"
#include "dataview/mock.hpp"
#include "dataview/mock_fixtures.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace fake_backend {

namespace {

// Puts views into the dashboard panes' layouts and answers the tool calls on one POST route.
// with_pane_views rewrites each layout text by parsing it, collecting the instance ids in it and
// attaching the views view_of knows. serve_data_world installs a single handler that reads the
// envelope, offers the call to the catalogue tools first and only then treats it as a data
// request. A data request runs through the mock engine, data_response_text turns the result into a
// document, and tool_text wraps that document as a string. The calls share one engine, used under
// its mutex; catalogue calls build their own fixtures and take no lock.
constexpr std::string_view kRequestData = "Keld:dataview:requestData";
constexpr std::string_view kAvailableTypes = "Keld:dataview:availableTypes";
constexpr std::string_view kAvailableProperties = "Keld:dataview:availableProperties";
constexpr std::string_view kAvailableFields = "Keld:dataview:availableFields";
constexpr std::string_view kAvailableRoles = "Keld:dataview:availableRoles";
constexpr std::string_view kDefaultDataViewSpecs = "Keld:dataview:defaultDataViewSpecs";

// The instance ids of the dashboard world's panes and the mock corpus's
// view each one shows.
json::Value view_of(std::string_view instance) {
  namespace m = dashboard_persist::mock;
  if (instance == "risk-exposure") return m::positions_spec("Exposure by strategy");
  if (instance == "risk-alerts") return m::pnl_spec("Alerts \u2014 P&L");
  if (instance == "risk-pnl") return m::pnl_spec("Desk P&L");
  if (instance == "flow-main") return m::pnl_spec("Flows");
  if (instance == "fx-spot") return m::positions_spec("Spot");
  if (instance == "fx-forwards") return m::positions_spec("Forwards");
  // Null means "no view for this id"; with_pane_views tests for it and leaves such a pane out of
  // the properties.
  return json::Value();
}

// The instance ids of every component of a layout node, in order.
void instances(const json::Value& node, std::vector<std::string>& out) {
  // A child member that holds no object ends the walk here, so the recursion below needs no check
  // of its own.
  if (!node.is_object()) return;
  if (const json::Value* id = node.get("instanceId"); id != nullptr && id->if_string() != nullptr)
    out.push_back(*id->if_string());
  // A node's own id comes before those under it, and the members are visited in this fixed order:
  // a split with "a" on the left and "b" on the right gives a, b.
  for (const char* member : {"child", "left", "right", "top", "bottom"})
    if (const json::Value* c = node.get(member)) instances(*c, out);
}

// A cell the view lacks becomes null instead of being dropped, so later values keep their
// positions. A cell is either a number or a text; the text arrives as a string_view and is copied
// into the JSON value.
json::Value cell_value(const dataview::CellsView& cells, const std::string& id) {
  const auto v = cells.get(id);
  if (!v) return json::Value();
  if (const auto* d = std::get_if<double>(&*v)) return json::Value::from_f64(*d);
  return json::Value(std::string(std::get<std::string_view>(*v)));
}

// Values carry no column names: position i of the array belongs to spec.columns[i]. Leaves and
// group aggregates both go through here, so they share that order.
json::Value values_of(const dataview::CellsView& cells, const dataview::DataViewSpec& spec) {
  json::Array out;
  for (const dataview::FieldSpec& c : spec.columns) out.push_back(cell_value(cells, c.id));
  return json::Value(std::move(out));
}

// A group row: its aggregates, its groups as "children" members and its
// rows as "leaves". A row without rows under it is a leaf unless the view
// lists no leaves (then every row is a group).
json::Value node_of(const dataview::CellsView& aggregates, const std::vector<dataview::RowNode>& rows,
                    const dataview::TreeRows& tree, const dataview::DataViewSpec& spec) {
  json::Object children;
  json::Array leaves;
  for (const dataview::RowNode& r : rows) {
    // With include_leaves off, a row without children takes the other branch and recurses over an
    // empty list. It comes out as a group with its own aggregates, empty "children" and empty
    // "leaves", and the recursion ends there.
    if (r.children.empty() && spec.include_leaves) {
      json::Object leaf;
      leaf.insert("values", values_of(tree.cells(r), spec));
      leaves.push_back(json::Value(std::move(leaf)));
    } else {
      // Groups are members named by the row's key, while a leaf above is written with its values
      // only and its key is not sent.
      children.insert(r.key, node_of(tree.cells(r), r.children, tree, spec));
    }
  }
  json::Object node;
  // The caller passes the aggregates in because their source differs by level: the view's totals
  // for the root, the row's own cells for a group below it.
  node.insert("aggregates", values_of(aggregates, spec));
  node.insert("children", json::Value(std::move(children)));
  node.insert("leaves", json::Value(std::move(leaves)));
  return json::Value(std::move(node));
}

json::Value texts(const std::vector<std::string>& lines) {
  json::Array out;
  for (const std::string& l : lines) out.push_back(json::Value(l));
  return json::Value(std::move(out));
}

// Both message lists are written even when empty. A pivot refusal, for example, has one sentence
// in "errors" and two empty arrays in "metadata".
std::string refusal(std::vector<std::string> errors, const std::vector<std::string>& messages,
                    const std::vector<std::string>& warnings) {
  json::Object metadata;
  metadata.insert("errorMessages", texts(messages));
  metadata.insert("warningMessages", texts(warnings));
  json::Object doc;
  doc.insert("errors", texts(errors));
  doc.insert("metadata", json::Value(std::move(metadata)));
  return json::to_text(json::Value(std::move(doc)));
}

// write_string quotes and escapes the reason, so the message stays valid JSON even when `why`
// quotes part of a view's error text.
Route not_found(std::string_view why) {
  std::string message;
  json::write_string(message, why);
  return Route{404, "{\"message\":" + message + "}"};
}

// The tool's answer in the envelope: its reply text, or the tool's own
// failure in "failed" (the call went through; the tool refused it).
Route tool_text(std::string text) {
  json::Object response;
  // The text is itself a JSON document stored as a string, so it is escaped once more here and the
  // client has to parse twice: first the envelope, then "text".
  response.insert("text", json::Value(std::move(text)));
  json::Object reply;
  reply.insert("response", json::Value(std::move(response)));
  return Route{200, json::to_text(json::Value(std::move(reply)))};
}

// Status 200 with "failed" in place of "response"; a caller tells the two outcomes apart by the
// member, not by the status.
Route tool_failed(std::string message) {
  json::Object reply;
  reply.insert("failed", json::Value(std::move(message)));
  return Route{200, json::to_text(json::Value(std::move(reply)))};
}

// A one-member document {member: items}.
std::string listing(const char* member, json::Array items) {
  json::Object doc;
  doc.insert(member, json::Value(std::move(items)));
  return json::to_text(json::Value(std::move(doc)));
}

// A text member when the text is not empty (the reply records read a
// missing one as absent).
void insert_text(json::Object& o, const char* key, const std::optional<std::string>& text) {
  if (text && !text->empty()) o.insert(key, json::Value(*text));
}

// A member of the call's "requestBody" as text; none when the body or the
// member is missing or no text.
std::optional<std::string> body_text(const json::Value* parameters, const char* member) {
  const json::Value* body = parameters != nullptr && parameters->is_object() ? parameters->get("requestBody") : nullptr;
  const json::Value* value = body != nullptr && body->is_object() ? body->get(member) : nullptr;
  // A member of another JSON type counts as missing, so a numeric "dataType" of 5 gets the same
  // failure as a request without one.
  if (value == nullptr || value->if_string() == nullptr) return std::nullopt;
  return *value->if_string();
}

// The catalogue tools, answered from the mock engine's fixtures (the same
// catalogue a mock run shows); none for a tool that is not one of them.
std::optional<Route> catalogue_answer(std::string_view tool, const json::Value* parameters, std::string_view today) {
  // The fixtures are local to the call, which is why this function can run on several connection
  // threads without the engine's mutex.
  const dataview::mock::Fixtures fixtures;
  // Handled before the dataType check below because listing the types needs no request body.
  if (tool == kAvailableTypes) {
    json::Array items;
    for (const dataview::DataTypeDto& t : fixtures.data_types()) {
      json::Object o;
      o.insert("type", json::Value(t.type));
      o.insert("name", json::Value(t.name));
      insert_text(o, "description", t.description);
      items.push_back(json::Value(std::move(o)));
    }
    return tool_text(listing("dataTypes", std::move(items)));
  }
  const bool known = tool == kAvailableProperties || tool == kAvailableFields || tool == kAvailableRoles ||
                     tool == kDefaultDataViewSpecs;
  // This has to come before the dataType check. Otherwise a requestData call would be answered
  // with "names no dataType" instead of falling through to the engine in serve_data_world.
  if (!known) return std::nullopt;
  const std::optional<std::string> type = body_text(parameters, "dataType");
  if (!type) return tool_failed(fmt::format("{}: the request names no dataType", tool));
  if (tool == kAvailableProperties) {
    const auto properties = fixtures.properties(*type);
    if (!properties) return tool_failed(fmt::format("unknown data type: {}", *type));
    json::Array items;
    for (const dataview::PropertySpecDto& p : *properties) {
      json::Object o;
      o.insert("id", json::Value(p.id));
      o.insert("name", json::Value(p.name));
      insert_text(o, "description", p.description);
      o.insert("type", json::Value(p.type));
      json::Array values;
      for (const std::string& v : p.values) values.push_back(json::Value(v));
      // "values" is written even when the property has none, as an empty array, unlike
      // "description", which is left out when empty.
      o.insert("values", json::Value(std::move(values)));
      items.push_back(json::Value(std::move(o)));
    }
    return tool_text(listing("properties", std::move(items)));
  }
  if (tool == kAvailableFields) {
    const auto fields = fixtures.fields(*type);
    if (!fields) return tool_failed(fmt::format("unknown data type: {}", *type));
    json::Array items;
    // Fields and view specs write their own JSON; the types, properties and roles are put together
    // member by member in this function.
    for (const dataview::FieldSpec& f : *fields) items.push_back(f.write_json());
    return tool_text(listing("fields", std::move(items)));
  }
  if (tool == kAvailableRoles) {
    json::Array items;
    for (const dataview::RoleSpecDto& r : fixtures.roles(*type)) {
      json::Object o;
      o.insert("id", json::Value(r.id));
      o.insert("name", json::Value(r.name));
      insert_text(o, "description", r.description);
      items.push_back(json::Value(std::move(o)));
    }
    return tool_text(listing("roles", std::move(items)));
  }
  // Only the default views tool gets this far: `known` has turned away foreign names and the three
  // branches above have returned. It needs a roleId besides the dataType.
  const std::optional<std::string> role = body_text(parameters, "roleId");
  if (!role) return tool_failed(fmt::format("{}: the request names no roleId", tool));
  json::Array items;
  for (const dataview::DataViewSpec& v : fixtures.default_views(*type, *role, today)) items.push_back(v.write_json());
  return tool_text(listing("dataViewSpecs", std::move(items)));
}

}  // namespace

DashboardWorld with_pane_views(DashboardWorld world) {
  for (WorldDashboard& d : world.dashboards) {
    auto layout = json::parse(d.layout);
    // A layout that does not parse, or is no object, keeps its text unchanged; the other
    // dashboards are still processed.
    if (!layout || !layout->is_object()) continue;
    std::vector<std::string> ids;
    instances(*layout, ids);
    json::Object properties;
    for (const std::string& id : ids) {
      json::Value view = view_of(id);
      if (view.is_null()) continue;
      json::Object pane;
      pane.insert("dataViewSpec", std::move(view));
      properties.insert(id, json::Value(std::move(pane)));
    }
    // Without a single known pane the layout keeps its original text. Past this point it is
    // written anew from the parsed value, so its spacing may change.
    if (properties.empty()) continue;
    layout->as_object().insert("componentProperties", json::Value(std::move(properties)));
    d.layout = json::to_text(*layout);
  }
  return world;
}

// Tries the outcomes in order: the engine's failure, then a result that is no tree, then the tree
// itself. The result's warnings go into "metadata" in all three cases.
std::string data_response_text(const dataview::DataResult& result, const dataview::DataViewSpec& spec) {
  if (const dataview::DataFailure* f = result.failure()) return refusal(f->errors, f->error_messages, result.warnings);
  const dataview::TreeRows* tree = result.tree();
  if (tree == nullptr) return refusal({"this service answers tree views only"}, {}, result.warnings);
  // `columns` below points into this value, so it has to stay alive until the columns are copied
  // into the body.
  const json::Value written = spec.write_json();
  const json::Value* columns = written.get("columns");
  json::Object body;
  body.insert("columns", columns != nullptr ? *columns : json::Value(json::Array{}));
  // The root stands for the whole view: its aggregates are the totals, and the top-level rows
  // become its children or leaves.
  body.insert("root", node_of(tree->totals_cells(), tree->rows, *tree, spec));
  json::Object metadata;
  metadata.insert("warningMessages", texts(result.warnings));
  json::Object doc;
  doc.insert("tree", json::Value(std::move(body)));
  doc.insert("metadata", json::Value(std::move(metadata)));
  return json::to_text(json::Value(std::move(doc)));
}

void serve_data_world(FakeBackend& backend, std::string today) {
  // Keeps the mutex next to the engine it guards. The handler holds both through a shared_ptr, so
  // they outlive this function for as long as the handler exists.
  struct Engine {
    std::mutex mu;
    dataview::mock::MockEngine engine;
    explicit Engine(std::string t) : engine(std::move(t)) {}
  };
  auto engine = std::make_shared<Engine>(today);
  backend.answer("POST", "/api/mcp", [engine, today](const Recorded& r) {
    auto envelope = json::parse(r.body);
    const json::Value* service = envelope && envelope->is_object() ? envelope->get("serviceName") : nullptr;
    if (service == nullptr || service->if_string() == nullptr) return not_found("the call names no tool");
    const json::Value* parameters = envelope->get("parameters");
    // An empty optional means the name is no catalogue tool. A catalogue tool's own failure is an
    // answer too and is returned here.
    if (std::optional<Route> catalogue = catalogue_answer(*service->if_string(), parameters, today)) return *catalogue;
    if (*service->if_string() != kRequestData) return not_found("no such tool on this service");
    const json::Value* body = parameters != nullptr ? parameters->get("requestBody") : nullptr;
    if (body == nullptr) return not_found("the request has no requestBody");
    auto spec = dataview::DataViewSpec::from_value(json::Value(*body));
    if (!spec) return not_found(fmt::format("the requestBody is no view: {}", spec.error().display()));
    std::string text;
    // A pivoting view is refused before the engine is asked. The refusal still travels as a tool
    // reply with status 200, whereas a body that is no view gets a 404 above.
    if (spec->pivots()) {
      text = refusal({"this service answers tree views only"}, {}, {});
    } else {
      // The lock covers writing the result out as text as well as the run, so the result is gone
      // before another thread can use the engine. Wrapping the text below needs no lock.
      std::lock_guard lock(engine->mu);
      text = data_response_text(engine->engine.run_request(*spec), *spec);
    }
    return tool_text(std::move(text));
  });
}

}  // namespace fake_backend
