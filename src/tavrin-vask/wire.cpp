// Index: tool calls; opening a reply; value rules; catalogue, execute, plan
// and drop readers; definition, page and history readers; data channel
// frames.
#include "tavrin-vask/wire.hpp"

#include <charconv>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/utf8.hpp"
#include "json/json.hpp"
#include "tavrin-dataview/tools.hpp"

namespace tavrin_vask::wire {

namespace {

// The common kind for transport failures, for payloads that do not parse, and for replies that
// lack what a reader requires.
ToolError unavailable(std::string message) { return ToolError{ToolErrorKind::Unavailable, std::move(message)}; }

// Accepts null and values that are not objects, answering null for both, so lookups can be nested
// without checks: member(member(&doc, "event"), "schema") is null when the event is missing. The
// result points into the document and is good just as long as that document lives.
const json::Value* member(const json::Value* v, std::string_view key) {
  if (!v) return nullptr;
  const json::Object* o = v->if_object();
  return o ? o->find(key) : nullptr;
}

// Strict: a number or boolean gives nullopt. Where such a value should be taken as text, the
// readers use value_text instead.
std::optional<std::string> string_of(const json::Value* v) {
  if (v) {
    if (const std::string* s = v->if_string()) return *s;
  }
  return std::nullopt;
}

// Folds missing, wrongly typed and empty into one result; use string_of where the caller must tell
// them apart.
std::string string_or_empty(const json::Value* v) { return string_of(v).value_or(std::string()); }

// Decimal digits (a leading "+" allowed) that fit 64 bits.
std::optional<std::uint64_t> unsigned_of(const json::Value* v) {
  if (!v) return std::nullopt;
  // Works on the number's written text and not on a floating value, so large 64-bit counts keep
  // every digit.
  const json::Number* n = v->if_number();
  if (!n || n->text.empty()) return std::nullopt;
  std::string_view t = n->text;
  // from_chars does not accept a leading plus sign, so one is taken off first; a lone "+" is then
  // rejected as empty.
  if (t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint64_t out = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), out);
  // The whole text must be consumed. "1.5" and "1e3" stop early, "-1" has no unsigned reading, and
  // 18446744073709551616 is one past the range; each gives nullopt and not a partial value.
  if (res.ec != std::errc{} || res.ptr != t.data() + t.size()) return std::nullopt;
  return out;
}

// Zero stands for missing, not a number, fractional and out of range alike, so callers cannot tell
// these from a real 0. Unlike unsigned_of, it does not strip a leading plus sign.
std::int64_t signed_of(const json::Value* v) {
  if (!v) return 0;
  const json::Number* n = v->if_number();
  if (!n) return 0;
  std::int64_t out = 0;
  const char* first = n->text.data();
  const char* last = first + n->text.size();
  const auto res = std::from_chars(first, last, out);
  if (res.ec != std::errc{} || res.ptr != last) return 0;
  return out;
}

// The fallback covers a missing value and one of another type: the string "true" is not a boolean
// and yields the fallback.
bool bool_of(const json::Value* v, bool fallback) {
  if (v) {
    if (const bool* b = v->if_bool()) return *b;
  }
  return fallback;
}

// Entries that are not strings are left out without an error, so ["a",1] gives just "a" and the
// result can be shorter than the array.
std::vector<std::string> texts_of(const json::Value* v) {
  std::vector<std::string> out;
  if (!v) return out;
  if (const json::Array* a = v->if_array()) {
    for (const json::Value& e : *a) {
      if (const std::string* s = e.if_string()) out.push_back(*s);
    }
  }
  return out;
}

const json::Array* array_of(const json::Value* v) { return v ? v->if_array() : nullptr; }

// The prefix names the reader that failed. On success the caller owns the document and must keep
// it alive while it uses pointers obtained through member.
std::expected<json::Value, ToolError> parse(std::string_view payload, std::string_view prefix) {
  auto parsed = json::parse(payload);
  if (!parsed) return std::unexpected(unavailable(fmt::format("{}{}", prefix, parsed.error().display())));
  return std::move(*parsed);
}

// Dereferences the object without a check, so the caller must have made sure that v is an object,
// as read_history does. The members keep the order in which the object yields them.
agentdata::Row members_row(const json::Value* v) {
  agentdata::Row row;
  for (const json::Member& m : *v->if_object()) row.emplace_back(m.key, agentdata::Value::from_json(m.value));
  return row;
}

}  // namespace

// The cut point comes from the UTF-8 helper because a plain cut by bytes could split a multi-byte
// character. For ASCII text n is simply the length: a 208-character payload cut at 120 gives 120
// characters.
std::string first_chars(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, base::utf8::prefix_size(text, n)));
}

// ---- tool calls -------------------------------------------------------------

auth::RestRequest build_tool_call(std::string_view tool, json::Object parameters) {
  json::Object envelope;
  // The insertion order shows in the body text, so serviceName stays ahead of parameters.
  envelope.insert("serviceName", json::Value(tool));
  envelope.insert("parameters", json::Value(std::move(parameters)));
  auth::RestRequest r;
  r.method = auth::RestMethod::Post;
  r.path = std::string(kToolPath);
  r.body = json::to_text(json::Value(std::move(envelope)));
  r.timeout = std::chrono::seconds(630);
  r.priority = 1;
  return r;
}

// Gives the array itself, such as [42,"x"], or, as soon as one value is Numeric, the array's text
// as a single JSON string, such as "[1.50,\"x\"]". The service therefore receives params in one of
// two types, depending on the values.
json::Value params_value(const std::vector<agentdata::Value>& params) {
  json::Array items;
  bool has_decimal = false;
  for (const agentdata::Value& v : params) {
    // The loop goes on after the first decimal because the other values still have to be
    // collected; the flag just stays set.
    has_decimal = has_decimal || v.kind() == agentdata::Value::Kind::Numeric;
    items.push_back(v.to_json());
  }
  json::Value array(std::move(items));
  if (!has_decimal) return array;
  // A decimal keeps its written digits only inside text the service reads
  // itself: the whole array goes as one string.
  return json::Value(json::to_text(array));
}

// Without arguments, parameters is still sent, as an empty object.
auth::RestRequest catalogue_call() { return build_tool_call("vaskCatalog", json::Object{}); }

auth::RestRequest describe_call(const std::string& schema) {
  json::Object p;
  p.insert("schema", json::Value(schema));
  return build_tool_call("vaskDescribe", std::move(p));
}

auth::RestRequest query_call(const QueryArgs& args) {
  json::Object p;
  p.insert("schema", json::Value(args.schema));
  p.insert("sql", json::Value(args.sql));
  p.insert("params", params_value(args.params));
  p.insert("offset", json::Value::from_u64(args.offset));
  p.insert("limit", json::Value::from_u64(args.limit));
  return build_tool_call("vaskQuery", std::move(p));
}

// Takes the same arguments as query_call but leaves out offset and limit; setting them has no
// effect on the request.
auth::RestRequest explain_call(const QueryArgs& args) {
  json::Object p;
  p.insert("schema", json::Value(args.schema));
  p.insert("sql", json::Value(args.sql));
  p.insert("params", params_value(args.params));
  return build_tool_call("vaskExplain", std::move(p));
}

auth::RestRequest execute_call(const ExecuteArgs& args) {
  json::Object p;
  p.insert("schema", json::Value(args.schema));
  p.insert("sql", json::Value(args.sql));
  p.insert("params", params_value(args.params));
  // Without a token the member is absent, not null. The test is on the optional and not on its
  // content, so an empty token would still be sent.
  if (args.confirm_token) p.insert("confirmToken", json::Value(*args.confirm_token));
  return build_tool_call("vaskExecute", std::move(p));
}

// The row id travels as a JSON string even when it looks like a number: 7 is sent as "7".
auth::RestRequest history_call(const std::string& schema, const std::string& table, const std::string& row_id) {
  json::Object p;
  p.insert("schema", json::Value(schema));
  p.insert("table", json::Value(table));
  p.insert("rowId", json::Value(row_id));
  return build_tool_call("vaskHistory", std::move(p));
}

auth::RestRequest drop_schema_call(const std::string& schema, const std::optional<std::string>& token) {
  json::Object p;
  p.insert("schema", json::Value(schema));
  if (token) p.insert("confirmToken", json::Value(*token));
  return build_tool_call("vaskDropSchema", std::move(p));
}

// ---- opening a reply ----------------------------------------------------------

std::expected<std::string, ToolError> open_reply(const auth::RestOutcome& reply) {
  // A failed request has no status or body to decode, so its text becomes the message directly.
  if (const auto* f = std::get_if<auth::outcome::Failed>(&reply)) return std::unexpected(unavailable(f->text));
  std::uint16_t status = 0;
  std::string_view body;
  if (const auto* r = std::get_if<auth::outcome::Reply>(&reply)) {
    status = r->status;
    body = r->body;
  } else {
    // Just the status is taken from a binary reply. The body stays empty, and the decoder below
    // decides what that means; with status 200 the outcome is an error and not a payload.
    status = std::get<auth::outcome::Binary>(reply).status;
  }
  tavrin_dataview::ToolReply tool = tavrin_dataview::wire::decode_tool_reply(status, body);
  if (auto* failed = std::get_if<tavrin_dataview::tool_reply::Failed>(&tool)) {
    return std::unexpected(unavailable(std::move(failed->message)));
  }
  if (std::holds_alternative<tavrin_dataview::tool_reply::TimedOut>(tool)) {
    return std::unexpected(ToolError{ToolErrorKind::Timeout, "the server gave up waiting for the tool"});
  }
  // The two other outcomes have returned by now, so Text is what remains. If the variant gained
  // another alternative, this get would throw for it.
  std::string payload = std::move(std::get<tavrin_dataview::tool_reply::Text>(tool).text);
  // A tool can report its failure inside a payload that was delivered successfully, so the check
  // has to come before the payload is handed out. The readers further down do not look for an
  // error object themselves.
  if (auto error = read_tool_error(payload)) return std::unexpected(std::move(*error));
  return payload;
}

std::optional<ToolError> read_tool_error(std::string_view payload) {
  auto parsed = json::parse(payload);
  // nullopt means that no error was reported, which includes text that is not JSON. Such a payload
  // passes open_reply, and the reader it goes to reports it as unreadable under its own prefix.
  if (!parsed) return std::nullopt;
  const json::Value* error = member(&*parsed, "error");
  if (!error) return std::nullopt;
  // An error that is not an object still counts as one: for "flat" both lookups give empty
  // strings, and the result is Refused with an empty message.
  const std::string kind = string_or_empty(member(error, "kind"));
  std::string message = string_or_empty(member(error, "message"));
  // Matched exactly and by case; whatever is not listed here falls to Refused below.
  static constexpr std::pair<std::string_view, ToolErrorKind> kKinds[] = {
      {"REFUSED", ToolErrorKind::Refused},          {"SYNTAX", ToolErrorKind::Syntax},
      {"TIMEOUT", ToolErrorKind::Timeout},          {"NOT_FOUND", ToolErrorKind::NotFound},
      {"PERMISSION_DENIED", ToolErrorKind::PermissionDenied}, {"UNAVAILABLE", ToolErrorKind::Unavailable},
  };
  for (const auto& [text, k] : kKinds) {
    if (kind == text) return ToolError{k, std::move(message)};
  }
  // An unknown kind has no enum value of its own, so its name is kept in the message: "QUOTA: too
  // many", or just "QUOTA" when no message came with it.
  if (message.empty()) return ToolError{ToolErrorKind::Refused, kind};
  return ToolError{ToolErrorKind::Refused, fmt::format("{}: {}", kind, message)};
}

// ---- value rules ----------------------------------------------------------------

std::optional<std::string> value_text(const json::Value* v) {
  if (!v) return std::nullopt;
  // Lets names and ids arrive as strings, numbers or booleans. A number gives its written text, so
  // 12 becomes "12" with no rounding; null, arrays and objects give nullopt, which callers treat
  // as missing.
  if (const std::string* s = v->if_string()) return *s;
  if (const json::Number* n = v->if_number()) return n->text;
  if (const bool* b = v->if_bool()) return std::string(*b ? "true" : "false");
  return std::nullopt;
}

// ---- catalogue, execute, plan, drop ---------------------------------------------

std::expected<std::vector<agentdata::SchemaEntry>, ToolError> read_catalogue(std::string_view payload) {
  auto doc = parse(payload, "unreadable catalogue: ");
  if (!doc) return std::unexpected(std::move(doc.error()));
  agentdata::Catalogue catalogue;
  // A missing list or one of another type is not an error: the loop is skipped and the catalogue
  // is empty. Just text that does not parse fails.
  if (const json::Array* schemas = array_of(member(&*doc, "schemas"))) {
    for (const json::Value& s : *schemas) {
      auto name = value_text(member(&s, "schema"));
      // The name identifies the entry, so a schema without one is skipped while its neighbours are
      // kept. Relations below follow the same rule.
      if (!name) continue;
      agentdata::SchemaEntry e;
      e.name = std::move(*name);
      if (const json::Array* rels = array_of(member(&s, "relations"))) {
        for (const json::Value& r : *rels) {
          auto rel_name = value_text(member(&r, "name"));
          if (!rel_name) continue;
          agentdata::Relation rel;
          rel.name = std::move(*rel_name);
          rel.kind = agentdata::relation_kind_from_wire(string_or_empty(member(&r, "kind")));
          // Stays optional, so an unknown row count is not mistaken for 0. The confirm threshold
          // below is kept in the same way.
          rel.rows = unsigned_of(member(&r, "rows"));
          e.relations.push_back(std::move(rel));
        }
      }
      e.asset = value_text(member(&s, "asset")).value_or(std::string());
      e.asset_id = value_text(member(&s, "assetId")).value_or(std::string());
      // The cast keeps the low 32 bits of a larger number: 4294967298 becomes 2. A missing or
      // unreadable version becomes 0.
      e.version = static_cast<std::uint32_t>(unsigned_of(member(&s, "version")).value_or(0));
      e.my_level = agentdata::access_level_from_wire(string_or_empty(member(&s, "myLevel")));
      e.confirm_threshold = unsigned_of(member(&s, "confirmThreshold"));
      // Approval needs the boolean true; a missing member or one of another type leaves it off.
      e.may_approve = bool_of(member(&s, "mayApprove"), false);
      catalogue.schemas.push_back(std::move(e));
    }
  }
  catalogue.sort_schemas();
  // The explicit move matters: returning a member of a local object would otherwise copy the whole
  // list.
  return std::move(catalogue.schemas);
}

std::expected<ExecuteOutcome, ToolError> read_execute(std::string_view payload) {
  auto doc = parse(payload, "unreadable execute reply: ");
  if (!doc) return std::unexpected(std::move(doc.error()));
  const json::Value* confirm = member(&*doc, "needsConfirm");
  // Checked before affected, so a reply carrying both is a question and not a finished statement.
  // A needsConfirm that is not an object is ignored and the reply is judged by affected.
  if (confirm && confirm->is_object()) {
    // These counts go to the log alone; the outcome returned below carries just the estimate and
    // the token.
    if (const json::Value* dropping = member(confirm, "dropping")) {
      base::log::warn(kWireLog, "[tavrin-vask] the drop's ask: {} table(s), {} view(s), {} audit row(s)",
                      unsigned_of(member(dropping, "tables")).value_or(0),
                      unsigned_of(member(dropping, "views")).value_or(0),
                      unsigned_of(member(dropping, "auditRows")).value_or(0));
    }
    return execute_outcome::NeedsConfirm{unsigned_of(member(confirm, "estimate")).value_or(0),
                                         string_or_empty(member(confirm, "token"))};
  }
  const json::Value* affected = member(&*doc, "affected");
  // Presence is what counts here. An affected of the wrong type, such as "3", still makes a Done,
  // with a count of 0.
  if (!affected) {
    return std::unexpected(unavailable(fmt::format("unreadable execute reply: neither affected nor needsConfirm in {}",
                                                   first_chars(payload, 120))));
  }
  return execute_outcome::Done{unsigned_of(affected).value_or(0), string_of(member(&*doc, "auditBatch"))};
}

std::expected<std::string, ToolError> read_plan(std::string_view payload) {
  auto doc = parse(payload, "unreadable plan: ");
  if (!doc) return std::unexpected(std::move(doc.error()));
  // A missing plan, or one that is not a string, is a success with empty text.
  return string_or_empty(member(&*doc, "plan"));
}

std::expected<DropOutcome, ToolError> read_drop(std::string_view payload, const std::string& asked_schema) {
  auto doc = parse(payload, "unreadable drop reply: ");
  if (!doc) return std::unexpected(std::move(doc.error()));
  // When dropped is missing, the first test is already true and the second is not evaluated, so
  // the pointer it dereferences is not null. Anything but the boolean true is an error, because a
  // drop must not be reported on a vague reply.
  if (!bool_of(member(&*doc, "dropped"), false) || !member(&*doc, "dropped")->is_bool()) {
    return std::unexpected(unavailable(fmt::format("the drop did not say dropped: {}", first_chars(payload, 120))));
  }
  DropOutcome out;
  out.schema = value_text(member(&*doc, "schema")).value_or(asked_schema);
  // May be null when nothing was exported. member accepts that, so the file fields end up empty
  // and the row count 0 without a separate branch.
  const json::Value* exp = member(&*doc, "export");
  out.file = string_or_empty(member(exp, "file"));
  out.file_url = string_or_empty(member(exp, "fileUrl"));
  out.audit_rows = unsigned_of(member(exp, "auditRows")).value_or(0);
  return out;
}

// ---- definition, page, history ------------------------------------------------

std::optional<agentdata::Column> read_column(const json::Value& v) {
  auto name = value_text(member(&v, "name"));
  if (!name) return std::nullopt;
  agentdata::Column c;
  c.name = std::move(*name);
  c.type = agentdata::ColumnType::from_sql_name(string_or_empty(member(&v, "type")));
  // A column counts as nullable unless the reply says false.
  c.nullable = bool_of(member(&v, "nullable"), true);
  // Just a string is kept: a default given as the number 0 leaves this unset, as if there were
  // none.
  c.default_value = string_of(member(&v, "default"));
  c.comment = string_of(member(&v, "comment"));
  return c;
}

namespace {
// Columns without a name drop out, so the result can be shorter than the array. Tables and views
// share this.
std::vector<agentdata::Column> columns_of(const json::Value* v) {
  std::vector<agentdata::Column> out;
  if (const json::Array* a = array_of(v)) {
    for (const json::Value& e : *a) {
      if (auto c = read_column(e)) out.push_back(std::move(*c));
    }
  }
  return out;
}
}  // namespace

// Returns a value in every case, since a foreign key has no name to require; an empty object gives
// an entry with empty fields.
agentdata::ForeignKey read_foreign_key(const json::Value& v) {
  agentdata::ForeignKey fk;
  fk.columns = texts_of(member(&v, "columns"));
  fk.ref_table = value_text(member(&v, "refTable")).value_or(std::string());
  fk.ref_columns = texts_of(member(&v, "refColumns"));
  return fk;
}

// An index without a name gives nullopt and is left out by read_table.
std::optional<agentdata::Index> read_index(const json::Value& v) {
  auto name = value_text(member(&v, "name"));
  if (!name) return std::nullopt;
  agentdata::Index ix;
  ix.name = std::move(*name);
  ix.columns = texts_of(member(&v, "columns"));
  ix.unique = bool_of(member(&v, "unique"), false);
  return ix;
}

// The name alone is required. Missing lists stay empty, so {"name":"t1"} is a complete table with
// no columns or keys.
std::optional<agentdata::TableDescription> read_table(const json::Value& v) {
  auto name = value_text(member(&v, "name"));
  if (!name) return std::nullopt;
  agentdata::TableDescription t;
  t.name = std::move(*name);
  t.columns = columns_of(member(&v, "columns"));
  t.primary_key = texts_of(member(&v, "primaryKey"));
  if (const json::Array* fks = array_of(member(&v, "foreignKeys"))) {
    for (const json::Value& e : *fks) t.foreign_keys.push_back(read_foreign_key(e));
  }
  if (const json::Array* ixs = array_of(member(&v, "indexes"))) {
    for (const json::Value& e : *ixs) {
      if (auto ix = read_index(e)) t.indexes.push_back(std::move(*ix));
    }
  }
  t.comment = string_of(member(&v, "comment"));
  return t;
}

std::optional<agentdata::ViewDescription> read_view(const json::Value& v) {
  auto name = value_text(member(&v, "name"));
  if (!name) return std::nullopt;
  agentdata::ViewDescription view;
  view.name = std::move(*name);
  view.columns = columns_of(member(&v, "columns"));
  view.comment = string_of(member(&v, "comment"));
  view.definition = string_or_empty(member(&v, "definition"));
  return view;
}

// No entry is refused: one without a readable number gets n = 0.
agentdata::Migration read_migration(const json::Value& v) {
  agentdata::Migration m;
  m.n = static_cast<std::uint32_t>(unsigned_of(member(&v, "n")).value_or(0));
  m.note = string_or_empty(member(&v, "note"));
  m.author = value_text(member(&v, "author")).value_or(std::string());
  m.at = signed_of(member(&v, "at"));
  m.script = string_or_empty(member(&v, "script"));
  const json::Value* state = member(&v, "state");
  const std::string* state_text = state ? state->if_string() : nullptr;
  using K = agentdata::MigrationState::Kind;
  // A missing, null or non-string state counts as applied, and a rehearsal in the same entry is
  // then not looked at. Any other text leads on to the rehearsal, so "PENDING" and "X" are treated
  // alike.
  if (!state_text || *state_text == "APPLIED") {
    m.state.kind = K::Applied;
  } else if (const json::Value* rehearsal = member(&v, "rehearsal"); rehearsal && rehearsal->is_object()) {
    const json::Value* ok = member(rehearsal, "ok");
    // Just the boolean true passes. A rehearsal object without a usable ok counts as failed, with
    // a stock message if it brings none.
    if (ok && ok->if_bool() && *ok->if_bool()) {
      m.state.kind = K::Rehearsed;
    } else {
      m.state.kind = K::RehearsalFailed;
      m.state.message = string_of(member(rehearsal, "message")).value_or("the rehearsal failed");
    }
  } else {
    m.state.kind = K::NotRehearsed;
  }
  return m;
}

std::expected<agentdata::SchemaDescription, ToolError> read_definition(const std::string& asked_schema,
                                                                       std::string_view payload) {
  auto doc = parse(payload, "unreadable definition: ");
  if (!doc) return std::unexpected(std::move(doc.error()));
  agentdata::SchemaDescription d;
  // The caller's name is used, and a schema name inside the payload is ignored.
  d.name = asked_schema;
  if (const json::Array* a = array_of(member(&*doc, "tables"))) {
    for (const json::Value& e : *a) {
      if (auto t = read_table(e)) d.tables.push_back(std::move(*t));
    }
  }
  if (const json::Array* a = array_of(member(&*doc, "views"))) {
    for (const json::Value& e : *a) {
      if (auto v = read_view(e)) d.views.push_back(std::move(*v));
    }
  }
  if (const json::Array* a = array_of(member(&*doc, "versions"))) {
    for (const json::Value& e : *a) d.migrations.push_back(read_migration(e));
  }
  // Sorting comes after all the lists are filled, so the order of the reply does not show in the
  // result: t2 before t1 comes out as t1, t2.
  d.sort();
  return d;
}

// Each column is kept, even without a name, so that positions still match the cells of array rows.
// The made-up name counts from zero: the third column becomes column_2.
std::pair<std::string, agentdata::ColumnType> read_result_column(const json::Value& v, std::size_t position) {
  std::string name = value_text(member(&v, "name")).value_or(fmt::format("column_{}", position));
  return {std::move(name), agentdata::ColumnType::from_sql_name(string_or_empty(member(&v, "type")))};
}

std::vector<agentdata::Value> read_row(const json::Value& v,
                                       const std::vector<std::pair<std::string, agentdata::ColumnType>>& columns) {
  std::vector<agentdata::Value> row;
  // Array cells are taken as they come and are not matched to the columns, so such a row may be
  // longer or shorter than the header.
  if (const json::Array* a = v.if_array()) {
    row.reserve(a->size());
    for (const json::Value& cell : *a) row.push_back(agentdata::Value::from_json(cell));
  } else if (const json::Object* o = v.if_object()) {
    // An object row gets one cell per column, in column order. A column it lacks becomes null, and
    // members that match no column are dropped: with columns a and b, {"b":2.5,"zz":1} gives null,
    // 2.5.
    row.reserve(columns.size());
    for (const auto& [name, type] : columns) {
      const json::Value* cell = o->find(name);
      row.push_back(cell ? agentdata::Value::from_json(*cell) : agentdata::Value::null());
    }
  } else {
    // Any other value, null included, becomes a row with a single cell.
    row.push_back(agentdata::Value::from_json(v));
  }
  return row;
}

std::expected<agentdata::ResultPage, ToolError> read_page(std::string_view payload) {
  auto doc = parse(payload, "unreadable result: ");
  if (!doc) return std::unexpected(std::move(doc.error()));
  agentdata::ResultPage page;
  if (const json::Array* cols = array_of(member(&*doc, "columns"))) {
    // The columns have to be read before the rows, because read_row finds the cells of object rows
    // by these names.
    for (std::size_t i = 0; i < cols->size(); ++i) page.columns.push_back(read_result_column((*cols)[i], i));
  }
  if (const json::Array* rows = array_of(member(&*doc, "rows"))) {
    page.rows.reserve(rows->size());
    for (const json::Value& r : *rows) page.rows.push_back(read_row(r, page.columns));
  }
  const json::Value* truncated = member(&*doc, "truncated");
  if (truncated && truncated->if_bool() && *truncated->if_bool()) {
    base::log::warn(kWireLog,
                    "[tavrin-vask] the statement's own LIMIT was capped by the server at its hard cap (truncated) -- "
                    "fewer rows than asked; the port carries no word for it yet (S2R-Q3)");
  }
  // The page's truncated flag means that more rows follow, taken from "more". The reply member
  // that is itself called "truncated" was used up by the warning above and does not set it.
  page.truncated = bool_of(member(&*doc, "more"), false);
  page.elapsed_ms = unsigned_of(member(&*doc, "elapsedMs")).value_or(0);
  page.executed_as = string_or_empty(member(&*doc, "executedAs"));
  return page;
}

std::expected<std::vector<agentdata::HistoryEntry>, ToolError> read_history(std::string_view payload) {
  auto doc = parse(payload, "unreadable history: ");
  if (!doc) return std::unexpected(std::move(doc.error()));
  const json::Value* list = member(&*doc, "entries");
  // history is tried just when entries is absent. An entries member of the wrong type blocks it,
  // and the result is then an empty list.
  if (!list) list = member(&*doc, "history");
  const json::Array* entries = array_of(list);
  // Last shape: the document itself is the array.
  if (!entries) entries = doc->if_array();
  std::vector<agentdata::HistoryEntry> out;
  if (!entries) return out;
  for (const json::Value& e : *entries) {
    agentdata::HistoryEntry h;
    h.at = signed_of(member(&e, "at"));
    h.author = string_or_empty(member(&e, "author"));
    const std::string op = string_or_empty(member(&e, "op"));
    // Two spellings are accepted for each of insert and delete. Everything else, including
    // "Insert" and a missing op, becomes Update.
    h.op = (op == "INSERT" || op == "insert")   ? agentdata::ChangeOp::Insert
           : (op == "DELETE" || op == "delete") ? agentdata::ChangeOp::Delete
                                                : agentdata::ChangeOp::Update;
    // The object check is what members_row relies on. A null or missing side stays unset, which
    // keeps it distinct from an empty row.
    if (const json::Value* b = member(&e, "before"); b && b->is_object()) h.before = members_row(b);
    if (const json::Value* a = member(&e, "after"); a && a->is_object()) h.after = members_row(a);
    out.push_back(std::move(h));
  }
  return out;
}

// ---- data channel frames --------------------------------------------------------

namespace {

std::optional<std::string> channel_schema(const json::Value& doc) {
  const std::string* channel = member(&doc, "channelId") ? member(&doc, "channelId")->if_string() : nullptr;
  // For exactly "data/" this returns an empty string and not nullopt. The channel then still
  // counts as a data channel, though it names no schema.
  if (!channel || channel->size() < 5 || !channel->starts_with("data/")) return std::nullopt;
  return channel->substr(5);
}

bool is_data_changed_type(const json::Value& doc) {
  const json::Value* t = member(member(&doc, "event"), "eventTypeId");
  const std::string* s = t ? t->if_string() : nullptr;
  return s && *s == "DataChanged";
}

// Treats an empty string as missing, so that an empty schema in an event gives way to the
// channel's.
std::optional<std::string> non_empty_string(const json::Value* v) {
  auto s = string_of(v);
  if (s && !s->empty()) return s;
  return std::nullopt;
}

}  // namespace

std::optional<DataChange> read_data_changed(std::string_view type, const json::Value& doc) {
  if (type != "EventNotificationDTO") return std::nullopt;
  const auto from_channel = channel_schema(doc);
  // Either sign is enough: the event type, or a channel that starts with "data/". An unknown event
  // type on a data channel is therefore still read as a change.
  if (!is_data_changed_type(doc) && !from_channel) return std::nullopt;
  const json::Value* event = member(&doc, "event");
  std::optional<std::string> schema = non_empty_string(member(event, "schema"));
  // The schema inside the event wins over the one in the channel name. With neither, or just the
  // empty part of "data/", there is nothing to report.
  if (!schema) schema = from_channel;
  if (!schema || schema->empty()) return std::nullopt;
  DataChange change;
  change.schema = std::move(*schema);
  change.table = non_empty_string(member(event, "table"));
  const auto op = string_of(member(event, "op"));
  change.dropped = op && *op == "drop";
  return change;
}

// Broader than read_data_changed: it is also true for a data event that names no schema. The
// difference lets a caller tell a data event that decoded to nothing from a frame that is not
// about data.
bool is_data_event(std::string_view type, const json::Value& doc) {
  return type == "EventNotificationDTO" && (is_data_changed_type(doc) || channel_schema(doc).has_value());
}

std::optional<SubscribeAnswer> read_subscribe_reply(std::string_view type, const json::Value& doc) {
  if (type != "NewSubscriptionResponseDTO") return std::nullopt;
  const auto correlation = string_of(member(&doc, "correlationId"));
  if (!correlation || !correlation->starts_with("subscribe-")) return std::nullopt;
  // 10 is the length of "subscribe-", which the line above has checked.
  const std::string_view rest = std::string_view(*correlation).substr(10);
  if (rest.size() <= 4 || !rest.starts_with("data/")) return std::nullopt;
  // The last dash separates the channel from the tail of the id, so dashes in the schema name
  // survive: "data/a-b-17" gives "data/a-b". Without a dash the whole rest is the channel.
  const auto dash = rest.rfind('-');
  SubscribeAnswer answer;
  answer.channel = std::string(dash == std::string_view::npos ? rest : rest.substr(0, dash));
  const auto response = string_of(member(&doc, "responseType"));
  // Just the exact text "Accept" counts; a missing responseType is a refusal.
  answer.accepted = response && *response == "Accept";
  if (!answer.accepted) {
    answer.reason = string_or_empty(member(&doc, "message"));
    if (answer.reason.empty()) answer.reason = "(no reason given)";
  }
  return answer;
}

// The text forms read the frame, then answer as its reading does.
std::optional<DataChange> read_data_changed(std::string_view type, std::string_view body) {
  // The type is checked before parsing, so frames of other types cost no pass over their text. The
  // parsed value then selects the overload that takes a document.
  if (type != "EventNotificationDTO") return std::nullopt;
  auto doc = json::parse(body);
  if (!doc) return std::nullopt;
  return read_data_changed(type, *doc);
}

bool is_data_event(std::string_view type, std::string_view body) {
  if (type != "EventNotificationDTO") return false;
  auto doc = json::parse(body);
  // Text that does not parse is not a data event, and the short circuit keeps the empty result
  // from being dereferenced.
  return doc && is_data_event(type, *doc);
}

std::optional<SubscribeAnswer> read_subscribe_reply(std::string_view type, std::string_view body) {
  if (type != "NewSubscriptionResponseDTO") return std::nullopt;
  auto doc = json::parse(body);
  // An unreadable frame and one that answers some other subscription both give nullopt; the caller
  // cannot tell them apart here.
  if (!doc) return std::nullopt;
  return read_subscribe_reply(type, *doc);
}

}  // namespace tavrin_vask::wire
