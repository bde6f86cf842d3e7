// The vask tools answered from the mock data store: request parameters read
// from the envelope, the store asked and polled at once, its reply written
// in the tools' payload forms.
#include "vask_world.hpp"

#include <memory>
#include <mutex>

#include "agentdata/mock_store.hpp"
#include "agentdata/seed.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace fake_backend {

namespace {

using agentdata::ServiceReply;
namespace reply = agentdata::reply;

// One World answers every vask request, so `mu` has to be held from the moment a request is put to
// the store until its reply has been taken out. `store` is built in place by the lambda, and sets
// the Owner level both in the seed and on the finished store.
struct World {
  std::mutex mu;
  agentdata::MockDataStore store = [] {
    agentdata::SeedSchema seed = agentdata::seed::build();
    seed.level = agentdata::AccessLevel::Owner;
    agentdata::MockDataStore s(std::move(seed));
    s.set_level(agentdata::AccessLevel::Owner);
    return s;
  }();
  // The time handed to the store's poll. It moves only in payload_of, by 5 a call, so the same
  // sequence of requests meets the same times whatever the system clock says.
  std::int64_t now = 1'780'000'000'000;
};

// A missing member and one that is not a string both come back as empty text. A caller that must
// tell "absent" from "empty" has to look at the member itself, as the confirmToken branches do.
std::string text_of(const json::Value* v) {
  const std::string* s = v ? v->if_string() : nullptr;
  return s ? *s : std::string();
}

// Reads a count leniently: null, a value that is not of Int kind, zero and negatives all give 0,
// so -5 never reaches the cast and wraps to a huge unsigned number. Callers therefore treat 0 as
// "not given".
std::uint64_t u64_of(const json::Value* v) {
  if (!v) return 0;
  const auto value = agentdata::Value::from_json(*v);
  return value.kind() == agentdata::Value::Kind::Int && value.int_value() > 0
             ? static_cast<std::uint64_t>(value.int_value())
             : 0;
}

// Only Other carries its own spelling, in `t.other`; the remaining kinds have fixed names. The
// switch has no default, and the return after it serves a kind value outside the enumerators.
std::string type_name(const agentdata::ColumnType& t) {
  using K = agentdata::ColumnType::Kind;
  switch (t.kind) {
    case K::Text: return "text";
    case K::Int: return "integer";
    case K::BigInt: return "bigint";
    case K::Float: return "double precision";
    case K::Numeric: return "numeric";
    case K::Bool: return "boolean";
    case K::Timestamp: return "timestamp";
    case K::Date: return "date";
    case K::Uuid: return "uuid";
    case K::Json: return "jsonb";
    case K::Other: return t.other;
  }
  return t.other;
}

// The view points at a string literal, so it stays valid after the call. A value outside the
// enumerators reads as VIEWER.
std::string_view level_text(agentdata::AccessLevel l) {
  switch (l) {
    case agentdata::AccessLevel::Owner: return "OWNER";
    case agentdata::AccessLevel::Editor: return "EDITOR";
    case agentdata::AccessLevel::Viewer: return "VIEWER";
  }
  return "VIEWER";
}

std::string_view kind_text(agentdata::RelationKind k) {
  switch (k) {
    case agentdata::RelationKind::View: return "VIEW";
    case agentdata::RelationKind::System: return "SYSTEM";
    case agentdata::RelationKind::Table: return "TABLE";
  }
  return "TABLE";
}

// The switch goes by the enum's underlying numbers and not by its names, so reordering ErrorKind
// would change these texts without a compile error. A kind numbered 3 reads NOT_FOUND; 0, or 6 and
// above, reads REFUSED.
std::string_view error_kind_text(agentdata::ErrorKind k) {
  switch (static_cast<std::uint8_t>(k)) {
    case 1: return "SYNTAX";
    case 2: return "UNAVAILABLE";
    case 3: return "NOT_FOUND";
    case 4: return "PERMISSION_DENIED";
    case 5: return "TIMEOUT";
    default: return "REFUSED";
  }
}

// An empty list gives an empty array, so the key it is stored under still holds a list.
json::Value texts(const std::vector<std::string>& list) {
  json::Array a;
  for (const auto& s : list) a.emplace_back(s);
  return json::Value(std::move(a));
}

// An unset optional becomes a default-built json::Value, while a set but empty string stays a
// string. The callers insert the result either way, so the key is present in both cases.
json::Value optional_text(const std::optional<std::string>& s) { return s ? json::Value(*s) : json::Value(); }

json::Value columns_json(const std::vector<agentdata::Column>& columns) {
  json::Array out;
  for (const auto& c : columns) {
    json::Object o;
    o.insert("name", json::Value(c.name));
    o.insert("type", json::Value(type_name(c.type)));
    o.insert("nullable", json::Value(c.nullable));
    o.insert("default", optional_text(c.default_value));
    o.insert("comment", optional_text(c.comment));
    out.emplace_back(std::move(o));
  }
  return json::Value(std::move(out));
}

// A row here is an object keyed by column name, as history entries need it; page_json writes its
// rows as plain arrays instead.
json::Value row_json(const agentdata::Row& row) {
  json::Object o;
  for (const auto& [name, value] : row) o.insert(name, value.to_json());
  return json::Value(std::move(o));
}

json::Value catalogue_json(const agentdata::Catalogue& c) {
  json::Array schemas;
  for (const auto& s : c.schemas) {
    json::Object o;
    o.insert("schema", json::Value(s.name));
    json::Array rels;
    for (const auto& r : s.relations) {
      json::Object ro;
      ro.insert("name", json::Value(r.name));
      ro.insert("kind", json::Value(kind_text(r.kind)));
      // The optional is tested, not the number: a relation known to hold 0 rows is written as 0,
      // and only an unknown count gets the default-built value. confirmThreshold below follows the
      // same rule.
      ro.insert("rows", r.rows ? json::Value::from_u64(*r.rows) : json::Value());
      rels.emplace_back(std::move(ro));
    }
    o.insert("relations", json::Value(std::move(rels)));
    o.insert("asset", json::Value(s.asset));
    o.insert("assetId", json::Value(s.asset_id));
    o.insert("version", json::Value::from_u64(s.version));
    o.insert("myLevel", json::Value(level_text(s.my_level)));
    o.insert("confirmThreshold", s.confirm_threshold ? json::Value::from_u64(*s.confirm_threshold) : json::Value());
    o.insert("mayApprove", json::Value(s.may_approve));
    schemas.emplace_back(std::move(o));
  }
  json::Object doc;
  doc.insert("schemas", json::Value(std::move(schemas)));
  return json::Value(std::move(doc));
}

json::Value definition_json(const agentdata::SchemaDescription& d) {
  json::Array tables;
  for (const auto& t : d.tables) {
    json::Object o;
    o.insert("name", json::Value(t.name));
    o.insert("columns", columns_json(t.columns));
    o.insert("primaryKey", texts(t.primary_key));
    json::Array fks;
    for (const auto& fk : t.foreign_keys) {
      json::Object f;
      f.insert("columns", texts(fk.columns));
      f.insert("refTable", json::Value(fk.ref_table));
      f.insert("refColumns", texts(fk.ref_columns));
      fks.emplace_back(std::move(f));
    }
    o.insert("foreignKeys", json::Value(std::move(fks)));
    json::Array ixs;
    for (const auto& ix : t.indexes) {
      json::Object i;
      i.insert("name", json::Value(ix.name));
      i.insert("columns", texts(ix.columns));
      i.insert("unique", json::Value(ix.unique));
      ixs.emplace_back(std::move(i));
    }
    o.insert("indexes", json::Value(std::move(ixs)));
    o.insert("comment", optional_text(t.comment));
    tables.emplace_back(std::move(o));
  }
  json::Array views;
  for (const auto& v : d.views) {
    json::Object o;
    o.insert("name", json::Value(v.name));
    o.insert("columns", columns_json(v.columns));
    o.insert("definition", json::Value(v.definition));
    o.insert("comment", optional_text(v.comment));
    views.emplace_back(std::move(o));
  }
  json::Array versions;
  for (const auto& m : d.migrations) {
    json::Object o;
    o.insert("n", json::Value::from_u64(m.n));
    o.insert("note", json::Value(m.note));
    o.insert("author", json::Value(m.author));
    o.insert("at", json::Value::from_i64(m.at));
    o.insert("script", json::Value(m.script));
    using K = agentdata::MigrationState::Kind;
    // The four-way state is split over two keys. Anything not Applied is a DRAFT, and a draft that
    // was rehearsed also gets a "rehearsal" object. RehearsalFailed with the message "bad type"
    // gives state DRAFT and rehearsal {"ok":false,"message":"bad type"}; an untried draft has no
    // "rehearsal" key at all.
    o.insert("state", json::Value(m.state.kind == K::Applied ? "APPLIED" : "DRAFT"));
    if (m.state.kind == K::Rehearsed || m.state.kind == K::RehearsalFailed) {
      json::Object r;
      r.insert("ok", json::Value(m.state.kind == K::Rehearsed));
      if (m.state.kind == K::RehearsalFailed) r.insert("message", json::Value(m.state.message));
      o.insert("rehearsal", json::Value(std::move(r)));
    }
    versions.emplace_back(std::move(o));
  }
  json::Object doc;
  doc.insert("tables", json::Value(std::move(tables)));
  doc.insert("views", json::Value(std::move(views)));
  doc.insert("versions", json::Value(std::move(versions)));
  return json::Value(std::move(doc));
}

// Cells carry no names, so the n-th cell of a row belongs to the n-th entry of "columns". Both
// loops must keep the page's order, or values would show under the wrong column.
json::Value page_json(const agentdata::ResultPage& p) {
  json::Array cols;
  for (const auto& [name, type] : p.columns) {
    json::Object c;
    c.insert("name", json::Value(name));
    c.insert("type", json::Value(type_name(type)));
    cols.emplace_back(std::move(c));
  }
  json::Array rows;
  for (const auto& r : p.rows) {
    json::Array row;
    for (const auto& v : r) row.push_back(v.to_json());
    rows.emplace_back(std::move(row));
  }
  json::Object doc;
  doc.insert("columns", json::Value(std::move(cols)));
  doc.insert("rows", json::Value(std::move(rows)));
  doc.insert("more", json::Value(p.truncated));
  doc.insert("elapsedMs", json::Value::from_u64(p.elapsed_ms));
  doc.insert("executedAs", json::Value(p.executed_as));
  return json::Value(std::move(doc));
}

json::Value history_json(const std::vector<agentdata::HistoryEntry>& entries) {
  json::Array list;
  for (const auto& h : entries) {
    json::Object o;
    o.insert("at", json::Value::from_i64(h.at));
    o.insert("author", json::Value(h.author));
    // Any operation other than Insert and Delete is written as UPDATE.
    o.insert("op", json::Value(h.op == agentdata::ChangeOp::Insert   ? "INSERT"
                               : h.op == agentdata::ChangeOp::Delete ? "DELETE"
                                                                     : "UPDATE"));
    // Either side of a change may be unset; its key is still written, with the default-built value
    // in place of a row.
    o.insert("before", h.before ? row_json(*h.before) : json::Value());
    o.insert("after", h.after ? row_json(*h.after) : json::Value());
    list.emplace_back(std::move(o));
  }
  json::Object doc;
  doc.insert("entries", json::Value(std::move(list)));
  return json::Value(std::move(doc));
}

json::Value error_json(const agentdata::StoreError& e) {
  json::Object err;
  err.insert("kind", json::Value(error_kind_text(e.kind)));
  err.insert("message", json::Value(e.message));
  json::Object doc;
  doc.insert("error", json::Value(std::move(err)));
  return json::Value(std::move(doc));
}

// The payload of the store's reply to `id`.
json::Value payload_of(World& w, agentdata::RequestId id) {
  // The request was already issued when the caller evaluated the `id` argument, so this poll can
  // answer it. The clock is moved before the poll reads it: the first poll of a new World gets
  // 1'780'000'000'005.
  w.store.poll(w.now += 5);
  // Replies to other requests are passed over and not kept for later, which works because each
  // request is issued and collected under one hold of the lock.
  for (ServiceReply& r : w.store.take_replies()) {
    if (agentdata::reply_request(r) != id) continue;
    // The reply's type alone picks the payload form. A matching reply of a type not handled below
    // runs on to the end of the loop and ends in the "no answer" error.
    if (auto* c = std::get_if<reply::Catalogue>(&r)) return catalogue_json(c->catalogue);
    if (auto* d = std::get_if<reply::Described>(&r)) return definition_json(d->schema);
    if (auto* p = std::get_if<reply::Page>(&r)) return page_json(p->page);
    if (auto* p = std::get_if<reply::Plan>(&r)) {
      json::Object doc;
      doc.insert("plan", json::Value(p->text));
      return json::Value(std::move(doc));
    }
    if (auto* x = std::get_if<reply::Executed>(&r)) {
      json::Object doc;
      doc.insert("affected", json::Value::from_u64(x->affected));
      doc.insert("auditBatch", optional_text(x->batch));
      return json::Value(std::move(doc));
    }
    // The store held the statement back: the payload carries its estimate and the token, which the
    // client sends again as confirmToken to vaskExecute.
    if (auto* n = std::get_if<reply::NeedsConfirm>(&r)) {
      json::Object confirm;
      confirm.insert("estimate", json::Value::from_u64(n->estimate));
      confirm.insert("token", json::Value(n->token));
      json::Object doc;
      doc.insert("needsConfirm", json::Value(std::move(confirm)));
      return json::Value(std::move(doc));
    }
    if (auto* h = std::get_if<reply::History>(&r)) return history_json(h->entries);
    if (auto* f = std::get_if<reply::Failed>(&r)) return error_json(f->error);
  }
  // Reached when no reply carried the id or none had a form above. It is an ordinary error
  // payload, so the client still gets a 200 with an answer it can read.
  return error_json(agentdata::StoreError{agentdata::ErrorKind::Unavailable, "the store gave no answer"});
}

// Shared by vaskQuery and vaskExplain. Null parameters give empty texts and the default limit;
// whether an empty schema or statement is acceptable is left to the store.
agentdata::QueryPayload query_of(const json::Value* p) {
  agentdata::QueryPayload q;
  q.schema = text_of(p ? p->get("schema") : nullptr);
  q.sql = text_of(p ? p->get("sql") : nullptr);
  q.offset = u64_of(p ? p->get("offset") : nullptr);
  q.limit = u64_of(p ? p->get("limit") : nullptr);
  // A missing, negative, zero or non-integer limit has come back from u64_of as 0 and becomes 500,
  // so a client cannot ask for a page of no rows. An offset of 0 needs no such step: it is simply
  // the first row.
  if (q.limit == 0) q.limit = 500;
  return q;
}

// Only a malformed envelope (400) and an unknown tool (404) change the HTTP status. What the store
// refuses travels as an error payload inside a 200, so a client has to look into the payload to
// see a failure.
Route tool_answer(World& w, const Recorded& rec) {
  auto doc = json::parse(rec.body);
  if (!doc) return Route{400, "the envelope is not JSON"};
  const std::string tool = text_of(doc->get("serviceName"));
  const json::Value* p = doc->get("parameters");
  auto param = [&](std::string_view k) { return text_of(p ? p->get(k) : nullptr); };
  json::Value payload;
  {
    // The lock covers issuing, polling and collecting as one step. Were it released between them,
    // another thread's poll could take this request's reply out of the store. Parsing before it
    // and serialising after it touch no shared state and stay outside.
    std::lock_guard lock(w.mu);
    if (tool == "vaskCatalog") {
      // The inner call runs first and yields the request id; payload_of then polls for that id.
      // The other store requests below rely on the same order.
      payload = payload_of(w, w.store.catalogue());
    } else if (tool == "vaskDescribe") {
      payload = payload_of(w, w.store.describe(param("schema")));
    } else if (tool == "vaskQuery") {
      payload = payload_of(w, w.store.query(query_of(p)));
    } else if (tool == "vaskExplain") {
      payload = payload_of(w, w.store.explain(query_of(p)));
    } else if (tool == "vaskExecute") {
      agentdata::ExecutePayload e;
      e.schema = param("schema");
      e.sql = param("sql");
      // Set only when the key is there, so a first attempt without a token stays distinct from one
      // that sends an empty token.
      if (p && p->get("confirmToken")) e.confirm_token = param("confirmToken");
      payload = payload_of(w, w.store.execute(e));
    } else if (tool == "vaskHistory") {
      payload = payload_of(w, w.store.history(param("schema"), param("table"), param("rowId")));
    } else if (tool == "vaskDropSchema") {
      const std::string schema = param("schema");
      // As the service does, a drop asks to confirm first, with the rows it
      // takes; only the drop sent again with the token goes on (and is then
      // refused when the schema is not there to drop).
      const std::string token = "drop-confirm-" + schema;
      // The token is derived from the schema name, so nothing has to be remembered between the two
      // calls. For schema "sales" only "drop-confirm-sales" confirms; a token for another schema,
      // or none, leads back to the confirm answer.
      const bool confirmed = p && p->get("confirmToken") && param("confirmToken") == token;
      // A default-built expected holds success, so `dropped` means something only once drop_schema
      // has run. That is why `!confirmed` is tested before `!dropped` below; the other way round,
      // an unconfirmed request could pass for a finished drop.
      std::expected<void, agentdata::StoreError> dropped;
      if (confirmed) dropped = w.store.drop_schema(schema);
      if (!confirmed) {
        std::uint64_t rows = 0;
        // The mock store holds one schema, so any other name is estimated at 0 rows. With tables
        // of 3 and 4 rows the estimate for the store's own schema is 7.
        if (w.store.schema().name == schema) {
          for (const auto& [name, table] : w.store.tables()) rows += table.size();
        }
        json::Object confirm;
        confirm.insert("estimate", json::Value::from_u64(rows));
        confirm.insert("token", json::Value(token));
        json::Object doc;
        doc.insert("needsConfirm", json::Value(std::move(confirm)));
        payload = json::Value(std::move(doc));
      } else if (!dropped) {
        payload = error_json(dropped.error());
      } else {
        (void)w.store.take_replies();
        // The export is only described: its name and address are composed from the schema name,
        // and no file is written here.
        json::Object exp;
        exp.insert("file", json::Value(schema + "-export.json"));
        exp.insert("fileUrl", json::Value("https://files.example.test/" + schema + "-export.json"));
        exp.insert("auditRows", json::Value::from_u64(0));
        json::Object out;
        out.insert("dropped", json::Value(true));
        out.insert("schema", json::Value(schema));
        out.insert("export", json::Value(std::move(exp)));
        payload = json::Value(std::move(out));
      }
    } else {
      return Route{404, "no such tool"};
    }
  }
  json::Object response;
  // The payload is turned to text first and stored as a string, so the client parses twice: the
  // envelope, then the text within it.
  response.insert("text", json::Value(json::to_text(payload)));
  json::Object envelope;
  envelope.insert("response", json::Value(std::move(response)));
  return Route{200, json::to_text(json::Value(std::move(envelope)))};
}

}  // namespace

void serve_vask_world(FakeBackend& backend) {
  // The handler outlives this function and shares ownership of the World, which cannot be copied
  // because of its mutex. Each call of serve_vask_world starts a fresh World with its own store
  // and clock.
  auto world = std::make_shared<World>();
  backend.answer("POST", "/api/mcp", [world](const Recorded& rec) { return tool_answer(*world, rec); });
}

}  // namespace fake_backend
