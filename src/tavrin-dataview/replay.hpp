#pragma once
// The replay store: a capture corpus answering every data view request in
// place of the live service.
//
// `ReplayMachine` lives on its caller's thread (the document host's pump) and
// is the data view service there: catalogue requests are answered at once
// from the corpus, data and values requests go to one worker thread,
// "dataview-replay", which reads and decodes each captured document once and
// shares the decoded result afterwards. The two share only the read-only
// `ReplayIndex` and talk through two channels; the machine never blocks on
// the worker. Answers become takeable after the next poll.
//
// Never: leave a request unanswered. Once the worker has ended, a request is
// answered `Failed` at once ("the replay worker is gone"), so no id stays in
// flight and no lane waits for ever.
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "dataview/backend.hpp"
#include "tavrin-dataview/catalogue_records.hpp"

namespace tavrin_dataview {

using dataview::DataResult;
using dataview::RequestId;

inline constexpr std::string_view kReplayWorkerGone = "the replay worker is gone";

// What the corpus holds, built once at open: data captures by spec text (in
// byte order of the texts, so the first candidate met is the smallest) and
// discovery captures by kind, U+001F and key text.
struct ReplayIndex {
  struct DataEntry {
    dataview::DataViewSpec spec;
    std::filesystem::path document;
  };
  std::map<std::string, DataEntry, std::less<>> data;
  std::map<std::string, std::filesystem::path, std::less<>> discovery;

  // Lists R/data and R/discovery; skipped files get a "[replay]" line on
  // standard error; an I/O error while listing or reading fails the whole.
  static std::expected<ReplayIndex, std::string> build(const std::filesystem::path& root);
};

namespace replay {
struct DataRequest {
  RequestId request = 0;
  bool refused = false;
  std::string text;  // the capture's spec text, or the refusal message
};
struct ValuesRequest {
  std::string field_id;
  std::string spec_text;
  std::vector<std::string> candidates;
  RequestId request = 0;
};
using Request = std::variant<DataRequest, ValuesRequest>;
using Reply = std::variant<DataResult, CatalogueResult>;
}  // namespace replay

class ReplayMachine final : public dataview::DataViewBackend {
 public:
  // Builds the index of `root` and starts the worker.
  static std::expected<std::unique_ptr<ReplayMachine>, std::string> open(const std::filesystem::path& root);
  ReplayMachine(const ReplayMachine&) = delete;
  ReplayMachine& operator=(const ReplayMachine&) = delete;
  // Closes the request channel and waits for the worker.
  ~ReplayMachine() override;

  RequestId request_types() override;
  RequestId request_fields(std::string_view data_type) override;
  RequestId request_properties(std::string_view data_type) override;
  RequestId request_roles(std::string_view data_type) override;
  RequestId request_defaults(std::string_view data_type, std::string_view role) override;
  RequestId request_values(const dataview::DataSpec& data, std::string_view field_id) override;
  RequestId request_data(std::string_view key, const dataview::DataViewSpec& spec) override;
  void cancel(std::string_view key) override;
  // Takes the worker's answers and advances the countdowns.
  void poll();
  void pump() override { poll(); }
  std::vector<CatalogueResult> take_catalogue_results();
  std::vector<DataResult> take_data_results();
  std::vector<CatalogueResult> take_replies() override { return take_catalogue_results(); }
  std::vector<DataResult> take_data_replies() override { return take_data_results(); }

  // Ends the worker (it finishes the request in hand); later requests that
  // need it are answered `Failed` at once.
  void end_worker();

  std::size_t data_documents() const { return index_->data.size(); }
  std::size_t discovery_documents() const { return index_->discovery.size(); }

 private:
  ReplayMachine(std::filesystem::path root, std::shared_ptr<const ReplayIndex> index);
  template <class T>
  struct Queued {
    T result;
    std::uint32_t countdown;
  };

  RequestId catalogue(std::string_view kind, std::string key, std::string_view data_type, std::string_view role);
  void send(replay::Request request);

  std::filesystem::path root_;
  std::shared_ptr<const ReplayIndex> index_;
  std::optional<base::Sender<replay::Request>> requests_;
  base::Receiver<replay::Reply> replies_;
  std::deque<Queued<CatalogueResult>> catalogue_queue_;
  std::deque<Queued<DataResult>> data_queue_;
  std::map<std::string, RequestId, std::less<>> latest_by_key_;
  std::set<RequestId> in_flight_;
  std::set<RequestId> superseded_;
  std::set<std::string, std::less<>> reported_;
  RequestId next_request_id_ = 1;
  std::thread worker_;
  std::uint32_t latency_ = 1;
};

}  // namespace tavrin_dataview
