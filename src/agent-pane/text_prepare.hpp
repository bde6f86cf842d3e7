#pragma once
// Text preparation of the agent monitor: the overview column (name,
// description, sections) and the selected memory value, shaped on a worker
// pool's lane instead of the frame thread.
//
// The frame thread builds a `TextPrepKey` each frame; when it differs from
// the last one sent it hands a `TextPrepRequest` (shared, immutable inputs)
// to the pane's `JobSink`. The job lays the texts out with the preparer's
// own font system (faces are never shared with the frame thread), keeps the
// costly layouts in the `TextPrepCache` and delivers one `PreparedTexts`
// through a one-slot mailbox. The frame thread adopts a result only when its
// key still matches; anything it gives up goes to the `RetireHandle`, so no
// large value is freed in a frame.
//
// Shared between the threads: the request counter (atomic), the font-system
// copy and the cache (each behind its lock; a job takes the font copy, then
// the cache), the mailbox (its lock held only to move a value) and the
// immutable inputs. Never: touch the pane from a job, or lay text out on
// the frame thread while a preparer is attached.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agent/memory.hpp"
#include "agent/sections.hpp"
#include "pane-metrics/agent_pane_metrics.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/label.hpp"
#include "ui-shell/mailbox.hpp"
#include "ui-shell/worker.hpp"

namespace agent_pane {

using agent::MemoryEntry;
using agent::OverviewSection;
using pane_metrics::AgentPaneMetrics;
using text_engine::FontSystem;

inline constexpr std::string_view kTextLabel = "wrapped";
inline constexpr std::string_view kPreparingText = "Preparing text\u2026";
inline constexpr std::string_view kFailedText = "Text preparation failed.";

// ---------------------------------------------------------------------------
// Text blocks

// A shaped, wrapped text with a window onto it. The buffer is laid out once
// at `wrap_width`; copies share it and differ only in their window (height
// limit and vertical scroll), so limiting a copy to a viewport shapes
// nothing. A buffer is changed only while one owner holds it.
//
// GCC 12 warns that the implicit move assignment may read an uninitialised
// block when a result (`PreparedTexts`, whose block is optional) is swapped
// in the mailbox: it does not follow that the optional's engaged flag
// guards every read of the block. The assignment reads only engaged blocks.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
struct TextBlock {
  std::shared_ptr<text_engine::Buffer> buffer;
  float wrap_width = 0;
  std::optional<float> height_limit;
  float scroll_y = 0;
  float scroll_x = 0;
  bool reshape = true;

  // Stores max(w, 0) and drops the height limit; marks a reshape only when
  // the width changed.
  void set_wrap_width(float w);
  // Lays the buffer out again when marked.
  void shape(FontSystem& fonts);
  // Laid-out lines (at least 1 for a block with text).
  std::size_t lines() const;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Sans-serif, wrapped by words (characters inside over-long words).
TextBlock wrapped_text_block(std::string_view text, float font_size, float line_height, float wrap_width,
                             FontSystem& fonts);
// Monospaced and coloured by the JSON highlighter's eight token kinds when
// the text opens with "[" or "{" after white space; otherwise as
// `wrapped_text_block` without highlighting.
TextBlock highlighted_text_block(std::string_view text, float font_size, float line_height, float wrap_width,
                                 const std::array<std::uint32_t, 8>& colours, FontSystem& fonts);

// ---------------------------------------------------------------------------
// Prepared documents and keys

struct OverviewSectionDoc {
  ui_core::Label title;
  std::optional<ui_core::Label> line;   // a single-line text
  std::optional<TextBlock> block;       // a wrapped text
  float height = 0;
};

// The overview column laid out; immutable once built and shared.
struct OverviewDoc {
  std::optional<ui_core::Label> name;
  std::optional<TextBlock> description;
  float description_height = 0;
  std::vector<OverviewSectionDoc> sections;
  std::vector<float> offsets;
  float total_height = 0;
};
using SharedOverview = std::shared_ptr<const OverviewDoc>;

// The overview column from its inputs at `width`, with `fonts`.
std::shared_ptr<OverviewDoc> build_overview_doc(const std::string& name, const std::string& description,
                                               const std::vector<OverviewSection>& sections, float width,
                                               const AgentPaneMetrics& m, FontSystem& fonts);

struct TextPrepKey {
  std::optional<std::size_t> memory_selection;
  std::uint64_t memory_revision = 0;
  std::uint64_t memory_look_generation = 0;
  std::uint64_t colour_hash = 0;
  float memory_width = 0;
  std::uint64_t overview_revision = 0;
  std::uint64_t look_generation = 0;
  float overview_width = 0;
  float memory_viewport = 0;
  float memory_scroll = 0;
  bool memory_wanted = false;

  // Floats by bit pattern.
  friend bool operator==(const TextPrepKey& a, const TextPrepKey& b);
  bool same_memory_part(const TextPrepKey& o) const;
  bool same_overview_part(const TextPrepKey& o) const;
};

// h = c0, then h × 31 + ci, wrapping.
std::uint64_t colour_hash(const std::array<std::uint32_t, 8>& colours);

// What a result holds for the memory value.
enum class MemoryText : std::uint8_t { NotRequested, None, Ready };

struct PreparedTexts {
  TextPrepKey key;
  MemoryText memory_state = MemoryText::NotRequested;
  std::optional<TextBlock> memory;  // Ready only
  float memory_height = 0;
  SharedOverview overview;
  bool failed = false;
};

struct TextPrepCache {
  struct Memory {
    TextPrepKey key;  // only its memory part is compared
    std::optional<TextBlock> block;
    float height = 0;
  };
  struct Overview {
    TextPrepKey key;  // only its overview part is compared
    SharedOverview doc;
  };
  std::mutex mu;
  std::optional<Memory> memory;
  std::optional<Overview> overview;
};

// The preparer's own font system, built from the frame thread's setup.
struct FontCopy {
  std::mutex mu;
  FontSystem fonts;
  explicit FontCopy(const text_engine::FontSetup& setup) : fonts(setup) {}
};

// The one-slot mailbox of results (ui-shell's), with a flag that lets the
// frame thread ask whether a result waits without taking it.
class TextMailbox {
 public:
  // Answers whether the slot was empty (then the caller wakes the loop).
  bool put(PreparedTexts value) {
    const bool was_empty = box_.put(std::move(value));
    waiting_->store(true, std::memory_order_release);
    return was_empty;
  }
  // Clears the flag first: a put racing with the take leaves it set, which
  // costs at most one extra paint, never a lost result.
  std::optional<PreparedTexts> take() {
    waiting_->store(false, std::memory_order_release);
    return box_.take();
  }
  bool waiting() const { return waiting_->load(std::memory_order_acquire); }
  std::uint64_t replaced() const { return box_.replaced(); }

 private:
  ui_shell::ResultMailbox<PreparedTexts> box_;
  std::shared_ptr<std::atomic<bool>> waiting_ = std::make_shared<std::atomic<bool>>(false);
};

// ---------------------------------------------------------------------------
// Pool links

// Anything handed over to be freed elsewhere.
struct Retired {
  virtual ~Retired() = default;
};
template <class T>
struct RetiredValue final : Retired {
  explicit RetiredValue(T v) : value(std::move(v)) {}
  T value;
};
template <class T>
std::unique_ptr<Retired> boxed(T value) {
  return std::make_unique<RetiredValue<T>>(std::move(value));
}

// Queues text jobs on one lane, label "wrapped"; a newer job supersedes a
// queued, not started one. Any thread.
class JobSink {
 public:
  virtual ~JobSink() = default;
  virtual void submit(ui_shell::JobFn job) = 0;
};

// Frees values on the pool's retire thread.
class RetireHandle {
 public:
  virtual ~RetireHandle() = default;
  virtual void retire(std::unique_ptr<Retired> value) = 0;
};

// The worker pool's forms of both links.
class PoolJobSink final : public JobSink {
 public:
  PoolJobSink(ui_shell::WorkerPool pool, std::string lane) : pool_(std::move(pool)), lane_(std::move(lane)) {}
  void submit(ui_shell::JobFn job) override;
  const std::string& lane() const { return lane_; }

 private:
  ui_shell::WorkerPool pool_;
  std::string lane_;
};
class PoolRetire final : public RetireHandle {
 public:
  explicit PoolRetire(ui_shell::WorkerPool pool) : pool_(std::move(pool)) {}
  void retire(std::unique_ptr<Retired> value) override;

 private:
  ui_shell::WorkerPool pool_;
};
// "run-text-{n}" from a process-wide counter that every call increments.
std::string next_text_lane();

// ---------------------------------------------------------------------------
// Jobs

struct TextPrepRequest {
  TextPrepKey key;
  std::uint64_t number = 0;
  std::shared_ptr<std::atomic<std::uint64_t>> counter;
  std::shared_ptr<FontCopy> fonts;
  std::shared_ptr<TextPrepCache> cache;
  std::shared_ptr<const std::string> name;
  std::shared_ptr<const std::string> description;
  std::shared_ptr<const std::vector<OverviewSection>> sections;
  std::shared_ptr<const std::vector<MemoryEntry>> memory;
  TextMailbox mailbox;
  std::array<std::uint32_t, 8> colours{};
  AgentPaneMetrics metrics;
};

// Counters a test or benchmark reads: jobs that ran to a result, jobs that
// found themselves overtaken, results delivered, results dropped unsent.
struct TextJobStats {
  std::atomic<std::uint64_t> started{0}, stale{0}, delivered{0}, dropped{0};
};
TextJobStats& text_job_stats();

// The job body (a pool thread). `layout_fault` stands in for a fault inside
// the layout in tests; it runs between taking the locks and building.
void run_text_job(TextPrepRequest request, const ui_shell::Waker& wake,
                  const std::function<void()>& layout_fault = {});

// The preparer link a pane holds once attached.
struct Preparer {
  std::shared_ptr<JobSink> sink;
  std::shared_ptr<RetireHandle> retire;
  TextMailbox mailbox;
  std::shared_ptr<TextPrepCache> cache = std::make_shared<TextPrepCache>();
  std::shared_ptr<std::atomic<std::uint64_t>> counter = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<FontCopy> fonts;
  std::optional<TextPrepKey> last_key;
  std::optional<PreparedTexts> adopted;
  std::optional<TextPrepKey> failed_key;
  std::uint64_t requests = 0;  // submitted
  std::uint64_t stale_results = 0;  // taken with a key that no longer matched
};

}  // namespace agent_pane
