#pragma once
// The hub slot's shared cells and small helpers: `Cell`, the reference-
// counted cell with one holder at a time that the hub shell, the people
// directory and the text settings live in; the shared directory with its
// revision and `hubcore::publish_directory`; the text settings; and
// `time::now_unix_ms`.
//
// Frame thread only. A cell is never held across a return to the event
// loop: every holder takes it for one step and lets it go. A second holder
// while the first still holds it is a programming error (a panic), never a
// silent second borrow.
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "base/panic.hpp"
#include "identity-core/directory.hpp"

namespace hub_slot {

template <class T>
class Cell {
 public:
  template <class... Args>
  explicit Cell(std::string_view name, Args&&... args) : name_(name), value_(std::forward<Args>(args)...) {}
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;

  // The one holder of the cell until it goes out of scope.
  class Hold {
   public:
    explicit Hold(Cell& cell) : cell_(&cell) {}
    Hold(Hold&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    Hold& operator=(Hold&&) = delete;
    ~Hold() {
      if (cell_ != nullptr) cell_->held_ = false;
    }
    T& operator*() const { return cell_->value_; }
    T* operator->() const { return &cell_->value_; }

   private:
    Cell* cell_;
  };

  Hold hold() {
    TAVRIN_ASSERT(!held_, "{} is a shared cell with one holder at a time: a second holder is a programming error",
                  name_);
    held_ = true;
    return Hold(*this);
  }
  bool held() const { return held_; }

 private:
  std::string_view name_;
  T value_;
  bool held_ = false;
};

// The people directory every hosting reads, and the count of its changes.
struct SharedDirectory {
  identity_core::Directory directory;
  std::uint64_t revision = 0;
};
using DirectoryCell = Cell<SharedDirectory>;

// The application's text settings as the hub reads them: the text-size
// preset (0 small, 1 medium, 2 large) and a version that counts changes.
struct TextSettings {
  std::size_t preset = 1;
  std::uint64_t version = 0;
};
using TextSettingsCell = Cell<TextSettings>;

inline std::shared_ptr<DirectoryCell> make_directory_cell(identity_core::Directory directory = {}) {
  return std::make_shared<DirectoryCell>("the people directory", SharedDirectory{std::move(directory), 0});
}
inline std::shared_ptr<TextSettingsCell> make_text_settings(std::size_t preset = 1) {
  return std::make_shared<TextSettingsCell>("the text settings", TextSettings{preset, 0});
}

namespace hubcore {
// Replaces the shared directory with a copy of the snapshot's listing (not
// the avatar feed's tiles and bookkeeping) and counts one change; every
// hosting's next poll sees the new revision.
void publish_directory(DirectoryCell& cell, const identity_core::Directory& snapshot);
}  // namespace hubcore

namespace time {
// Wall-clock milliseconds since 1970-01-01; 0 when the clock is before 1970.
std::uint64_t now_unix_ms();
// The same rule for a clock reading given as seconds and nanoseconds since
// 1970 (negative before it).
std::uint64_t unix_ms_of(std::int64_t seconds, std::int64_t nanoseconds);
}  // namespace time

}  // namespace hub_slot
