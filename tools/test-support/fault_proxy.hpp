#pragma once
// A loopback HTTP proxy for tests that must see a service answer badly: it
// stands between the client's REST transport and the fake back-end, passes
// every request on, and spoils the answers its rules pick -- held past the
// client's time-out, dropped (the connection closed with no answer), cut
// (half the body, with a Content-Length that says so) or retyped (the JSON
// kept, its types changed: numbers and booleans become strings, a list
// becomes an object), so a test can check that a service's data arrives once
// the service answers well again.
//
// A WebSocket upgrade is passed on to the back-end as it came (without its
// extension offer, so that every message the service sends stands alone:
// a compressed message sent again would break the compression context) and
// the connection becomes a tunnel: the client's bytes go on unchanged, the
// service's frames are read one by one, and a data message (text or
// binary, with its fragments) that a `Doubled` rule picks is sent twice,
// the copy right after it; control frames (ping, pong, close) pass once.
//
// Threads: one acceptor and one thread per client connection (a tunnel
// has a second, for the client's bytes); every public
// operation may be called from any thread. Loopback only. `stop` (or the
// destructor) closes every socket, ends a held answer and joins every
// thread. Plain HTTP/1.1 with Content-Length or chunked bodies, as the fake
// back-end writes them; each answer is read whole from a fresh upstream
// connection before it is passed on, and closes the client's connection
// (so a request is never sent twice by a client that reused one).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// `Doubled` picks the WebSocket messages the service sends (counted per
// rule over every tunnel whose upgrade path the rule's prefix matches);
// the others pick REST answers.
// `EntriesRetyped` retypes as `Retyped` does but keeps a top-level list a
// list: the answer parses as the list it was while none of its entries
// reads.
enum class Fault : std::uint8_t { Held, Dropped, Cut, Retyped, Doubled, EntriesRetyped };
// "held", "dropped", "cut", "retyped", "doubled", "entries retyped"
std::string_view fault_name(Fault f);

struct FaultRule {
  Fault fault = Fault::Dropped;
  // The first `first` answers this rule sees are spoilt...
  std::size_t first = 0;
  // ...or, when set, every `every`-th (the 2nd, 4th, ... for 2).
  std::size_t every = 0;
  // Only answers to requests whose target starts with this ("" for all):
  // a path's beginning, or a whole path and the beginning of its query
  // ("/api/asset?filter=DASHBOARD" for one kind of listing). A message
  // rule's is matched against the upgrade's path.
  std::string path_prefix;
  // How long a held answer is kept from the client before its connection
  // closes (longer than the client's time-out).
  std::chrono::milliseconds hold{2000};
  // The first `skip` answers this rule sees pass as they came; `first` and
  // `every` count from the one after them (a fetch whose first answer must
  // land, and whose next ones fail).
  std::size_t skip = 0;
  // Only that path itself (its query aside), none below it: "/api/auth/user"
  // picks the user directory, not a user's record or photo.
  bool whole_path = false;
};

// The body with every number and boolean as a string and a top-level list
// as an object ({"items": the list}); text that is not JSON is returned as
// it was.
std::string retyped(std::string_view json);
// The same with a top-level list kept as the list of its retyped entries.
std::string entries_retyped(std::string_view json);
// The first half of the body (rounded down).
std::string cut(std::string_view body);

class FaultProxy {
 public:
  // Forwards to `upstream`, "http://127.0.0.1:{port}". Listens on a free
  // loopback port.
  explicit FaultProxy(std::string upstream);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  std::string url() const;  // http://127.0.0.1:{port}
  // Rules apply in the order added; an answer takes the first that picks it.
  // A rule added after `heal` is healed as it strikes, as the others.
  void add_rule(FaultRule rule);
  // Every rule goes now, struck or not.
  void clear_rules();
  // The service answers well once each rule has struck: a rule that has
  // spoilt an answer (or doubled a message) goes now, one that has not yet
  // stays until it has spoilt one, then goes -- a request a rule is meant
  // for may come only after the test has seen what it waited for.
  void heal();
  // No rule left.
  bool healed() const;
  // The rules that have not struck yet, as "{fault} {path prefix}".
  std::vector<std::string> unstruck() const;
  // Answers passed on (spoilt or not) and answers spoilt, per fault (for
  // `Doubled`: the messages sent twice).
  std::size_t answers() const;
  std::size_t spoilt(Fault f) const;
  // The service's WebSocket data messages passed on (each counted once,
  // doubled or not).
  std::size_t messages() const;
  void stop();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace test_support
