// The REST client's workers and their libcurl exchanges.
//
// Sections: names and debug forms; URL and gzip; the shared part; one
// exchange (curl callbacks, admission at the end of the final headers); the
// worker loop; the handle.
#include "auth/rest.hpp"

#include <curl/curl.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "auth/owned_threads.hpp"
#include "auth/response_gate.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/panic.hpp"
#include "os/env.hpp"
#include "os/thread_name.hpp"
#include "os/thread_priority.hpp"

namespace auth {

using Clock = std::chrono::steady_clock;

// ---- names and debug forms -------------------------------------------------

std::string_view method_name(RestMethod m) {
  switch (m) {
    case RestMethod::Get: return "GET";
    case RestMethod::Post: return "POST";
    case RestMethod::Put: return "PUT";
    case RestMethod::Patch: return "PATCH";
    case RestMethod::Delete: return "DELETE";
  }
  // A value outside the enumerators matches no case and is named "GET".
  return "GET";
}

std::string debug_text(RestId id) { return fmt::format("RestId({})", id.value); }

// Prints a body in full, unlike `failure_text`, which gives only its length.
std::string debug_text(const RestOutcome& o) {
  struct V {
    std::string operator()(const outcome::Reply& r) const {
      return fmt::format("Reply {{ status: {}, body: {} }}", r.status, base::debug_quote(r.body));
    }
    std::string operator()(const outcome::Binary& b) const {
      std::vector<std::string> items;
      items.reserve(b.bytes.size());
      // Reading each byte as unsigned prints 0xC8 as 200, not as -56.
      for (unsigned char c : b.bytes) items.push_back(std::to_string(c));
      return fmt::format("Binary {{ status: {}, bytes: {} }}", b.status, base::debug_list(items));
    }
    std::string operator()(const outcome::Failed& f) const {
      return fmt::format("Failed({})", base::debug_quote(f.text));
    }
  };
  return std::visit(V{}, o);
}

// The secret's path is resolved once, and a failure there ends the call. The token is not read
// here: the source calls `rest::bearer_token` each time it is invoked, which `perform` does once
// per request.
std::expected<RestConfig, session::IoError> RestConfig::make(std::string base_url, std::string_view environment) {
  auto path = session::secret_path(environment);
  if (!path) return std::unexpected(std::move(path.error()));
  RestConfig c;
  c.base_url = std::move(base_url);
  c.token_source = std::make_shared<const std::function<std::optional<std::string>()>>(
      [p = std::move(*path)] { return rest::bearer_token(p); });
  return c;
}

// ---- URL and gzip ----------------------------------------------------------

namespace rest {
namespace {
// For query names and values: "a&b=c" becomes "a%26b%3Dc", so a value cannot start another
// parameter. A space becomes "%20", not "+".
void append_encoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (keep) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
}
}  // namespace

// The base and the path are appended as they stand, so whoever builds the path must have encoded
// its segments already; only the query is encoded here. The reserved size is an estimate, and the
// string still grows when it falls short.
std::string request_url(std::string_view base_url, const RestRequest& request) {
  std::string url;
  url.reserve(base_url.size() + request.path.size() + 16 * request.query.size());
  url.append(base_url);
  url.append(request.path);
  bool first = true;
  for (const auto& [k, v] : request.query) {
    url.push_back(first ? '?' : '&');
    first = false;
    append_encoded(url, k);
    url.push_back('=');
    append_encoded(url, v);
  }
  return url;
}

std::expected<std::string, std::string> gzip_encode(std::string_view bytes) {
  z_stream zs{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own,
  // matching the "Content-Encoding: gzip" header `perform` sends.
  int rc = deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) return std::unexpected(std::string(zs.msg ? zs.msg : zError(rc)));
  std::string out;
  // Room for the worst case up front lets one `deflate` call with Z_FINISH complete the stream,
  // which is why any result but Z_STREAM_END counts as a failure below.
  out.resize(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  rc = deflate(&zs, Z_FINISH);
  if (rc != Z_STREAM_END) {
    std::string err = zs.msg ? zs.msg : zError(rc);
    deflateEnd(&zs);
    return std::unexpected(std::move(err));
  }
  // Cuts the worst-case buffer down to the bytes actually written.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}
}  // namespace rest

// ---- the shared part ---------------------------------------------------------

namespace {

// Whole milliseconds, rounded down and held within 32 bits: 1.9 ms gives 1, a negative span gives
// 0, and anything above 4294967295 ms gives that maximum.
std::uint32_t saturating_ms(Clock::duration d) {
  if (d <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return ms > 4294967295LL ? 4294967295U : static_cast<std::uint32_t>(ms);
}

}  // namespace

// Named, not file-local: the shared part the header declares holds them.
namespace rest_detail {

struct Job {
  RestRequest request;
  RestId id;
  std::optional<FinishStep> finish;
  Clock::time_point queued;
};

// The permit sits beside the reply, so a reply nobody takes still returns its unit when the list
// is destroyed.
struct Finished {
  RestReply reply;
  AdmissionPermit permit;
};

}  // namespace rest_detail

using rest_detail::Finished;
using rest_detail::Job;

// What the handle and its workers share. A job goes in through `enqueue`, a worker runs it and
// hands the result to `push_reply`, and `take_replies` empties the list. Queues, replies and
// notifier each have their own mutex, so submitting does not wait for a pump that is collecting.
// Each worker holds a reference, so this outlives the handle when a worker does.
struct RestShared {
  std::string base_url;
  std::chrono::milliseconds timeout;
  TokenSource token_source;
  std::shared_ptr<ResponseGate> gate;

  std::atomic<std::uint64_t> next_id{1};

  std::mutex queue_mutex;
  std::condition_variable queue_cv;
  // These three queues and `shut_down` are guarded by `queue_mutex`.
  std::deque<Job> high, normal, low;
  bool shut_down = false;

  std::mutex reply_mutex;
  std::vector<Finished> replies;

  std::mutex notifier_mutex;
  std::function<void()> notifier;

  // The workers; the handle joins them at shut-down.
  std::chrono::milliseconds stop_wait{10000};
  OwnedThreads threads;

  RestId enqueue(RestRequest request, std::optional<FinishStep> finish) {
    // The id is drawn before the lock is taken, so two threads submitting at once may queue their
    // jobs in the opposite order of their ids. Ids start at 1.
    const RestId id{next_id.fetch_add(1)};
    {
      std::lock_guard lock(queue_mutex);
      // Priority 0 is low, 1 is normal and every other value is high.
      auto& fifo = request.priority == 0 ? low : request.priority == 1 ? normal : high;
      fifo.push_back(Job{std::move(request), id, std::move(finish), Clock::now()});
    }
    queue_cv.notify_one();
    return id;
  }

  // The notifier is called only when the list goes from empty to non-empty: three replies landing
  // before a pump runs cause one call. The pump must therefore take the whole list each time, as
  // `take_replies` does.
  void push_reply(Finished f) {
    bool was_empty = false;
    {
      std::lock_guard lock(reply_mutex);
      was_empty = replies.empty();
      replies.push_back(std::move(f));
    }
    if (was_empty) {
      // `reply_mutex` is already free here, so the notifier may collect replies itself. It runs on
      // the worker's thread with `notifier_mutex` held, so it must not call `set_notifier`, which
      // locks the same mutex.
      std::lock_guard lock(notifier_mutex);
      if (notifier) notifier();
    }
  }
};

// ---- one exchange ------------------------------------------------------------

namespace {

void curl_global_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The state of one request, living on the worker's stack. A curl callback can only stop a transfer
// through its return value, so it leaves the reason here for `perform` to report.
struct Exchange {
  RestShared* shared = nullptr;
  CURL* handle = nullptr;
  std::optional<Clock::time_point> admission_deadline;
  std::string body;
  bool over_limit = false;
  bool headers_done = false;  // the final response's headers ended (and were admitted)
  std::optional<std::string_view> refusal;
  AdmissionPermit permit;
  Clock::duration admission{};
};

// libcurl calls this once per header line. The blank line closing a header block is the signal to
// ask for admission; returning anything but `len` aborts the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const std::size_t len = size * n;
  const std::string_view line(data, len);
  if (line != "\r\n" && line != "\n") return len;
  long code = 0;
  curl_easy_getinfo(ex->handle, CURLINFO_RESPONSE_CODE, &code);
  if (code >= 100 && code < 200) return len;  // an interim answer; the final one follows
  ex->headers_done = true;
  if (!ex->shared->gate) return len;
  const auto arrived = Clock::now();
  // This blocks inside the callback, so libcurl delivers no body while the response waits for a
  // unit. The wait is measured so that it can be taken out of the request time.
  auto permit = ex->shared->gate->acquire(ex->admission_deadline);
  ex->admission = Clock::now() - arrived;
  if (!permit) {
    ex->refusal = permit.error();
    return 0;  // closes the response unread
  }
  ex->permit = std::move(*permit);
  return len;
}

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const std::size_t len = size * n;
  // Tested before appending, so the buffer never grows past the limit; a body of exactly
  // `kMaxBodyBytes` is accepted. libcurl has already undone the gzip coding, so the decoded size
  // is what counts.
  if (ex->body.size() + len > kMaxBodyBytes) {
    ex->over_limit = true;
    return 0;
  }
  ex->body.append(data, len);
  return len;
}

struct SlistDeleter {
  void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};

// Runs one request on the worker's handle. Fills the outcome and the
// admission time; the permit (if any) is left in `ex`.
RestOutcome perform(RestShared& shared, CURL* h, Job& job, Exchange& ex, Clock::time_point start) {
  RestRequest& req = job.request;
  const auto timeout = req.timeout.value_or(shared.timeout);
  // A deadline too far away to represent means none.
  if (timeout <= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - start)) {
    ex.admission_deadline = start + timeout;
  }

  std::optional<std::string> compressed;
  if (req.body) {
    auto gz = rest::gzip_encode(*req.body);
    // Fails before the handle is touched, so nothing has been sent.
    if (!gz) return outcome::Failed{fmt::format("gzip encode failed: {}", gz.error())};
    compressed = std::move(*gz);
  }

  // Clears the options of the previous request but keeps the handle's open connection, which the
  // next request to the same host can reuse.
  curl_easy_reset(h);
  char errbuf[CURL_ERROR_SIZE] = {};
  const std::string url = rest::request_url(shared.base_url, req);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  // Keeps libcurl from using signals for timeouts, which do not suit a process with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
  // A redirect is not followed; it comes back as a reply with its 3xx status and, below, its
  // target.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // HTTP and HTTPS only, for the request and for any redirect: whatever
  // text reaches this handle, it never reads a file or speaks another
  // protocol with the credential attached.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
  // libcurl reads 0 as "no timeout", so a timeout of zero or less becomes 1 ms.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, timeout.count())));
  curl_easy_setopt(h, CURLOPT_MAXCONNECTS, 1L);
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // never through a proxy the environment names
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  auto add = [&](const std::string& line) {
    // The append returns the head of the list, the same pointer once the list has an entry. The
    // owner must let go before taking it back, since a plain `reset` would free the list it is
    // about to hold. On failure the old list stays and the line is left out.
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next) {
      (void)headers.release();
      headers.reset(next);
    }
  };
  add("Content-Type: application/json");
  add("Accept-Encoding: gzip");
  // Without a source, or when it yields no token, the request goes out with no Authorization
  // header.
  if (shared.token_source && *shared.token_source) {
    if (auto token = (*shared.token_source)()) add("Authorization: Bearer " + *token);
  }
  if (compressed) add("Content-Encoding: gzip");
  add("Expect:");  // no 100-continue round trip before a body
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  const std::string method(method_name(req.method));
  if (compressed) {
    // The explicit size is needed because compressed data may contain zero bytes, at which libcurl
    // would otherwise stop measuring. The data is not copied, so `compressed` must outlive the
    // transfer.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(compressed->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, compressed->data());
    // POSTFIELDS alone would send POST; this puts the request's own method in its place.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (req.method == RestMethod::Get) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (req.method == RestMethod::Delete) {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else {
    // POST, PUT and PATCH without a body send an explicit empty one, with a length of 0.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  const CURLcode rc = curl_easy_perform(h);
  // The handle outlives this call while the header list and `errbuf` do not, and libcurl keeps
  // only pointers to both.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);

  // The two reasons left by the callbacks come before `rc`, because an aborting callback shows up
  // there only as a general write error.
  if (ex.refusal) return outcome::Failed{std::string(*ex.refusal)};
  if (ex.over_limit) return outcome::Failed{fmt::format("response body exceeded {} bytes", kMaxBodyBytes)};
  if (rc != CURLE_OK) {
    std::string why = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    // The prefix separates a failure while reading the body from one before the response was
    // admitted, such as a failed connection.
    if (ex.headers_done) return outcome::Failed{fmt::format("read failed: {}", why)};
    return outcome::Failed{std::move(why)};
  }
  long code = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  const auto status = static_cast<std::uint16_t>(std::clamp<long>(code, 0, 65535));
  // Raw requests skip the UTF-8 check, so their bytes arrive whatever they are.
  if (req.raw) return outcome::Binary{status, std::move(ex.body)};
  if (!os::is_valid_utf8(ex.body)) return outcome::Failed{"read failed: stream did not contain valid UTF-8"};
  std::string location;
  if (status >= 300 && status <= 399) {
    // libcurl owns this string and sets it to null when the answer names no target; `location`
    // then stays empty.
    char* to = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &to) == CURLE_OK && to != nullptr) location = to;
  }
  return outcome::Reply{status, std::move(ex.body), std::move(location)};
}

// The reply's copy of an outcome handed to a finish step: kind, status and a
// failure's text, without the body.
RestOutcome hollow_copy(const RestOutcome& o) {
  if (auto* r = std::get_if<outcome::Reply>(&o)) return outcome::Reply{r->status, {}, r->location};
  if (auto* b = std::get_if<outcome::Binary>(&o)) return outcome::Binary{b->status, {}};
  return std::get<outcome::Failed>(o);
}

// ---- the worker loop ---------------------------------------------------------

void worker_main(std::shared_ptr<RestShared> shared, std::uint32_t index) {
  os::set_thread_name(fmt::format("auth-rest-{}", index));
  (void)os::set_thread_priority_below_normal();
  // If this fails the worker still runs and answers each job with a failure, so submitters get a
  // reply either way.
  CURL* handle = curl_easy_init();
  for (;;) {
    Job job;
    {
      std::unique_lock lock(shared->queue_mutex);
      for (;;) {
        // Tested before the queues, so jobs still waiting at shut-down are dropped without a
        // reply.
        if (shared->shut_down) {
          lock.unlock();
          if (handle) curl_easy_cleanup(handle);
          return;
        }
        // A lower queue is served only while the ones above it are empty; within a queue the
        // oldest job goes first.
        auto* fifo = !shared->high.empty() ? &shared->high : !shared->normal.empty() ? &shared->normal
                     : !shared->low.empty()  ? &shared->low
                                             : nullptr;
        if (fifo) {
          job = std::move(fifo->front());
          fifo->pop_front();
          break;
        }
        shared->queue_cv.wait(lock);
      }
    }

    const auto start = Clock::now();
    Finished done;
    done.reply.id = job.id;
    done.reply.queued_ms = saturating_ms(start - job.queued);

    Exchange ex;
    ex.shared = shared.get();
    ex.handle = handle;
    RestOutcome result = handle ? perform(*shared, handle, job, ex, start)
                                : RestOutcome(outcome::Failed{"could not create an HTTP handle"});
    // Taken over on failure too: a response that was admitted and then broke off holds its unit
    // until its reply is taken.
    done.permit = std::move(ex.permit);
    done.reply.admission_ms = saturating_ms(ex.admission);
    // The admission wait is left out: 500 ms in all with 200 ms of waiting gives a `request_ms` of
    // 300.
    const auto elapsed = Clock::now() - start - ex.admission;
    done.reply.request_ms = saturating_ms(elapsed);

    const auto f0 = Clock::now();
    if (job.finish) {
      // The copy must come first, since the step receives the outcome by move.
      done.reply.outcome = hollow_copy(result);
      try {
        done.reply.payload = (*job.finish)(std::move(result));
      } catch (...) {
        base::log::error("auth::rest", "[auth/rest] the finish step for {} panicked; the reply drains without its payload",
                         debug_text(job.id));
        done.reply.payload.reset();
      }
      // Destroys the step and whatever it captured before the reply is handed over, and counts
      // that time in `finish_ms`.
      job.finish.reset();
    } else {
      done.reply.outcome = std::move(result);
    }
    done.reply.finish_ms = saturating_ms(Clock::now() - f0);
    // Frees the request before the reply becomes visible to a pump.
    job = Job{};
    shared->push_reply(std::move(done));
  }
}

}  // namespace

// ---- the handle ----------------------------------------------------------------

RestClient::RestClient(RestConfig config) : RestClient(std::move(config), 0) {}

RestClient RestClient::with_admission_limit(RestConfig config, std::uint64_t limit) {
  // The private constructor takes 0 to mean "no gate", so a limit of 0 passed on would quietly
  // remove the bound.
  TAVRIN_ASSERT(limit > 0, "response admission limit must be positive");
  return RestClient(std::move(config), limit);
}

RestClient::RestClient(RestConfig config, std::uint64_t gate_limit) {
  curl_global_once();
  shared_ = std::make_shared<RestShared>();
  shared_->base_url = std::move(config.base_url);
  shared_->timeout = config.timeout;
  shared_->stop_wait = config.stop_wait;
  shared_->token_source = std::move(config.token_source);
  if (gate_limit > 0) shared_->gate = ResponseGate::make(gate_limit);
  // A configured count of 0 still gives one worker; otherwise no job would ever run.
  const std::uint32_t n = std::max<std::uint32_t>(1, config.workers);
  for (std::uint32_t i = 0; i < n; ++i) {
    try {
      // The captured pointer keeps the shared part, and with it the thread set, alive until the
      // thread has marked itself ended.
      shared_->threads.start(fmt::format("auth-rest-{}", i), [shared = shared_, i] { worker_main(shared, i); });
    } catch (const std::system_error&) {
      base::panic("spawn auth-rest worker");
    }
  }
}

RestClient& RestClient::operator=(RestClient&& other) noexcept {
  if (this != &other) {
    // Ends this client's own workers before taking over the other's; the call may block for up to
    // `stop_wait`.
    shut_down();
    shared_ = std::move(other.shared_);
  }
  return *this;
}

RestClient::~RestClient() { shut_down(); }

// Safe to repeat, since the first call leaves `shared_` null. After it the handle must not be used
// to submit or collect. It must not run on a worker's thread, and so not from the notifier,
// because it waits for those threads to end.
void RestClient::shut_down() {
  if (!shared_) return;
  {
    // Setting the flag under the queue lock closes the gap between a worker's test of it and its
    // wait, in which the wake-up below would be lost.
    std::lock_guard lock(shared_->queue_mutex);
    shared_->shut_down = true;
    // Wakes workers waiting for admission; their requests end with the shut-down refusal.
    if (shared_->gate) shared_->gate->close();
  }
  shared_->queue_cv.notify_all();
  // Idle workers end at once, a busy one after its current reply; one that
  // outlasts the wait is logged and left to end on its own.
  shared_->threads.join_for(shared_->stop_wait, "auth::rest");
  shared_.reset();
}

RestId RestClient::submit(RestRequest request) { return shared_->enqueue(std::move(request), std::nullopt); }

RestId RestClient::submit_with_finish(RestRequest request, FinishStep finish) {
  return shared_->enqueue(std::move(request), std::move(finish));
}

std::vector<RestReply> RestClient::take_replies() {
  std::vector<Finished> taken;
  {
    std::lock_guard lock(shared_->reply_mutex);
    // Only the swap happens under the lock, so workers are not held up while the replies are
    // repacked.
    taken.swap(shared_->replies);
  }
  std::vector<RestReply> out;
  out.reserve(taken.size());
  for (auto& f : taken) {
    // The unit goes back as the reply is handed over, so a waiting response can be read even while
    // the caller still works on this one.
    f.permit.release();
    out.push_back(std::move(f.reply));
  }
  return out;
}

void RestClient::set_notifier(std::function<void()> notifier) {
  {
    // Waits for a notifier call in progress, so once this function returns the previous notifier
    // is neither running nor called again.
    std::lock_guard lock(shared_->notifier_mutex);
    // The previous notifier is destroyed here, under the notifier lock.
    std::function<void()> old = std::exchange(shared_->notifier, std::move(notifier));
  }
  // Replies that landed before any notifier was bound turned the list
  // non-empty with no one to tell; the new notifier hears of them now.
  bool pending = false;
  {
    std::lock_guard lock(shared_->reply_mutex);
    pending = !shared_->replies.empty();
  }
  // A reply landing after the exchange above may already have caused a call, so the notifier can
  // be called twice for one reply and must cope with finding the list empty.
  if (pending) {
    std::lock_guard lock(shared_->notifier_mutex);
    if (shared_->notifier) shared_->notifier();
  }
}

}  // namespace auth
