// libFuzzer target: the session event router (`ui_shell::router::route`),
// which hands each lane of the application the positions of the session's
// frames it wants.
//
// The input is cut into pieces at each 0x1e byte. The first piece declares
// the lanes, one line each: the line's first byte picks the lane (% 8) and
// what the rest of the line is (/ 8 % 3: a channel, a channel prefix or an
// event type). Every later piece is one server frame: its text, decoded as
// the session decodes it (`auth::session::decode_server_message`); a piece
// that does not decode goes in under a type name picked by its first byte.
//
// The batch is routed twice: as the session hands it on (a frame it read
// carries that reading and no text) and from the texts alone; both must
// route alike. And the routing keeps its promises: positions ascend within
// a lane and name frames of the batch, a heartbeat goes nowhere, any other
// frame that is not a notification goes to every lane, a notification goes
// to the lanes that want it, to all (when it names no channel) or is
// reported as undeclared, and the report of undeclared ones is one line.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/frames.hpp"
#include "ui-shell/router.hpp"

namespace {

namespace router = ui_shell::router;

constexpr std::array<std::string_view, 8> kLaneNames = {"dashboard", "hub", "agent", "asset",
                                                       "team", "data", "wire", "rpc"};
constexpr std::array<std::string_view, 5> kTypes = {router::kNotification, router::kHeartbeat, "SendReply",
                                                    "AuthIdRegistrationResponse", ""};

std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(at, start);
    out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

ui_shell::Router lanes_of(std::string_view spec) {
  ui_shell::Router r;
  for (std::string_view name : kLaneNames) {
    ui_shell::RouterLane lane;
    lane.name = name;
    r.lanes.push_back(std::move(lane));
  }
  for (std::string_view line : split(spec, '\n')) {
    if (line.empty()) continue;
    const auto op = static_cast<unsigned char>(line[0]);
    const std::size_t lane = op % 8;
    const std::string_view rest = line.substr(1);
    switch (op / 8 % 3) {
      case 0: r.lanes[lane].channels.emplace(rest); break;
      case 1: router::add_prefix(r, lane, rest); break;
      default: router::add_event_type(r, lane, rest); break;
    }
  }
  return r;
}

bool ascending_in_batch(const std::vector<std::size_t>& positions, std::size_t n) {
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (positions[i] >= n || (i > 0 && positions[i] <= positions[i - 1])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto pieces = split(text, '\x1e');
  const ui_shell::Router r = lanes_of(pieces[0]);

  std::vector<ui_shell::SessionEvent> as_handed, as_text;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view frame = pieces[i];
    if (auto message = auth::session::decode_server_message(frame)) {
      as_handed.push_back({message->type_id, message->document ? std::string() : message->text, message->document});
      as_text.push_back({message->type_id, message->text, nullptr});
      continue;
    }
    std::optional<std::string> kind;
    if (!frame.empty()) {
      const auto pick = static_cast<unsigned char>(frame[0]) % (kTypes.size() + 1);
      if (pick < kTypes.size()) kind = std::string(kTypes[pick]);
    }
    const std::string payload(frame.empty() ? frame : frame.substr(1));
    as_handed.push_back({kind, payload, nullptr});
    as_text.push_back({kind, payload, nullptr});
  }

  const ui_shell::RouteResult routed = router::route(r, as_handed);
  const ui_shell::RouteResult again = router::route(r, as_text);
  if (routed.lanes != again.lanes || routed.undeclared.size() != again.undeclared.size()) std::abort();
  for (std::size_t i = 0; i < routed.undeclared.size(); ++i) {
    if (routed.undeclared[i].channel != again.undeclared[i].channel ||
        routed.undeclared[i].kind != again.undeclared[i].kind)
      std::abort();
  }

  const std::size_t n = as_text.size();
  if (routed.lanes.size() != r.lanes.size()) std::abort();
  std::vector<std::size_t> seen(n, 0);
  for (const auto& lane : routed.lanes) {
    if (!ascending_in_batch(lane, n)) std::abort();
    for (std::size_t p : lane) seen[p] += 1;
  }
  std::size_t undeclared = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& kind = as_text[i].kind;
    if (kind && *kind == router::kHeartbeat) {
      if (seen[i] != 0) std::abort();
    } else if (!kind || *kind != router::kNotification) {
      if (seen[i] != r.lanes.size()) std::abort();
    } else if (seen[i] == 0) {
      undeclared += 1;
    }
  }
  // Every notification no lane took is reported, each once; none other is.
  if (undeclared != routed.undeclared.size()) std::abort();
  for (const auto& u : routed.undeclared) {
    if (u.kind != router::kNotification || u.channel.empty()) std::abort();
  }
  const auto line = router::describe_undeclared(routed);
  if (line.has_value() != !routed.undeclared.empty()) std::abort();
  if (line && line->find_first_of("\r\n") != std::string::npos) std::abort();
  return 0;
}
