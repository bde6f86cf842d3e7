/*
 * Forwards port calls to a shared session or REST client, and runs pump steps inside a profiler
 * span. Callers reach the adapters only as interface pointers from the two factories, and each
 * adapter co-owns its target, which therefore lives at least as long as the port.
 */
#include "machine-shell/ports.hpp"

#include "perf/perf.hpp"

namespace machine_shell {

namespace {

class SessionAdapter final : public SessionPort {
 public:
  explicit SessionAdapter(std::shared_ptr<auth::SessionShared> s) : session_(std::move(s)) {}
  // A null session counts as not connected: the short-circuit returns false and the frame is
  // dropped.
  bool send(std::string frame) override { return session_ && session_->send(std::move(frame)); }

 private:
  std::shared_ptr<auth::SessionShared> session_;
};

// Every call dereferences the client without a null check, so it must be built with a non-null
// one.
class RestAdapter final : public RestPort {
 public:
  explicit RestAdapter(std::shared_ptr<auth::RestClient> c) : client_(std::move(c)) {}
  auth::RestId submit(auth::RestRequest request) override { return client_->submit(std::move(request)); }
  auth::RestId submit_with_finish(auth::RestRequest request, auth::FinishStep finish) override {
    return client_->submit_with_finish(std::move(request), std::move(finish));
  }
  std::vector<auth::RestReply> take_replies() override { return client_->take_replies(); }
  void set_notifier(std::function<void()> notifier) override { client_->set_notifier(std::move(notifier)); }

 private:
  std::shared_ptr<auth::RestClient> client_;
};

}  // namespace

// The step is borrowed and called once; what it throws passes on to the caller.
void run_in_span(std::string_view name, PumpJob& step, const Notify& notify) {
  auto span = perf::span(name);  // closed by its destructor if the step throws
  step(notify);
  span.end();
}

std::shared_ptr<SessionPort> session_port(std::shared_ptr<auth::SessionShared> session) {
  return std::make_shared<SessionAdapter>(std::move(session));
}

std::shared_ptr<RestPort> rest_port(std::shared_ptr<auth::RestClient> client) {
  return std::make_shared<RestAdapter>(std::move(client));
}

}  // namespace machine_shell
