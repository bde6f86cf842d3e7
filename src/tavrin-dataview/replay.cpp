// The replay store.
//
// Sections:
//   1. the corpus index
//   2. the worker ("dataview-replay") and its document cache
//   3. the machine: catalogue, data and values requests, delivery
#include "tavrin-dataview/replay.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/utf8.hpp"
#include "os/thread_name.hpp"
#include "tavrin-dataview/capture.hpp"
#include "tavrin-dataview/params.hpp"
#include "dataview/spec_change.hpp"
#include "tavrin-dataview/rows.hpp"

namespace tavrin_dataview {

namespace fs = std::filesystem;

namespace {

// Joins the parts of a discovery key. `build` and `catalogue` must use the same character, or no
// lookup matches.
constexpr char kUnitSeparator = '\x1f';

// Binary mode keeps the bytes as stored, which matters because file texts become index keys. An
// empty file gives an empty string: inserting no characters sets the fail bit of `s`, not of `in`.
std::expected<std::string, std::string> read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("cannot open {}", path.string()));
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::unexpected(fmt::format("cannot read {}", path.string()));
  return s.str();
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// The entries of `dir` named "{N}{suffix}" with valid Unicode names of at
// least `min_len` bytes; nothing when `dir` is no directory.
std::expected<std::vector<std::pair<std::string, fs::path>>, std::string> list_named(const fs::path& dir,
                                                                                     std::string_view suffix,
                                                                                     std::size_t min_len) {
  std::vector<std::pair<std::string, fs::path>> out;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", dir.string(), ec.message()));
  // A failed `increment` sets `ec` and turns `it` into the end iterator, so the loop stops and the
  // check after it reports the error.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!base::utf8::is_valid(name) || name.size() < min_len || !name.ends_with(suffix)) continue;
    // "7.spec.json" with the suffix ".spec.json" gives "7". The sort below compares these stems as
    // text, so "10" comes before "2".
    out.emplace_back(name.substr(0, name.size() - suffix.size()), it->path());
  }
  if (ec) return std::unexpected(fmt::format("{}: {}", dir.string(), ec.message()));
  // Directory order is the file system's; a fixed order makes "a later file
  // with the same text replaces an earlier one" the same on every run.
  std::sort(out.begin(), out.end());
  return out;
}

// Ids in the debug list form already escape quotes and control characters.
std::vector<std::string> ids_of(const std::vector<dataview::FieldSpec>& fields) {
  std::vector<std::string> ids;
  ids.reserve(fields.size());
  for (const auto& f : fields) ids.push_back(f.id);
  return ids;
}

std::string quoted_list(const std::vector<std::string>& ids) {
  std::vector<std::string> q;
  q.reserve(ids.size());
  for (const auto& id : ids) q.push_back(base::debug_quote(id));
  return base::debug_list(q);
}

// Compares ids in order, so the same groupings in another order are another shape. Columns, pivot
// columns and the rest of the data specification may differ; `differences` reports those.
bool same_shape(const dataview::DataViewSpec& a, const dataview::DataViewSpec& b) {
  return a.data_spec.type == b.data_spec.type && ids_of(a.row_groupings) == ids_of(b.row_groupings) &&
         ids_of(a.column_groupings) == ids_of(b.column_groupings);
}

std::string differences(const dataview::DataViewSpec& asked, const dataview::DataViewSpec& captured) {
  std::vector<std::string> out;
  const auto asked_cols = ids_of(asked.columns);
  const auto captured_cols = ids_of(captured.columns);
  if (asked_cols != captured_cols) {
    out.push_back(fmt::format("columns {} vs {}", quoted_list(asked_cols), quoted_list(captured_cols)));
  }
  if (ids_of(asked.pivot_columns) != ids_of(captured.pivot_columns)) out.emplace_back("pivotColumns");
  if (!(asked.data_spec == captured.data_spec)) out.emplace_back("dataSpec (scope/properties)");
  // Compares by position up to the shorter list. With ids a, b asked and a, c captured, position 0
  // is checked for other differences and position 1 is passed over, since the columns entry above
  // already reports it.
  const std::size_t n = std::min(asked.columns.size(), captured.columns.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (asked.columns[i].id == captured.columns[i].id && !(asked.columns[i] == captured.columns[i])) {
      out.emplace_back("a column's sort/aggregation/format");
      break;
    }
  }
  if (asked.include_leaves != captured.include_leaves || asked.show_totals != captured.show_totals) {
    out.emplace_back("includeLeaves/showTotals");
  }
  if (!(asked.chart_spec == captured.chart_spec)) out.emplace_back("chartSpec");
  if (out.empty()) return "name/description only";
  return fmt::format("{}", fmt::join(out, ", "));
}

// Makes a key printable: Trade, separator, admin is shown as "Trade / admin".
std::string shown_key(std::string key) {
  std::string out;
  for (char c : key) {
    if (c == kUnitSeparator) out += " / ";
    else out += c;
  }
  return out;
}

}  // namespace

// ---- 1. the corpus index ------------------------------------------------------

std::expected<ReplayIndex, std::string> ReplayIndex::build(const fs::path& root) {
  // A key or specification file that cannot be read ends the build with an error, while a
  // specification without a document or with unusable text is skipped. Documents are only checked
  // for presence here and are read when a request needs them.
  ReplayIndex index;
  auto specs = list_named(root / "data", ".spec.json", 10);
  if (!specs) return std::unexpected(specs.error());
  for (const auto& [n, path] : *specs) {
    auto text = read_text(path);
    if (!text) return std::unexpected(text.error());
    const fs::path document = root / "data" / (n + ".json");
    if (!is_file(document)) {
      fmt::print(stderr, "[replay] {} has no document beside it; skipped\n", path.string());
      continue;
    }
    // A file that is not UTF-8 or not a spec is one bad sample, not a bad
    // corpus: it is skipped and the rest still opens.
    if (!base::utf8::is_valid(*text)) {
      fmt::print(stderr, "[replay] {} is not a spec ({}); skipped\n", path.string(), "not valid UTF-8");
      continue;
    }
    auto spec = dataview::DataViewSpec::from_str(*text);
    if (!spec) {
      fmt::print(stderr, "[replay] {} is not a spec ({}); skipped\n", path.string(),
                 base::log_safe(spec.error().display()));
      continue;
    }
    // The key is the file's text byte for byte, while `request_data` looks up the text made by
    // `spec_text`, so one extra byte in the file rules out an exact match.
    index.data.insert_or_assign(std::move(*text), DataEntry{std::move(*spec), document});
  }
  auto keys = list_named(root / "discovery", ".key.json", 9);
  if (!keys) return std::unexpected(keys.error());
  for (const auto& [n, path] : *keys) {
    // The part before the first dash is the kind: "fields-3.key.json" holding the text Trade is
    // stored under fields, separator, Trade. A name without a dash has no kind and is passed over.
    const auto dash = n.find('-');
    if (dash == std::string::npos) continue;
    auto text = read_text(path);
    if (!text) return std::unexpected(text.error());
    const fs::path document = root / "discovery" / (n + ".json");
    if (!is_file(document)) continue;
    index.discovery.insert_or_assign(n.substr(0, dash) + kUnitSeparator + *text, document);
  }
  return index;
}

// ---- 2. the worker ----------------------------------------------------------------

namespace {

// Answers requests on the worker thread from the captured documents. `cache_` has no lock because
// the one `Worker` lives inside `worker_loop` and no other thread reaches it; the index is shared
// with the machine and is const. Decoded documents stay cached until the thread ends.
class Worker {
 public:
  explicit Worker(std::shared_ptr<const ReplayIndex> index) : index_(std::move(index)) {}

  replay::Reply answer(const replay::DataRequest& r) {
    // For a refused request `text` carries the message to deliver, not an index key.
    if (r.refused) return failed(r.text, r.request);
    std::shared_ptr<const DataResult> doc = document(r.text);
    if (!doc) return failed(fmt::format("the captured document for this spec could not be read ({})", r.text), r.request);
    // The cached result is shared by later requests and was decoded with id 0, so the caller's id
    // goes into a copy.
    DataResult copy = *doc;
    copy.request = r.request;
    return copy;
  }

  replay::Reply answer(const replay::ValuesRequest& r) {
    // An exact match is final: this block returns on all its paths and does not turn to the
    // candidates. A captured failure comes back as one message, its parts joined with "; ".
    if (index_->data.contains(r.spec_text)) {
      std::shared_ptr<const DataResult> doc = document(r.spec_text);
      if (doc && doc->tree()) {
        return CatalogueResult{CatalogueResult::Values{r.field_id, wire::ranked_keys(*doc->tree(), r.field_id)},
                               r.request};
      }
      if (doc && doc->failure()) {
        return CatalogueResult{
            CatalogueResult::Failed{fmt::format("{}", fmt::join(doc->failure()->error_messages, "; "))}, r.request};
      }
      return CatalogueResult{CatalogueResult::Failed{"the captured values document is not a tree"}, r.request};
    }
    // Without an exact match, the first candidate that decodes to a tree decides the answer;
    // unreadable documents and those with another outcome are passed over.
    for (const std::string& candidate : r.candidates) {
      std::shared_ptr<const DataResult> doc = document(candidate);
      if (!doc || !doc->tree()) continue;
      // `find` cannot miss here: `document` gave a result, and it does so just for texts in the
      // index.
      const auto& spec = index_->data.find(candidate)->second.spec;
      return CatalogueResult{
          CatalogueResult::Values{r.field_id, dataview::FieldValues::from_tree(spec, *doc->tree(), r.field_id).values}, r.request};
    }
    return CatalogueResult{CatalogueResult::Failed{fmt::format("no captured values for '{}'", r.field_id)}, r.request};
  }

 private:
  static DataResult failed(std::string message, RequestId request) {
    DataResult r;
    r.outcome = dataview::DataFailure{{std::move(message)}, {}};
    r.request = request;
    return r;
  }

  // Returns null when the text is not in the index or its file cannot be read. A document that
  // decodes to a failure is still a result and is cached like a tree, so its file is not read
  // again.
  std::shared_ptr<const DataResult> document(const std::string& spec_text) {
    if (auto it = cache_.find(spec_text); it != cache_.end()) return it->second;
    auto entry = index_->data.find(spec_text);
    if (entry == index_->data.end()) return nullptr;
    auto text = read_text(entry->second.document);
    if (!text) {
      // Not cached: the next request reads it again.
      fmt::print(stderr, "[replay] {} unreadable ({})\n", entry->second.document.string(), text.error());
      return nullptr;
    }
    auto decoded = std::make_shared<const DataResult>(wire::decode_data_response(*text, 0));
    cache_.emplace(spec_text, decoded);
    return decoded;
  }

  std::shared_ptr<const ReplayIndex> index_;
  std::map<std::string, std::shared_ptr<const DataResult>, std::less<>> cache_;
};

void worker_loop(std::shared_ptr<const ReplayIndex> index, base::Receiver<replay::Request> requests,
                 base::Sender<replay::Reply> replies) {
  os::set_thread_name("dataview-replay");
  Worker worker(std::move(index));
  // Ends when `recv` gives nothing, which `end_worker` brings about by dropping the sender, or
  // when a reply can no longer be sent.
  while (std::optional<replay::Request> request = requests.recv()) {
    replay::Reply reply = std::visit([&](const auto& r) { return worker.answer(r); }, *request);
    if (!replies.send(std::move(reply))) return;
  }
}

}  // namespace

// ---- 3. the machine ---------------------------------------------------------------

ReplayMachine::ReplayMachine(fs::path root, std::shared_ptr<const ReplayIndex> index)
    : root_(std::move(root)), index_(std::move(index)) {}

std::expected<std::unique_ptr<ReplayMachine>, std::string> ReplayMachine::open(const fs::path& root) {
  auto index = ReplayIndex::build(root);
  if (!index) return std::unexpected(index.error());
  auto shared = std::make_shared<const ReplayIndex>(std::move(*index));
  std::unique_ptr<ReplayMachine> m(new ReplayMachine(root, shared));
  auto [req_tx, req_rx] = base::make_channel<replay::Request>();
  auto [rep_tx, rep_rx] = base::make_channel<replay::Reply>();
  // If the thread cannot start, `m` is destroyed with an empty `requests_` and no joinable worker,
  // so its destructor has nothing to wait for.
  try {
    m->worker_ = std::thread(worker_loop, shared, std::move(req_rx), std::move(rep_tx));
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.what()));
  }
  m->requests_.emplace(std::move(req_tx));
  m->replies_ = std::move(rep_rx);
  return m;
}

ReplayMachine::~ReplayMachine() { end_worker(); }

void ReplayMachine::end_worker() {
  // The order matters: dropping the sender ends the worker's loop, and joining first would wait on
  // a thread still blocked in `recv`. A second call does nothing.
  requests_.reset();
  if (worker_.joinable()) worker_.join();
}

// Answers from the index on the caller's thread, without the worker; reading and decoding happen
// inside this call. An error becomes a `Failed` result under the returned id and goes through the
// queue like a success.
RequestId ReplayMachine::catalogue(std::string_view kind, std::string key, std::string_view data_type,
                                   std::string_view role) {
  const RequestId id = next_request_id_++;
  // For `request_defaults` with Trade and admin this gives defaults, separator, Trade, separator,
  // admin, so the captured key file must hold the last three parts as its text.
  std::string lookup = std::string(kind) + kUnitSeparator + key;
  auto found = index_->discovery.find(lookup);
  CatalogueResult result{CatalogueResult::Failed{}, id};
  auto fail = [&](std::string message) { result.answer = CatalogueResult::Failed{std::move(message)}; };
  if (found == index_->discovery.end()) {
    fail(fmt::format("no captured {} for '{}' in {}", kind, shown_key(key), (root_ / "discovery").string()));
  } else if (auto text = read_text(found->second); !text) {
    fail(fmt::format("{} unreadable: {}", found->second.string(), text.error()));
  } else if (kind == "types") {
    auto r = wire::decode_types(*text);
    if (r) result.answer = CatalogueResult::Types{std::move(*r)};
    else fail(r.error());
  } else if (kind == "fields") {
    auto r = wire::decode_fields(*text);
    if (r) result.answer = CatalogueResult::Fields{std::string(data_type), std::move(*r)};
    else fail(r.error());
  } else if (kind == "properties") {
    auto r = wire::decode_properties(*text);
    if (r) result.answer = CatalogueResult::Properties{std::string(data_type), std::move(*r)};
    else fail(r.error());
  } else if (kind == "roles") {
    auto r = wire::decode_roles(*text);
    if (r) result.answer = CatalogueResult::Roles{std::string(data_type), std::move(*r)};
    else fail(r.error());
  } else {
    auto r = wire::decode_defaults(*text);
    if (r) result.answer = CatalogueResult::Defaults{std::string(data_type), std::string(role), std::move(*r)};
    else fail(r.error());
  }
  catalogue_queue_.push_back({std::move(result), latency_});
  return id;
}

RequestId ReplayMachine::request_types() { return catalogue("types", "types", "", ""); }
RequestId ReplayMachine::request_fields(std::string_view t) { return catalogue("fields", std::string(t), t, ""); }
RequestId ReplayMachine::request_properties(std::string_view t) {
  return catalogue("properties", std::string(t), t, "");
}
RequestId ReplayMachine::request_roles(std::string_view t) { return catalogue("roles", std::string(t), t, ""); }
RequestId ReplayMachine::request_defaults(std::string_view t, std::string_view role) {
  return catalogue("defaults", std::string(t) + kUnitSeparator + std::string(role), t, role);
}

void ReplayMachine::send(replay::Request request) {
  if (requests_ && requests_->send(std::move(request))) return;
  fmt::print(stderr, "[replay] the decode worker is gone; replies stop here\n");
  // The request would otherwise wait for ever: it is answered at once.
  if (const auto* d = std::get_if<replay::DataRequest>(&request)) {
    // No reply will arrive for this id, so `poll` cannot clear it from the two sets.
    in_flight_.erase(d->request);
    superseded_.erase(d->request);
    DataResult r;
    r.outcome = dataview::DataFailure{{std::string(kReplayWorkerGone)}, {}};
    r.request = d->request;
    data_queue_.push_back({std::move(r), latency_});
  } else {
    const auto& v = std::get<replay::ValuesRequest>(request);
    catalogue_queue_.push_back({CatalogueResult{CatalogueResult::Failed{std::string(kReplayWorkerGone)}, v.request}, latency_});
  }
}

RequestId ReplayMachine::request_data(std::string_view key, const dataview::DataViewSpec& spec) {
  const RequestId id = next_request_id_++;
  // Must run before the new id is stored, or it would cancel this request instead of the one it
  // replaces.
  cancel(key);
  latest_by_key_.insert_or_assign(std::string(key), id);
  const std::string text = spec_text(spec);
  replay::DataRequest request{id, false, {}};
  if (index_->data.contains(text)) {
    request.text = text;
  } else {
    const std::pair<const std::string, ReplayIndex::DataEntry>* nearest = nullptr;
    // The first match in the map's byte order wins, even if a later one is closer in its other
    // parts, so one corpus gives the same choice on each run.
    for (const auto& entry : index_->data) {
      if (same_shape(spec, entry.second.spec)) {
        nearest = &entry;
        break;
      }
    }
    const bool first_time = reported_.insert(text).second;
    if (nearest) {
      request.text = nearest->first;
      if (first_time) {
        fmt::print(stderr,
                   "[replay] no captured document for '{}' ({}) -- answering the nearest capture '{}' in its CAPTURED "
                   "order; differs in: {}\n",
                   base::log_safe(spec.name), base::log_safe(spec.data_spec.type),
                   base::log_safe(nearest->second.spec.name), differences(spec, nearest->second.spec));
      }
    } else {
      request.refused = true;
      request.text = fmt::format(
          "no captured document for '{}' ({}); capture it with DASH_CAPTURE against the live service", spec.name,
          spec.data_spec.type);
      // The refusal does not count as the key's latest request: a later `cancel` or `request_data`
      // with this key finds nothing to drop, and the message is still delivered.
      latest_by_key_.erase(std::string(key));
      if (first_time) {
        fmt::print(stderr, "[replay] no captured document for '{}' ({}) and nothing of that shape in {} -- refused\n",
                   base::log_safe(spec.name), base::log_safe(spec.data_spec.type), root_.string());
      }
    }
  }
  // Comes before `send`, whose failure path takes the id out again; the other way round it would
  // stay in the set.
  in_flight_.insert(id);
  send(std::move(request));
  return id;
}

RequestId ReplayMachine::request_values(const dataview::DataSpec& data, std::string_view field_id) {
  const RequestId id = next_request_id_++;
  std::string text = spec_text(wire::values_spec(data, field_id));
  std::vector<std::string> candidates;
  // Inside this loop `spec_text` names the map key and hides the function, so the call that builds
  // `text` must stay outside it.
  for (const auto& [spec_text, entry] : index_->data) {
    // The type alone makes a candidate; scope and properties may differ from those asked.
    if (entry.spec.data_spec.type == data.type) candidates.push_back(spec_text);  // the map keeps byte order
  }
  if (!index_->data.contains(text) && candidates.empty()) {
    catalogue_queue_.push_back(
        {CatalogueResult{CatalogueResult::Failed{fmt::format("no captured values for '{}' of {}", field_id, data.type)}, id},
         latency_});
    return id;
  }
  send(replay::ValuesRequest{std::string(field_id), std::move(text), std::move(candidates), id});
  return id;
}

// The key's latest request is in one of three places: its result waits in the queue and is erased,
// it is still with the worker and is marked for `poll` to drop, or it was already taken and
// nothing is left to do.
void ReplayMachine::cancel(std::string_view key) {
  auto it = latest_by_key_.find(key);
  if (it == latest_by_key_.end()) return;
  const RequestId latest = it->second;
  latest_by_key_.erase(it);
  std::erase_if(data_queue_, [&](const Queued<DataResult>& q) { return q.result.request == latest; });
  if (in_flight_.contains(latest)) superseded_.insert(latest);
}

void ReplayMachine::poll() {
  while (std::optional<replay::Reply> reply = replies_.try_recv()) {
    if (auto* c = std::get_if<CatalogueResult>(&*reply)) {
      catalogue_queue_.push_back({std::move(*c), latency_});
      continue;
    }
    DataResult& d = std::get<DataResult>(*reply);
    in_flight_.erase(d.request);
    // `erase` both tests and clears the mark, so the set does not grow with dropped replies.
    if (superseded_.erase(d.request) != 0) continue;
    data_queue_.push_back({std::move(d), latency_});
  }
  // Runs after the replies are queued, so a fresh reply loses a step in the same poll: with
  // `latency_` 1 it can be taken right after this call, with 2 after the next one. The count stops
  // at 0.
  for (auto& q : catalogue_queue_) q.countdown = q.countdown > 0 ? q.countdown - 1 : 0;
  for (auto& q : data_queue_) q.countdown = q.countdown > 0 ? q.countdown - 1 : 0;
}

std::vector<CatalogueResult> ReplayMachine::take_catalogue_results() {
  std::vector<CatalogueResult> out;
  // Stops at the first result that still has a countdown, so results leave in the order queued: a
  // front at 1 holds back a 0 behind it.
  while (!catalogue_queue_.empty() && catalogue_queue_.front().countdown == 0) {
    out.push_back(std::move(catalogue_queue_.front().result));
    catalogue_queue_.pop_front();
  }
  return out;
}

std::vector<DataResult> ReplayMachine::take_data_results() {
  std::vector<DataResult> out;
  // A result taken out here can no longer be dropped by `cancel`.
  while (!data_queue_.empty() && data_queue_.front().countdown == 0) {
    out.push_back(std::move(data_queue_.front().result));
    data_queue_.pop_front();
  }
  return out;
}

}  // namespace tavrin_dataview
