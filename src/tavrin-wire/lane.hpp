#pragma once
// The decode lane: how the wire slot moves feed-frame decoding off the frame
// thread while the machine keeps order and load.
//
// Each pump, `DecodeLane::run` lands the results waiting in the mailbox,
// takes at most two frames from the shell and submits one pool job per
// frame (lane "wire.decode#{seq}", label "feed"); a job decodes its frame
// inside a "wire.decode" span and appends (seq, result) to the mailbox,
// waking the frame loop only when the mailbox was empty. Without a pool the
// lane decodes inline on the frame thread, draining the queue within the
// pump, and says so once.
//
// Threads: `run` and `set_worker` on the frame thread; jobs touch only their
// own frame and the mailbox's mutex.
//
// Never: lose a result for good. A panicking decode lands `NotAFire`; when
// the mailbox is replaced, the numbers still out land `NotAFire("decode
// abandoned")`, and the machine's watchdog lands a number stuck for 30 s.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tavrin-wire/shell.hpp"
#include "ui-shell/mailbox.hpp"
#include "ui-shell/worker.hpp"

namespace tavrin_wire {

inline constexpr std::string_view kDecodeSpan = "wire.decode";
inline constexpr std::string_view kDecodeJobsCounter = "wire.decode.jobs";
inline constexpr std::string_view kDecodeLabel = "feed";
// The inline warning is the wire slot's own line (the lane runs inside its
// pump), so it goes out under the slot's log target.
inline constexpr std::string_view kInlineLogTarget = "tavrin_client::wire_slot";

using DecodeResult = std::pair<std::uint64_t, DecodedFrame>;
using DecodeMailbox = ui_shell::ResultMailbox<std::vector<DecodeResult>>;

class DecodeLane {
 public:
  explicit DecodeLane(DocumentDecoder decode_document = decode_data_document)
      : decode_document_(std::move(decode_document)) {}

  // Gives the lane a pool. The mailbox is replaced: results already in the
  // old one land first, and every number still out lands as not a fire,
  // since its result would go to a mailbox nobody reads.
  void set_worker(WireShell& shell, std::optional<ui_shell::WorkerPool> pool);

  // One pump's lane work.
  void run(WireShell& shell);

  const DecodeMailbox& mailbox() const { return mailbox_; }
  bool warned_inline() const { return warned_inline_; }

 private:
  void land_mailbox(WireShell& shell);

  DocumentDecoder decode_document_;
  std::optional<ui_shell::WorkerPool> pool_;
  DecodeMailbox mailbox_;
  bool warned_inline_ = false;
};

}  // namespace tavrin_wire
