// HubSlot: construction, change detection (`poll`), the view rebuild
// (`refresh`), the per-frame preparation and the drain's passes.
#include "hub-slot/slot.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub/cards.hpp"
#include "hub/run_card.hpp"
#include "tavrin-hub/kinds.hpp"
#include "ui-paint/palette.hpp"

namespace hub_slot {
namespace {

// The pane's default channel when it follows the rail.
constexpr std::uint64_t kStartChannel = 202;

std::shared_ptr<hub::CardStyle> card_style_of(const ui_paint::Theme& theme, float base_size) {
  auto style = std::make_shared<hub::CardStyle>();
  const ui_paint::Palette p = ui_paint::Palette::from_theme(theme);
  auto argb = [](std::uint32_t c) {
    return ui_paint::Rgba{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), float(c >> 24) / 255.0f};
  };
  style->base_size = base_size;
  style->surface = ui_paint::Rgba::from_linear(p.sunken);
  style->corner_radius = 8;
  style->name = argb(p.text_strong);
  style->secondary = argb(p.text_muted);
  style->pill = ui_paint::Rgba::from_linear(p.control);
  return style;
}

hub::HubPaneConfig pane_config(const HubHostOptions& o, std::shared_ptr<const identity_core::Directory> directory) {
  hub::HubPaneConfig c;
  c.no_header = o.word != 0;
  c.selected_channel = kStartChannel;
  c.conversation_kind = 0;
  c.rail_fraction = 0.2f;
  c.members_share = 0.22f;
  c.members_open = false;
  c.rail_open = true;
  c.has_rail = o.rail;
  c.has_composer = o.composer;
  c.has_members_panel = o.members;
  c.avatar_directory = std::move(directory);
  return c;
}

bool photo_present(const identity_core::Directory& d, const hub::MemberRef& m) {
  if (m.kind == hub::kNoMemberKind) return false;
  const auto entry = d.entry(identity_core::Principal{
      m.kind == hub::kAgentKind ? identity_core::Principal::Kind::Agent : identity_core::Principal::Kind::User,
      m.key});
  return entry && entry->photo == identity_core::PhotoState::Present;
}

}  // namespace

bool look_is_dark(const ui_paint::Theme& theme) {
  const ui_paint::Rgba& bg = theme.window();
  const float l = (0.299f * float(bg.r) + 0.587f * float(bg.g) + 0.114f * float(bg.b)) / 255.0f;
  return l < 0.5f;
}

hub::HubLook look_preset(std::size_t preset) {
  TAVRIN_ASSERT(preset <= 2, "the text size preset {} is not one of 0 (small), 1 (medium), 2 (large)", preset);
  static constexpr std::array<std::array<hub::TextPair, 9>, 3> kStyles{{
      {{{20.5f, 26}, {18.5f, 24}, {16.5f, 21}, {14.5f, 19}, {13.5f, 19}, {12.5f, 17}, {12.5f, 18}, {11.5f, 16},
        {11, 15}}},
      {{{22, 28}, {20, 26}, {18, 24}, {16, 21}, {15, 21}, {14, 19}, {14, 20}, {13, 18}, {12, 17}}},
      {{{24, 30}, {22, 28}, {20, 26}, {18, 23}, {17, 23}, {16, 21}, {16, 23}, {15, 21}, {13.5f, 19}}},
  }};
  hub::HubLook look;
  for (std::size_t i = 0; i < 8; ++i) look.text[i] = kStyles[preset][i];
  look.extra_text = kStyles[preset][8];
  // The pane's other texts (the rail's badges and attention panel, which
  // the members panel shares, and the dialogs' titles) take the size too:
  // scaled as the preset's small text is against the medium one's, to the
  // half pixel. The medium preset keeps them as they are; the rows and
  // boxes around them keep their lengths.
  const float f = kStyles[preset][7].size / kStyles[1][7].size;
  const auto scaled = [f](float v) { return std::round(v * f * 2) / 2; };
  hub::RailStyle& rail = look.rail;
  rail.badge_text_size = scaled(rail.badge_text_size);
  for (float* v : {&rail.panel_name_size, &rail.panel_name_line, &rail.panel_label_size, &rail.panel_label_line,
                   &rail.panel_header_size, &rail.panel_header_line})
    *v = scaled(*v);
  look.dialog_title = {scaled(look.dialog_title.size), scaled(look.dialog_title.line)};
  return look;
}

ui_paint::Linear palette_background(const ui_paint::Palette& p, bool panel_background) {
  const ui_paint::Linear first{float(p.clear[0]), float(p.clear[1]), float(p.clear[2]), float(p.clear[3])};
  if (!panel_background) return first;
  // The palette's single colours in declaration order: 1 clear, 2 panel,
  // 3 control, 4 raised, 5 sunken, 6 control_quiet, 7 canvas, 8 canvas_alt,
  // 9 field, 10 hover.
  return ui_paint::luminance(p.control_quiet) > ui_paint::luminance(p.hover) ? p.control_quiet : p.canvas;
}

// --- Construction ----------------------------------------------------------------

HubSlot::HubSlot(LookSource look_source, std::shared_ptr<DirectoryCell> directory, std::shared_ptr<ShellCell> shell,
                 HubHostOptions options, ui_core::FontSystem& fonts)
    : look_source_(std::move(look_source)),
      directory_(std::move(directory)),
      text_settings_(make_text_settings(1)),
      shell_(std::move(shell)),
      fonts_(&fonts),
      options_(options),
      renderers_(std::make_shared<hub::ItemRenderers>()),
      fixtures_([&] {
        hub::Account account;
        {
          auto s = shell_->hold();
          account = s->local_account();
        }
        auto d = directory_->hold();
        return MockFixtures::seed(account, d->directory);
      }()),
      pane_(pane_config(options, nullptr), nullptr, renderers_, fonts) {
  const WindowLook look = look_source_();
  dark = look_is_dark(look.theme);
  card_style_ = card_style_of(look.theme, 14);
  bool live = false;
  {
    auto s = shell_->hold();
    live = s->live() != nullptr;
    // The live arm's kinds are the live hub's own (it builds the view).
    kind_flags_ = live ? hub::ItemKindTable{} : s->mock()->kinds;
    shell_seen = s->version;
    notice_seen = s->notice ? s->notice_serial : 0;
  }
  if (live) {
    // The start conversation is the mock fixtures' id; a live pane starts
    // with no selection, so its first refresh takes the rail's first row.
    pane_.select_channel(false, 0);
    tavrin_hub::transcript::kind_table(*renderers_, options.compact_cards ? 0 : 1, card_style_);
  } else {
    renderers_->register_renderer("msg", hub::message_renderer(options.compact_cards, card_style_));
    renderers_->register_renderer("run", hub::run_renderer);
    renderers_->register_renderer("day", hub::day_renderer(card_style_));
  }
  pane_.set_markdown_theme(build_theme(look));
  pane_.apply_theme(look_preset(text_settings_->hold()->preset), fonts);
  settings_seen = text_settings_->hold()->version;
  directory_seen = 0;
  poll(true);
  refresh();
}

HubSlot::~HubSlot() = default;
HubSlot::HubSlot(HubSlot&&) noexcept = default;
HubSlot& HubSlot::operator=(HubSlot&&) noexcept = default;

hub::MarkdownTheme HubSlot::build_theme(const WindowLook& look) {
  const std::size_t preset = text_settings_->hold()->preset;
  auto theme = std::make_shared<markdown::MarkdownStyle>(
      markdown::hubcore::markdown_theme(look.theme, dark, {preset, look.font}));
  *card_style_ = *card_style_of(look.theme, theme->body_size);
  return theme;
}

void HubSlot::share_text_settings(std::shared_ptr<TextSettingsCell> settings) {
  text_settings_ = std::move(settings);
  settings_seen = std::numeric_limits<std::uint64_t>::max();
}

std::uint64_t HubSlot::directory_revision() const { return directory_->hold()->revision; }
std::uint64_t HubSlot::settings_version() const { return text_settings_->hold()->version; }
std::uint64_t HubSlot::shell_version() const { return shell_->hold()->version; }

bool HubSlot::stale() const {
  return directory_revision() != directory_seen || settings_version() != settings_seen ||
         shell_version() != shell_seen;
}

// --- Change detection ------------------------------------------------------------------

bool HubSlot::poll(bool force) {
  auto shared = directory_->hold();
  if (shared->revision == directory_seen && !force) return false;
  directory_seen = shared->revision;
  const identity_core::Directory& d = shared->directory;
  for (hub::Person& person : fixtures_.people) person.third_flag = photo_present(d, person.member) ? 1 : 0;
  // Records whose author's picture flag moved get a fresh author record.
  std::vector<hub::TranscriptItem> moved;
  for (const auto& [id, item] : fixtures_.records) {
    const hub::Person* author = item.extra_as<hub::Person>();
    if (author == nullptr) continue;
    const bool present = photo_present(d, author->member);
    if (author->has_picture() == present) continue;
    hub::TranscriptItem copy = item;
    hub::Person p = *author;
    p.third_flag = present ? 1 : 0;
    copy.extra = std::move(p);
    moved.push_back(std::move(copy));
  }
  for (hub::TranscriptItem& item : moved) fixtures_.records.upsert(std::move(item));
  return true;
}

// --- View rebuild --------------------------------------------------------------------

hub::HubView HubSlot::mock_view(HubShell& shell) {
  const std::optional<std::uint64_t> selected = pane_.selected_channel();
  const hub::Selection selection{selected.has_value(), selected.value_or(0)};
  MockHub& mock = *shell.mock();
  if (mock.counterpart && selected == mock.counterpart->conversation_id) {
    const hub::Counterpart& cp = *mock.counterpart;
    std::vector<hub::Conversation> conversations = fixtures_.channels;
    conversations.push_back(cp.conversation());
    std::vector<hub::Person> people = fixtures_.people;
    for (hub::Person& p : cp.people()) people.push_back(std::move(p));
    const hub::PendingQuestion pending = cp.snapshot();
    return hub::model::build_view(cp.items, conversations, people, fixtures_.user(), fixtures_.state, selection,
                                  kind_flags_, std::span(&pending, 1));
  }
  std::vector<hub::Conversation> conversations = fixtures_.channels;
  if (mock.counterpart) conversations.push_back(mock.counterpart->conversation());
  return hub::model::build_view(fixtures_.records, conversations, fixtures_.people, fixtures_.user(), fixtures_.state,
                                selection, kind_flags_, {});
}

void HubSlot::refresh() {
  {
    auto shell = shell_->hold();
    shell_seen = shell->version;
    if (shell->mock() != nullptr) {
      pane_.adopt_view(mock_view(*shell));
    } else if (LiveArm* live = shell->live()) {
      open_created(live->hub);
      live_refresh(*live, pane_);
      pane_.set_missing(shell->missing, shell->missing_conversations);
    }
  }
  dirty = true;
}

void HubSlot::open_created(tavrin_hub::LiveHub& hub) {
  // The channel the user named here is opened once the service made it, as
  // the mock arm opens it at once; a creation the service did not make
  // leaves the selection where it is (its notice says why).
  std::erase_if(creating_, [&](std::uint64_t ticket) {
    const std::optional<std::optional<std::uint64_t>> outcome = hub.take_creation_outcome(ticket);
    if (!outcome) return false;
    if (*outcome) pane_.select_channel(true, **outcome);
    return true;
  });
}

// --- Frame ---------------------------------------------------------------------------------

hub::HubPalette HubSlot::prepare(float scale) {
  sync_look();
  if (poll(false) || shell_version() != shell_seen) refresh();
  {
    auto shell = shell_->hold();
    if (shell->notice && shell->notice_serial != notice_seen) {
      notice_seen = shell->notice_serial;
      pane_.set_notice(shell->notice, *fonts_);
    }
  }
  const WindowLook look = look_source_();
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(look.theme);
  // The hub palette takes the look's accent (its `from_look` reads the third
  // colour as the accent); on a dashboard panel the picked background fills
  // the pane's ground instead (`ground`).
  const hub::HubPalette hub_palette = hub::HubPalette::for_look(palette, dark);
  ground = ui_paint::Rgba::from_linear(palette_background(palette, panel_background));
  animating = pane_.tick(pending_dt, *fonts_);
  pending_dt = 0;
  pane_.prepare(*fonts_, hub_palette, scale);
  dirty = false;
  return hub_palette;
}

void HubSlot::drain_intents() {
  for (int pass = 0; pass < kDrainPasses; ++pass) {
    std::vector<hub::HubIntent> intents = pane_.take_intents();
    if (intents.empty()) return;
    const std::uint64_t now = time::now_unix_ms();
    bool changed = false;
    {
      auto shell = shell_->hold();
      auto d = directory_->hold();
      changed = drain_pass(*shell, fixtures_, std::move(intents), now, d->directory);
      // The live arm's creations asked here, opened once the service answers.
      if (LiveArm* live = shell->live())
        for (const std::uint64_t ticket : live->hub.take_issued_creations()) creating_.push_back(ticket);
    }
    // A channel made here is shown at once (its follow and layout intents
    // go in the next pass).
    if (const std::optional<std::uint64_t> made = std::exchange(fixtures_.created, std::nullopt))
      pane_.select_channel(true, *made);
    if (changed) refresh();
  }
}

}  // namespace hub_slot
