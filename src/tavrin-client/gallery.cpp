// Sections: sample rows and versions | the sample prompt | turning the
// gallery on and off
#include "tavrin-client/gallery.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <memory>

#include "dashboard/viewer.hpp"
#include "document-host/persist_host.hpp"
#include "identity-core/principal.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/people.hpp"
#include "tavrin-client/tab_visitors.hpp"

namespace tavrin_client {

// ---------------------------------------------------------------------------
// Sample rows and versions

namespace {

using dashboard::PreviewNode;
using Sketch = std::shared_ptr<const PreviewNode>;

Sketch panel(std::uint32_t tabs) { return std::make_shared<const PreviewNode>(PreviewNode{PreviewNode::Panel{tabs}}); }
Sketch split(std::uint8_t axis, float fraction, Sketch a, Sketch b) {
  return std::make_shared<const PreviewNode>(PreviewNode{PreviewNode::Split{axis, fraction, std::move(a), std::move(b)}});
}

// The five layout sketches of rows g-1 to g-5.
Sketch sketch(std::size_t i) {
  switch (i) {
    case 0: return split(1, 0.62f, panel(2), split(0, 0.5f, panel(1), panel(1)));
    case 1: return split(0, 0.4f, panel(1), panel(3));
    case 2: return split(1, 0.3f, panel(1), split(0, 0.38f, panel(2), panel(1)));
    case 3: return split(1, 0.5f, panel(1), panel(1));
    default: return split(0, 0.62f, split(1, 0.4f, panel(1), panel(2)), panel(1));
  }
}

// People A, B and C: the current user, the first handle-keyed person and the
// second e-mail-keyed person of the built-in directory.
const BuiltInPerson& owner(std::size_t i) {
  switch (i) {
    case 0: return kEmailPeople[0];
    case 1: return kHandlePeople[0];
    default: return kEmailPeople[1];
  }
}

std::uint64_t key_hash(std::string_view text) {
  return identity_core::AvatarKey::hash(identity_core::Principal::Kind::User, text);
}

}  // namespace

std::vector<dashboard::BrowserRow> gallery_rows() {
  std::vector<dashboard::BrowserRow> rows;
  rows.reserve(kGallerySamples.size());
  for (std::size_t i = 0; i < kGallerySamples.size(); ++i) {
    const GallerySample& s = kGallerySamples[i];
    const BuiltInPerson& who = owner(s.owner);
    dashboard::BrowserRow row;
    row.avatar_key = key_hash(who.name);
    row.id = std::string(s.id);
    row.name = std::string(s.name);
    row.owner_label = std::string(who.name);
    row.description = std::string(s.description);
    row.modified_text = fmt::format("2026-08-{:02} 12:00", s.day);
    if (i < 5) {
      row.preview.v = dashboard::PreviewState::SkeletonOnly{sketch(i)};
    } else if (s.id == "g-6") {
      row.preview.v = dashboard::PreviewState::Loading{};
    } else {
      row.preview.v = dashboard::PreviewState::Unavailable{};
    }
    row.modified_ms = std::uint64_t(s.day) * 86'400'000ULL;
    row.latest = s.day;
    row.visibility = s.shared ? 1 : 0;
    row.mine = s.mine;
    row.open = s.day % 3 == 0;
    row.owner_has_image = false;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<dashboard::VersionRow> sample_versions() {
  std::vector<dashboard::VersionRow> out;
  out.reserve(9);
  for (std::uint32_t n = 1; n <= 9; ++n) {
    const BuiltInPerson& author = n % 2 == 1 ? kEmailPeople[0] : kHandlePeople[0];
    dashboard::VersionRow v;
    v.avatar_key = key_hash(author.key);
    v.author_label = std::string(author.name);
    v.saved_text = fmt::format("2026-08-{:02} 0{}:15", n, n);
    v.version = n;
    v.author_has_image = n % 2 == 0;
    out.push_back(std::move(v));
  }
  return out;
}

// ---------------------------------------------------------------------------
// The sample prompt

ui_core::PromptSpec gallery_prompt() {
  ui_core::PromptSpec spec;
  spec.title = std::string(kGalleryTitle);
  spec.message = std::string(kGalleryBody);
  spec.buttons = {ui_core::PromptButton::primary("Save"), ui_core::PromptButton::plain("Save As\xE2\x80\xA6"),
                  ui_core::PromptButton::danger("Discard"), ui_core::PromptButton::plain("Cancel")};
  spec.initial_text = std::string(kGalleryField);
  spec.submit_index = 0;
  spec.cancel_index = 3;
  return spec;
}

// ---------------------------------------------------------------------------
// Turning the gallery on and off

namespace {

void gallery_off(ClientApp& c, ClientRoot* root, RootDashboards* main) {
  c.gallery = false;
  if (main) {
    dashboard::Browser& b = main->viewer().browser;
    b.set_open(false);
    // The user's own listing comes back as they left it: the rows, the
    // selection, the list's scroll and the Versions strip, open or not.
    b.take_listing_back();
    main->viewer().chrome_dirty = true;
  }
  // Only the gallery's own ask is closed: one that arrived meanwhile stays.
  if (root && root->prompt.owner == kGalleryPromptOwner) root->prompt.close();
  if (c.host) c.host->set_browser_open(false);
}

void gallery_on(ClientApp& c, ClientRoot* root, RootDashboards* main) {
  c.gallery = true;
  if (c.host) c.host->request_load(std::nullopt, false, 0);
  if (main) {
    dashboard::Viewer& v = main->viewer();
    // The browser's live preview ("Load data") gives up the build pool while
    // the samples stand in the drawer: the host no longer names a view. The
    // dashboards on the cards and the one open flat keep theirs, and with it
    // their rows as the user left them.
    bind_live_previews(v.browser_previews, std::nullopt, std::nullopt);
    dashboard::Browser& b = v.browser;
    // The samples borrow the drawer: the user's listing waits aside, as it
    // is, for the gallery's end.
    b.set_listing_aside();
    b.set_open(true);
    b.set_listing(gallery_rows());
    b.select_by_id("g-1");
    b.set_strip_expanded(true);
    b.set_versions("g-1", sample_versions());
    // The no-versions state, then back to the first row with the second list.
    b.select_by_id("g-6");
    b.set_versions("g-6", {});
    b.select_by_id("g-1");
    b.set_versions("g-1", sample_versions());
    v.chrome_dirty = true;
  }
  if (root && c.fonts) root->prompt.open_with(gallery_prompt(), *c.fonts, kGalleryPromptOwner);
  std::fputs(kGalleryOnLine.data(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace

void end_gallery(ui_shell::App& app) {
  if (!app.hooks || app.roots.empty()) return;
  ClientApp& c = client(app, "end_gallery");
  if (!c.gallery) return;
  gallery_off(c, client_root(app.roots[0]), main_dashboards(app));
  app.roots[0].push_reason("input");
}

void toggle_gallery(ui_shell::App& app, std::size_t index) {
  if (index != 0 || !app.init || !app.hooks || app.roots.empty()) return;
  ClientApp& c = client(app, "toggle_gallery");
  ClientRoot* root = client_root(app.roots[0]);
  RootDashboards* main = main_dashboards(app);
  if (c.gallery) {
    gallery_off(c, root, main);
  } else {
    // Another owner's question waits in the prompt: the sample buttons must
    // never answer it, so the gallery stays off.
    if (root && root->prompt.ask_pending() && root->prompt.owner != kGalleryPromptOwner) return;
    gallery_on(c, root, main);
  }
  app.roots[0].push_reason("input");
}

}  // namespace tavrin_client
