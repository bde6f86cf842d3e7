// The modal host's layers and outboxes. Sections:
//   1. menu ids and the caret clock
//   2. building the host and its handles
//   3. which layers are open
//   4. the access layers (share dialog, picker) and the team slot's view
//   5. the settings dialog's opener
#include "modal-host/modal_host.hpp"

#include <chrono>

#include "access-core/sharing.hpp"
#include "access-pane/access_picker.hpp"
#include "access-pane/share_dialog.hpp"
#include "dataview-tab/config_dialog.hpp"
#include "identity-core/directory.hpp"

namespace modal_host {

// ---------------------------------------------------------------------------
// 1. menu ids and the caret clock

namespace {

// "[+]digits" as an unsigned 64-bit value; none for anything else.
std::optional<std::uint64_t> menu_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  return v;
}

}  // namespace

std::optional<MenuId> parse_menu_id(std::string_view id) {
  using K = MenuId::Kind;
  if (id == "follow") return MenuId{K::Follow, {}, 0};
  if (id == "configure") return MenuId{K::Configure, {}, 0};
  if (id == "new") return MenuId{K::New, {}, 0};
  if (id.starts_with("component:")) return MenuId{K::Component, std::string(id.substr(10)), 0};
  if (id.starts_with("dash:")) {
    if (const auto n = menu_number(id.substr(5))) return MenuId{K::Dashboard, {}, *n};
    return std::nullopt;
  }
  if (id.starts_with("tab:")) {
    if (const auto n = menu_number(id.substr(4))) return MenuId{K::Tab, {}, *n};
    return std::nullopt;
  }
  if (id.starts_with("rail:")) {
    if (const auto n = menu_number(id.substr(5))) return MenuId{K::Rail, {}, *n};
    return std::nullopt;
  }
  return std::nullopt;
}

bool caret_on(std::optional<std::int64_t> unix_ms) {
  if (!unix_ms || *unix_ms < 0) return true;
  return (*unix_ms / 530) % 2 == 0;
}

std::optional<std::int64_t> wall_clock_ms() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (ms < 0) return std::nullopt;
  return ms;
}

// ---------------------------------------------------------------------------
// 2. building the host and its handles

namespace {

std::uint64_t wall_clock_seed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::floor<std::chrono::seconds>(now);
  return modal_seed(secs.count(), static_cast<std::uint32_t>(std::chrono::nanoseconds(now - secs).count()));
}

// The configure-view dialog as the host carries it.
class ConfigViewDialog final : public HostedDialog {
 public:
  ConfigViewDialog(base::CivilDate date, text_engine::FontSystem& fonts)
      : dialog(dataview_tab::ConfigDialog::make(
            ui_core::Date::from_ymd(date.year, date.month, date.day).value_or(ui_core::Date{}), fonts)) {}
  bool is_open() const override { return dialog.open; }
  void restyle(text_engine::FontSystem&) override { dialog.apply_look(); }
  dataview_tab::ConfigDialog dialog;
};

}  // namespace

ModalHost::ModalHost(base::CivilDate date) : today(date), settings(SettingsWindow::make()), seed(wall_clock_seed()) {}

ModalHost::ModalHost(base::CivilDate date, text_engine::FontSystem& fonts) : ModalHost(date) {
  auto config = std::make_unique<ConfigViewDialog>(date, fonts);
  config->dialog.set_status(std::string(kFollowsFeedNote), std::string(kFollowsFeedButton));
  config_dialog = std::move(config);
  fonts_ = &fonts;
  share_ = std::make_unique<access_pane::ShareDialog>(fonts);
  picker_ = std::make_unique<access_pane::GeneralAccessPicker>(fonts);
}

ModalHost::~ModalHost() = default;

ModalHost& ModalHost::with_access(std::shared_ptr<TeamFeed> feed, const identity_core::Directory* people) {
  teams_feed = std::move(feed);
  directory = people;
  refresher_ = teams_feed ? std::make_unique<team_slot::TeamSlot>(teams_feed) : nullptr;
  return *this;
}

std::uint64_t modal_seed(std::int64_t unix_seconds, std::uint32_t nanos) {
  if (unix_seconds < 0) return 1;
  return static_cast<std::uint64_t>(unix_seconds) ^ nanos;
}

// ---------------------------------------------------------------------------
// 3. which layers are open

dataview_tab::ConfigDialog* ModalHost::config_view() {
  auto* config = dynamic_cast<ConfigViewDialog*>(config_dialog.get());
  return config ? &config->dialog : nullptr;
}

const dataview_tab::ConfigDialog* ModalHost::config_view() const {
  const auto* config = dynamic_cast<const ConfigViewDialog*>(config_dialog.get());
  return config ? &config->dialog : nullptr;
}

bool ModalHost::share_open() const { return share_ && share_->is_open(); }
bool ModalHost::picker_open() const { return picker_ && picker_->is_open(); }
bool ModalHost::share_visible() const { return share_ && (share_->is_open() || share_->visible()); }
bool ModalHost::picker_visible() const { return picker_ && (picker_->is_open() || !picker_->frame.hidden()); }

bool ModalHost::any_open() const {
  return (config_dialog && config_dialog->is_open()) || menu.open || settings.open || share_open() || picker_open();
}

void ModalHost::restyle_dialogs(text_engine::FontSystem& fonts) {
  if (config_dialog) config_dialog->restyle(fonts);
  if (share_) share_->apply_look(fonts);
  if (picker_) picker_->apply_look(fonts);
}

KeyTaker ModalHost::key_taker() const {
  if (menu.open) return KeyTaker::Menu;
  if (settings.open) return KeyTaker::Settings;
  if (picker_open()) return KeyTaker::Picker;
  if (share_open()) return KeyTaker::Share;
  if (config_dialog && config_dialog->is_open()) return KeyTaker::Configure;
  return KeyTaker::None;
}

bool ModalHost::captures_keys() const {
  const dataview_tab::ConfigDialog* d = config_view();
  if (d != nullptr && d->open) return d->captures_keys();
  return share_open() && share_dialog()->search_focused();
}

// ---------------------------------------------------------------------------
// 4. the access layers and the team slot's view

bool ModalHost::has_feed() const { return teams_feed != nullptr && directory != nullptr && share_ && picker_; }

bool ModalHost::open_share(const access_core::ShareTarget& target) {
  if (any_open() || !has_feed()) return false;
  share_->open(target, *fonts_);
  refresh_share();
  return true;
}

void ModalHost::refresh_share() {
  if (refresher_ && directory) refresher_->refresh(*this, *directory);
}

bool ModalHost::share_key(const access_pane::ShareKey& key) {
  if (!share_open()) return false;
  const bool changed = share_->key(key, *fonts_);
  refresh_share();
  return changed;
}

bool ModalHost::close_picker() {
  if (!picker_open()) return false;
  const bool changed = picker_->escape();
  post_picker_outcome();
  return changed;
}

void ModalHost::post_picker_outcome() {
  if (!picker_) return;
  const std::optional<access_pane::GeneralAccessChoice> choice = picker_->take_choice();
  if (!choice) return;
  // A choice without the request it answers is dropped.
  std::optional<team_slot::GeneralAccessRequest> request = std::exchange(picker_request_, std::nullopt);
  if (!request || choice->index < 0 || choice->index > 255) return;
  team_slot::GeneralAccessChoice answer{static_cast<std::uint8_t>(choice->index), std::nullopt};
  if (choice->index == 1) answer.team = choice->team;
  // An answer the application has not taken yet is replaced.
  picker_outcome_ = std::pair{std::move(*request), answer};
}

bool ModalHost::step_caret() {
  if (!share_visible()) return false;
  const bool on = caret_on(clock ? clock() : std::nullopt);
  const bool changed = on != caret_;
  caret_ = on;
  share_->set_caret(on);
  return changed && share_->search_focused();
}

void ModalHost::open_picker(std::string_view title, const team_slot::GeneralAccessRequest& request,
                            const access_pane::AccessAdapter& model) {
  if (!picker_) return;
  picker_request_ = request;
  picker_->open(std::string(title), *fonts_);
  picker_->refresh(model, *fonts_);
}

std::vector<access_pane::AccessIntent> ModalHost::take_share_intents() {
  return share_ ? share_->take_outbox() : std::vector<access_pane::AccessIntent>{};
}

void ModalHost::close_share_dialog() {
  if (share_) share_->close();
}

std::uint64_t ModalHost::share_interactions() const { return share_ ? share_->interactions() : 0; }

void ModalHost::rebuild_share_dialog(const access_pane::AccessAdapter& model, const identity_core::Directory& people) {
  if (share_) share_->refresh(model, people, *fonts_);
}

TeamMovedMarks team_moved_marks(bool moved, std::span<ModalHost* const> hosts, bool teams_window_visible) {
  TeamMovedMarks marks;
  if (!moved) return marks;
  for (std::size_t i = 0; i < hosts.size(); ++i)
    if (hosts[i] != nullptr && (hosts[i]->picker_open() || hosts[i]->share_open())) marks.roots.push_back(i);
  marks.count = teams_window_visible || !marks.roots.empty();
  return marks;
}

// ---------------------------------------------------------------------------
// 5. the settings dialog's opener

namespace settings_window {

bool open(ModalHost& host, std::uint32_t theme, std::uint32_t size, std::uint32_t font, bool reduced_motion) {
  if (host.any_open()) return false;
  SettingsWindow& w = host.settings;
  w.open = true;
  const std::array<std::uint32_t, 4> current{theme, size, font, reduced_motion ? 1u : 0u};
  for (std::size_t i = 0; i < w.rows.size(); ++i) {
    w.rows[i].set_current(current[i]);
    w.rows[i].strip.hovered.reset();
    w.rows[i].strip.pressed.reset();
    w.rows[i].pending.reset();
  }
  w.teams_button.hover = w.teams_button.pressed = false;
  w.done_button.hover = w.done_button.pressed = false;
  w.teams_requested = false;
  w.frame.open();
  return true;
}

}  // namespace settings_window

}  // namespace modal_host
