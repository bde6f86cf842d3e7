/*
 * Lets a test drive the slot and then inspect what came out: the sink handed to the slot records
 * its lines, and the readers narrow the mixed queues to one alternative. The constants pin the
 * ids, clock and texts that several tests compare against.
 */
#pragma once
// Shared helpers of the asset slot tests: a line sink that keeps what the
// slot wrote, and readers that pick one kind of update or ask out of a
// taken queue.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "asset-slot/slot.hpp"

namespace asset_slot::testing {

struct Lines {
  std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
  LineSink sink() const {
    // The sink holds its own reference to the vector, so lines can still be written if the slot
    // outlives this object. Each line is copied, since a string_view may not outlast the call.
    return [seen = seen](std::string_view line) { seen->emplace_back(line); };
  }
  bool has(std::string_view text) const {
    for (const std::string& l : *seen) {
      if (l == text) return true;
    }
    return false;
  }
  std::size_t count_containing(std::string_view part) const {
    std::size_t n = 0;
    for (const std::string& l : *seen) n += l.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
};

template <class T>
std::vector<T> only(const std::vector<DefineUpdate>& updates) {
  std::vector<T> out;
  for (const DefineUpdate& u : updates) {
    // Other alternatives are skipped and queue order is kept, so a test that must rule out extra
    // updates has to check the whole queue as well.
    if (const T* t = std::get_if<T>(&u.v)) out.push_back(*t);
  }
  return out;
}

template <class T>
std::vector<T> only(const std::vector<EditorAsk>& asks) {
  std::vector<T> out;
  for (const EditorAsk& a : asks) {
    if (const T* t = std::get_if<T>(&a.v)) out.push_back(*t);
  }
  return out;
}

inline std::vector<std::string> label_texts(const std::vector<VersionLabel>& labels) {
  std::vector<std::string> out;
  for (const VersionLabel& l : labels) out.push_back(l.label);
  return out;
}

inline constexpr std::string_view kOrchestrator = "system/role/orchestrator";
inline constexpr std::uint64_t kNow = 1'790'000'000'000;  // some time in 2026
inline const std::vector<std::string> kOrchestratorLabels = {"v3 \xC2\xB7 12 Aug 26", "v2 \xC2\xB7 5 Aug 26",
                                                             "v1 \xC2\xB7 28 Jul 26"};
inline constexpr std::string_view kConflictText =
    "Someone committed v3 while you edited \xE2\x80\x94 Commit again to save over it.";

}  // namespace asset_slot::testing
