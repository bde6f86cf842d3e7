#include "tavrin-wire/lane.hpp"

#include <fmt/format.h>

#include "base/log.hpp"
#include "perf/perf.hpp"

namespace tavrin_wire {

namespace {
constexpr std::string_view kPanicked = "the frame decoder panicked";
constexpr std::string_view kAbandoned = "decode abandoned";
}  // namespace

void DecodeLane::land_mailbox(WireShell& shell) {
  std::optional<std::vector<DecodeResult>> results = mailbox_.take();
  if (!results) return;
  for (DecodeResult& r : *results) shell.land_decoded(r.first, std::move(r.second));
}

void DecodeLane::set_worker(WireShell& shell, std::optional<ui_shell::WorkerPool> pool) {
  land_mailbox(shell);
  mailbox_ = DecodeMailbox();
  shell.abandon_in_flight(kAbandoned);
  pool_ = std::move(pool);
}

void DecodeLane::run(WireShell& shell) {
  if (pool_) {
    land_mailbox(shell);
    std::vector<QueuedFrame> frames = shell.take_frames();
    if (!frames.empty()) perf::count(kDecodeJobsCounter, frames.size());
    for (QueuedFrame& f : frames) {
      const std::uint64_t seq = f.seq;
      DecodeMailbox box = mailbox_;
      ui_shell::JobFn job = [box, seq, text = std::move(f.text), reading = std::move(f.reading),
                             decode = decode_document_](const ui_shell::Waker& wake) mutable {
        DecodedFrame decoded =
            perf::timed(kDecodeSpan, [&] { return decode_feed_frame(std::move(text), std::move(reading), decode); });
        ui_shell::deliver_item(box, DecodeResult{seq, std::move(decoded)}, wake);
      };
      ui_shell::JobFn on_panic = [box, seq](const ui_shell::Waker& wake) mutable {
        ui_shell::deliver_item(box, DecodeResult{seq, DecodedFrame{DecodedFrame::NotAFire{std::string(kPanicked)}}},
                               wake);
      };
      pool_->submit_lane(fmt::format("wire.decode#{}", seq), kDecodeLabel, std::move(job), std::move(on_panic));
    }
    return;
  }
  for (;;) {
    std::vector<QueuedFrame> frames = shell.take_frames();
    if (frames.empty()) return;
    if (!warned_inline_) {
      warned_inline_ = true;
      base::log::warn(kInlineLogTarget,
                      "[wire] no worker pool: a feed frame decoded INLINE on the frame thread (responsiveness R1's "
                      "declared exception -- `WireFeed::set_worker` is the door)");
    }
    for (QueuedFrame& f : frames) {
      DecodedFrame decoded = perf::timed(
          kDecodeSpan, [&] { return decode_feed_frame(std::move(f.text), std::move(f.reading), decode_document_); });
      shell.land_decoded(f.seq, std::move(decoded));
    }
  }
}

}  // namespace tavrin_wire
