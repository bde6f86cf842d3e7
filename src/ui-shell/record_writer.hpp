#pragma once
// Record writer.
//
// Writes the user's workspace record off the frame thread: one dedicated
// thread ("record-writer", below-normal priority) with a single pending
// slot. The document host hands it the newest record whenever the workspace
// is dirty; a record not yet written is simply replaced by the newer one, so
// at most one write runs and one waits, however often the workspace changes.
// The frame thread never writes the file; its only blocking call is
// `wait_idle`, used by the close flow. A failed or throwing write never stops
// the thread: it is reported, and `take_failed` tells the host to write
// again.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace ui_shell {

namespace detail {
struct RecordWriterState;

// The untyped writer: the pending slot holds a bound write of one record.
class RecordWriterCore {
 public:
  using BoundWrite = std::move_only_function<std::expected<void, std::string>()>;
  static RecordWriterCore spawn();
  void submit(BoundWrite write) const;
  void wait_idle() const;
  bool take_failed() const;

 private:
  explicit RecordWriterCore(std::shared_ptr<RecordWriterState> s) : s_(std::move(s)) {}
  std::shared_ptr<RecordWriterState> s_;
};
}  // namespace detail

template <class Record>
class RecordWriter {
 public:
  // Writes one record to its path (through a "json.tmp" sibling and a
  // rename); called only on the writer's thread.
  using WriteRecord = std::function<std::expected<void, std::string>(const std::string& path, const Record&)>;

  static RecordWriter spawn(WriteRecord write) {
    return RecordWriter(detail::RecordWriterCore::spawn(), std::move(write));
  }

  // Replaces a pending record (it will never be written); never waits for a
  // write.
  void submit(std::string path, Record record) const {
    core_.submit([write = write_, path = std::move(path), record = std::move(record)] { return write(path, record); });
  }
  // Returns once everything handed off so far is written (or failed).
  void wait_idle() const { core_.wait_idle(); }
  // Whether a write failed since the last call.
  bool take_failed() const { return core_.take_failed(); }

 private:
  RecordWriter(detail::RecordWriterCore core, WriteRecord write) : core_(std::move(core)), write_(std::move(write)) {}
  detail::RecordWriterCore core_;
  WriteRecord write_;
};

}  // namespace ui_shell
