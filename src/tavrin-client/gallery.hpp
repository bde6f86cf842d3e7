#pragma once
// Gallery mode: a review mode of the main window that puts every kind of
// dialog control and every state of a dashboard listing row on screen at
// once, with sample content and no service behind it: the sample prompt
// dialog over the dashboard browser drawer holding seven sample dashboards.
// While it is on, the dialog's actions do nothing.
//
// Frame thread only. The samples are built from the built-in people
// directory (people.hpp); nothing here reads a service.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dashboard/browser.hpp"
#include "ui-core/prompt.hpp"
#include "ui-shell/app.hpp"

namespace tavrin_client {

// The owner token of the gallery's ask in the shared root prompt.
inline constexpr std::uint64_t kGalleryPromptOwner = 0x67616c6c657279ULL;  // "gallery"

inline constexpr std::string_view kGalleryTitle = "Gallery \xE2\x80\x94 the prompt dialog";
inline constexpr std::string_view kGalleryBody =
    "Every button kind, the field, the scrim.\n[T] recolours all of it; Esc unwinds a layer.";
inline constexpr std::string_view kGalleryField = "Sample name";
inline constexpr std::string_view kGalleryOnLine =
    "[gallery] ON: sample dialog over the sample drawer -- [T] cycles themes; actions are inert; [Y]/Esc exits";

// One sample dashboard of the drawer.
struct GallerySample {
  std::string_view id, name;
  std::size_t owner;  // 0, 1 or 2: people A, B and C
  std::string_view description;
  std::uint32_t day;
  bool mine, shared;
};
inline constexpr std::array<GallerySample, 7> kGallerySamples{{
    {"g-1", "Risk Overview", 0, "house risk, shared", 9, true, true},
    {"g-2", "FX Desk Scratchpad", 0, "", 2, true, false},
    {"g-3", "A Deliberately Long Dashboard Name That Tests Elision", 0, "column stress", 5, true, false},
    {"g-4", "PM Overview", 1, "desk P&L", 3, false, true},
    {"g-5", "Flow Monitor", 2, "cross-desk flows", 6, false, true},
    {"g-6", "Still Loading Its Preview", 1, "the panel's waiting state", 1, false, true},
    {"g-7", "Preview Never Arrived", 2, "the panel's failed state", 4, false, true},
}};

// The seven sample rows, in the drawer's row form. Rows g-1 to g-5 carry a
// layout sketch (the stale state: an outline, no picture); g-6 has no
// preview yet (the waiting state) and g-7's was asked for and never came
// (shown as the failed state).
std::vector<dashboard::BrowserRow> gallery_rows();

// The versions panel's nine sample entries, numbered 1 to 9: odd versions
// by the built-in current user, even ones by the first handle-keyed person;
// saved "2026-08-0{n} 0{n}:15"; the even entries flagged.
std::vector<dashboard::VersionRow> sample_versions();

// The sample prompt dialog: a title, two lines, the field with "Sample
// name", and the buttons Save (primary), Save As… and Cancel (plain) and
// Discard (destructive).
ui_core::PromptSpec gallery_prompt();

// Turns the gallery on or off for root window `index`: only the main window
// (index 0) of an initialised App; anything else does nothing. Turning on
// also waits while another owner's ask is pending in the main window's
// prompt (a sample button must never answer it). Every call that acts adds
// "input" to the main window's damage list.
void toggle_gallery(ui_shell::App& app, std::size_t index);

// The gallery ends because its drawer was closed (the event drain finds
// it so): as turning it off, with the drawer already shut. Nothing when
// the gallery is off.
void end_gallery(ui_shell::App& app);

}  // namespace tavrin_client
