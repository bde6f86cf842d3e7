// Reconcile: the open documents, the user's personal view states and the
// record's open and satellite lists kept in step with what is on screen;
// then the record handed to the writer thread when it changed.
//
// Sections:
//   1. The pass over every window
//   2. One window's dashboards
//   3. Cached personal halves
//   4. The record handoff and the look texts
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/debug.hpp"
#include "document-host/log.hpp"
#include "document-host/persist_host.hpp"
#include "perf/perf.hpp"

namespace document_host {

namespace {

constexpr auto kReconcileEvery = std::chrono::milliseconds(250);
constexpr auto kHandoffEvery = std::chrono::milliseconds(1000);

bool same_pin(const dp::VersionRef& a, const dp::VersionRef& b) { return a.pinned == b.pinned; }

bool same_open(const std::vector<dp::OpenRef>& a, const std::vector<dp::OpenRef>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || !same_pin(a[i].pin, b[i].pin)) return false;
  }
  return true;
}

// Floats compared as floats: a NaN coordinate always counts as a change.
bool same_satellites(const std::vector<dp::SatelliteRef>& a, const std::vector<dp::SatelliteRef>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& x = a[i];
    const auto& y = b[i];
    if (!(x.x == y.x && x.y == y.y && x.w == y.w && x.h == y.h)) return false;
    if (x.id != y.id || !same_pin(x.pin, y.pin)) return false;
  }
  return true;
}

}  // namespace

// ---- 1. The pass over every window ----------------------------------------------------

void PersistHost::reconcile(const MainWindow& main, const std::vector<SatelliteWindow>& satellites, bool forced) {
  if (!persist_enabled_) {
    // Nobody's record to write yet: only a grid the user switched is noted.
    if (!early_look_.first_grid) early_look_.first_grid = main.grid;
    early_look_.grid = main.grid != *early_look_.first_grid ? std::optional<bool>(main.grid) : std::nullopt;
    return;
  }
  // The grid is the look's, recorded as it changes (as the theme and the
  // size are): a pass held back by the throttle would leave it to the next
  // drain, which an idle program may not run before the user's next input.
  if (main.grid != record_.grid) {
    record_.grid = main.grid;
    record_look_change();
  }
  const auto now = steady_now();
  if (!forced && now - last_reconcile_ < kReconcileEvery) return;
  last_reconcile_ = now;

  std::vector<std::uint64_t>& on_screen = on_screen_;
  on_screen.clear();
  for (const ScreenEntry& e : main.dashboards) on_screen.push_back(e.key);
  for (const SatelliteWindow& w : satellites) {
    for (const ScreenEntry& e : w.dashboards) on_screen.push_back(e.key);
  }
  const std::size_t count = on_screen.size();
  std::sort(on_screen.begin(), on_screen.end());
  const auto shown = [&](std::uint64_t key) { return std::binary_search(on_screen.begin(), on_screen.end(), key); };

  // Closed "Unavailable" tiles: their references leave the workspace.
  for (auto it = placeholders_.begin(); it != placeholders_.end();) {
    if (shown(it->first)) {
      ++it;
      continue;
    }
    eprint(fmt::format("[persist] the placeholder for {} was closed -- the reference leaves the workspace",
                       base::log_safe(it->second)));
    const std::string id = it->second;
    std::erase_if(restore_list_, [&](const RestoreEntry& r) { return r.id == id; });
    forget_retrying_open(id);
    it = placeholders_.erase(it);
    record_dirty_ = true;
  }

  std::set<std::uint64_t> walked;
  bool changed = reconcile_window(main.dashboards, forced, walked);
  for (const SatelliteWindow& w : satellites) changed = reconcile_window(w.dashboards, forced, walked) || changed;
  perf::sample("reconcile.walked", walked.size());
  perf::sample("reconcile.skipped", count > walked.size() ? count - walked.size() : 0);

  auto tail = perf::span("reconcile.tail");
  const auto gone = [&](std::uint64_t key) { return !shown(key); };
  const std::size_t dropped = std::erase_if(docs_, [&](const auto& kv) { return gone(kv.first); }) +
                              std::erase_if(scratch_, [&](const auto& kv) { return gone(kv.first); });
  std::erase_if(revisions_, [&](const auto& kv) { return gone(kv.first); });
  std::erase_if(warned_no_revision_, gone);
  const auto stale = [&](const ComponentCache::Key& k) {
    if (gone(k.first)) return true;
    return walked.contains(k.first) && !cache_.seen.contains(k);
  };
  std::erase_if(cache_.parsed, [&](const auto& kv) { return stale(kv.first); });
  std::erase_if(cache_.personal, [&](const auto& kv) { return stale(kv.first); });
  cache_.seen.clear();
  if (changed || dropped > 0) generation_ += 1;

  satellite_of_.clear();
  for (const SatelliteWindow& w : satellites) {
    for (const ScreenEntry& e : w.dashboards) satellite_of_.insert_or_assign(e.key, Rect4{w.x, w.y, w.w, w.h});
  }

  const auto stored_id = [&](std::uint64_t key) -> const std::optional<std::string>* {
    auto it = docs_.find(key);
    return it == docs_.end() || !it->second.doc_id ? nullptr : &it->second.doc_id;
  };
  // The lists are written over the kept ones in place (an id assigned over
  // the one before keeps its storage), and go into the record only when
  // they differ from its own.
  std::vector<dp::OpenRef>& open = open_scratch_;
  std::size_t opens = 0;
  const auto put_open = [&](const std::string& id, const dp::VersionRef& pin) {
    if (opens == open.size()) open.emplace_back();
    dp::OpenRef& o = open[opens++];
    o.id.assign(id);
    o.pin = pin;
  };
  for (const ScreenEntry& e : main.dashboards) {
    const auto* id = stored_id(e.key);
    if (id == nullptr) continue;
    auto old = std::find_if(record_.open.begin(), record_.open.end(), [&](const dp::OpenRef& r) { return r.id == **id; });
    put_open(**id, old != record_.open.end() ? old->pin : dp::VersionRef::latest());
  }
  std::vector<dp::SatelliteRef>& sats = satellites_scratch_;
  std::size_t placed = 0;
  const auto put_satellite = [&](const std::string& id, const dp::VersionRef& pin, float x, float y, float w, float h) {
    if (placed == sats.size()) sats.emplace_back();
    dp::SatelliteRef& r = sats[placed++];
    r.id.assign(id);
    r.pin = pin;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
  };
  for (const SatelliteWindow& w : satellites) {
    for (const ScreenEntry& e : w.dashboards) {
      const auto* id = stored_id(e.key);
      if (id == nullptr) continue;
      auto old = std::find_if(record_.satellites.begin(), record_.satellites.end(),
                              [&](const dp::SatelliteRef& r) { return r.id == **id; });
      put_satellite(**id, old != record_.satellites.end() ? old->pin : dp::VersionRef::latest(), w.x, w.y, w.w, w.h);
    }
  }
  // Opens the restore still waits for stay in the record.
  for (const RestoreEntry& r : restore_list_) {
    if (r.place == Place::Main) {
      if (std::none_of(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(opens),
                       [&](const dp::OpenRef& o) { return o.id == r.id; })) {
        put_open(r.id, r.pin);
      }
    } else if (std::none_of(sats.begin(), sats.begin() + static_cast<std::ptrdiff_t>(placed),
                            [&](const dp::SatelliteRef& s) { return s.id == r.id; })) {
      put_satellite(r.id, r.pin, r.rect.x, r.rect.y, r.rect.w, r.rect.h);
    }
  }
  open.resize(opens);
  sats.resize(placed);

  // The selected dashboard's id, where it stands (no copy unless it changes).
  const std::string* selected = nullptr;
  if (main.selected && *main.selected < main.dashboards.size()) {
    if (const auto* id = stored_id(main.dashboards[*main.selected].key)) selected = &**id;
  }
  // While the restore's front dashboard is not yet on screen, the record's
  // selection stands.
  bool keep_selected = false;
  if (front_) {
    if (selected) {
      front_.reset();
    } else {
      keep_selected = true;
    }
  }
  const bool selected_moved =
      !keep_selected && (selected ? !record_.selected || *record_.selected != *selected : record_.selected.has_value());

  if (!same_open(open, record_.open) || !same_satellites(sats, record_.satellites) || selected_moved) {
    record_.open.swap(open);
    record_.satellites.swap(sats);
    if (selected_moved) {
      if (selected) {
        record_.selected = *selected;
      } else {
        record_.selected.reset();
      }
    }
    record_dirty_ = true;
  }
  tail.end();
  auto write = perf::span("reconcile.record_write");
  handoff_record(false);
}

// ---- 2. One window's dashboards --------------------------------------------------------

bool PersistHost::reconcile_window(const std::vector<ScreenEntry>& dashboards, bool forced,
                                   std::set<std::uint64_t>& walked) {
  bool changed = false;
  for (const ScreenEntry& e : dashboards) {
    if (placeholders_.contains(e.key) || e.content == nullptr) continue;
    ScreenDashboard& content = *e.content;
    if (content.busy()) {
      if (!forced) continue;
      content.settle();
    }
    const std::optional<std::uint64_t> revision = content.revision();
    if (!revision) {
      if (warned_no_revision_.insert(e.key).second) {
        eprint(fmt::format("[persist] '{}' holds a content that cannot say whether it moved (revision None) -- "
                           "reconciled every pass; give it `TabContent::revision`",
                           base::log_safe(e.title)));
      }
    } else if (!forced) {
      auto seen = revisions_.find(e.key);
      if (seen != revisions_.end() && seen->second == *revision) continue;
    }
    walked.insert(e.key);

    if (forced) {
      for (std::uint64_t id : content.pane_ids()) {
        if (ScreenPane* pane = content.pane(id)) pane->visit_data_tabs([](DataTab& t) { t.rebuild_personal_if_moved(); });
      }
    }
    std::optional<dp::LiveNode> description;
    if (auto tree = content.layout_tree()) {
      auto span = perf::span("reconcile.live_view");
      description = live_view::describe_tree(content, *tree, e.key, &cache_);
    }

    if (auto it = docs_.find(e.key); it != docs_.end()) {
      DocEntry& doc = it->second;
      dp::DashboardViewState scratch_view;
      dp::DashboardViewState& view = doc.doc_id ? record_.overlays[*doc.doc_id] : scratch_view;
      if (description) attach_cached_halves(e.key, *description, view);
      auto span = perf::span("reconcile.reconcile");
      const dp::reconcile::Flags flags = dp::reconcile::reconcile(description ? &*description : nullptr, doc.current, view);
      changed = changed || flags.definition;
      if (flags.personal && doc.doc_id) record_dirty_ = true;
    } else {
      dp::ScratchEntry& scratch = scratch_[e.key];
      if (description) attach_cached_halves(e.key, *description, scratch.view);
      const dp::reconcile::Flags flags =
          dp::reconcile::reconcile(description ? &*description : nullptr, scratch.doc, scratch.view);
      changed = changed || flags.definition;
    }

    if (auto after = content.revision()) {
      revisions_.insert_or_assign(e.key, *after);
    } else {
      revisions_.erase(e.key);
    }
  }
  return changed;
}

// ---- 3. Cached personal halves -----------------------------------------------------------

void PersistHost::attach_cached_halves(std::uint64_t key, dp::LiveNode& description,
                                       const dp::DashboardViewState& view) {
  // Depth first, a split's first child before its second; iterative, so a
  // deep layout cannot exhaust the stack.
  std::vector<dp::LiveNode*> stack{&description};
  while (!stack.empty()) {
    dp::LiveNode* n = stack.back();
    stack.pop_back();
    if (auto* s = std::get_if<dp::LiveNode::Split>(&n->content)) {
      if (s->b) stack.push_back(s->b.get());
      if (s->a) stack.push_back(s->a.get());
      continue;
    }
    for (dp::LiveTab& tab : std::get<dp::LiveNode::Panel>(n->content).tabs) {
      if (!tab.instance_id || tab.personal) continue;
      if (view.component.contains(*tab.instance_id)) continue;
      auto cached = cache_.personal.find(ComponentCache::Key{key, *tab.instance_id});
      if (cached != cache_.personal.end()) tab.personal = cached->second;
    }
  }
}

// ---- 4. The record handoff and the look texts -----------------------------------------------

void PersistHost::handoff_record(bool wait) {
  auto span = perf::span("record.handoff");
  if (writer_.take_failed()) record_dirty_ = true;
  if (!record_dirty_) {
    if (wait) writer_.wait_idle();
    return;
  }
  if (!wait && steady_now() - last_handoff_ < kHandoffEvery) return;
  submit_record();
  if (wait) writer_.wait_idle();
}

void PersistHost::submit_record() {
  if (record_unreadable_) {
    // The file that could not be read is the user's: keep it under another
    // name before this record replaces it.
    record_unreadable_ = false;
    writer_.wait_idle();
    if (dp::workspace::set_aside_unreadable(record_path_)) {
      std::filesystem::path aside = record_path_;
      aside.replace_extension(".unreadable.json");
      eprint(fmt::format("[persist] the unreadable user record was kept as {}", base::log_safe(aside.string())));
    }
  }
  writer_.submit(record_path_.string(), record_);
  record_dirty_ = false;
  last_handoff_ = steady_now();
}

void PersistHost::record_look_change() {
  record_dirty_ = true;
  // Before anyone's record is loaded there is nothing to write it into: the
  // early look is laid over the record the sign-in loads.
  if (persist_enabled_) submit_record();
}

namespace {

// `value`, while it differs from what was shown; none once it is back.
std::optional<std::string> changed_from(const std::optional<std::string>& shown, const std::string& value) {
  return shown == value ? std::nullopt : std::optional<std::string>(value);
}

}  // namespace

void PersistHost::set_shown_look(std::string theme, std::string size, std::string font, std::string motion) {
  early_look_.shown = {std::move(theme), std::move(size), std::move(font), std::move(motion)};
}

void PersistHost::set_look(std::string size, std::string font, std::string motion) {
  if (!persist_enabled_) {
    LookTexts& chosen = early_look_.chosen;
    chosen.size = changed_from(early_look_.shown.size, size);
    chosen.font = changed_from(early_look_.shown.font, font);
    chosen.motion = changed_from(early_look_.shown.motion, motion);
  }
  if (record_.size == size && record_.font == font && record_.motion == motion) return;
  record_.size = std::move(size);
  record_.font = std::move(font);
  record_.motion = std::move(motion);
  record_look_change();
}

void PersistHost::set_theme(std::string theme) {
  if (!persist_enabled_) early_look_.chosen.theme = changed_from(early_look_.shown.theme, theme);
  if (record_.theme == theme) return;
  record_.theme = std::move(theme);
  record_look_change();
}

void PersistHost::keep_early_look() {
  EarlyLook early = std::exchange(early_look_, {});
  const auto lay = [this](std::optional<std::string>& field, std::optional<std::string>& chosen) {
    if (!chosen || field == chosen) return;
    field = std::move(chosen);
    record_dirty_ = true;
  };
  lay(record_.theme, early.chosen.theme);
  lay(record_.size, early.chosen.size);
  lay(record_.font, early.chosen.font);
  lay(record_.motion, early.chosen.motion);
  if (early.grid && record_.grid != *early.grid) {
    record_.grid = *early.grid;
    record_dirty_ = true;
  }
}

}  // namespace document_host
