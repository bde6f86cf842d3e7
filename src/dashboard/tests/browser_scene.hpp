/*
 * Runs a seeded mock store through one listing and a load of each document, then turns the
 * outcomes into browser rows. Each loaded document's layout tree is reduced to an outline of
 * splits and tab counts, which becomes the row's preview. Times are made up from the row's
 * position, so pictures stay repeatable.
 */
#pragma once
// The seeded corpus as the document host hands it to the browser.
#include <fmt/format.h>

#include "dashboard-persist/mock.hpp"
#include "dashboard/browser.hpp"

namespace dashboard::testing {

inline std::shared_ptr<const PreviewNode> outline_of(const dashboard_persist::Node& n) {
  if (const auto* s = n.if_split()) {
    return std::make_shared<PreviewNode>(PreviewNode{PreviewNode::Split{
        std::uint8_t(s->axis == dashboard_persist::Axis::H ? 1 : 0), s->fraction, outline_of(*s->a), outline_of(*s->b)}});
  }
  return std::make_shared<PreviewNode>(PreviewNode{PreviewNode::Panel{std::uint32_t(n.if_panel()->tabs.size())}});
}

inline std::vector<BrowserRow> seeded_rows() {
  dashboard_persist::MockStore store = dashboard_persist::mock::seed_corpus();
  // Asked before the loads because the listing's outcome is read below as the outbox's first
  // entry.
  store.listing();
  for (const auto& d : store.to_store().docs) store.load(d.id, false, 0);
  store.pump(10);
  std::vector<BrowserRow> rows;
  std::map<std::string, std::shared_ptr<const PreviewNode>> outlines;
  const auto out = store.take_outbox();
  for (const auto& o : out) {
    if (const auto* l = std::get_if<dashboard_persist::DashboardOutcome::Loaded>(&o.v); l && l->result) {
      outlines[l->result->meta.id] = outline_of(*l->result->doc.root);
    }
  }
  const auto& listed = *std::get<dashboard_persist::DashboardOutcome::Listed>(out.at(0).v).result;
  int minute = 0;
  for (const auto& m : listed) {
    BrowserRow r;
    r.avatar_key = std::hash<std::string>{}(m.owner);
    r.id = m.id;
    r.name = m.name;
    r.owner_label = m.owner_name;
    r.description = m.description;
    // Read before the next line advances minute, so number and text agree: the third row gets
    // +120000 ms and "14:09" (UTC).
    r.modified_ms = 1709647620000ull + std::uint64_t(minute) * 60000;
    r.modified_text = fmt::format("2024-03-05 14:{:02}", 7 + minute++);
    // Throws if a listed dashboard has no successful load.
    r.preview.v = PreviewState::SkeletonOnly{outlines.at(m.id)};
    r.latest = m.latest;
    r.visibility = m.visibility == dashboard_persist::Visibility::Organisation ? 1 : 0;
    r.mine = m.owner == store.principal();
    r.open = m.id == "d-1";
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace dashboard::testing
