// Golden pictures of the hub widgets from the demo content, the light look
// on the left half and the dark look on the right: the rail (docs/hub-rail.png)
// and the header bar, members panel, question card, mention popup and run
// cards (docs/hub-widgets.png).
#include <gtest/gtest.h>

#include <memory>

#include "gpu/testing/gl_device_test.hpp"
#include "hub/header.hpp"
#include "hub/members.hpp"
#include "hub/mention.hpp"
#include "hub/mock.hpp"
#include "hub/model.hpp"
#include "hub/palette.hpp"
#include "hub/question.hpp"
#include "hub/rail.hpp"
#include "hub/rail_paint.hpp"
#include "hub/rail_popups.hpp"
#include "hub/run_card.hpp"
#include "identity-core/directory.hpp"
#include "markdown/style.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace {

using ui_paint::Rect;

// The base class supplies the device that both tests render with.
class HubWidgetsGolden : public gpu_testing::GlDeviceTest {};

struct Look {
  bool dark = false;
  ui_paint::Theme theme;
  ui_paint::Palette palette;
  hub::HubPalette hub;
  hub::RowColours rows;
};

// Each step feeds the next: the theme gives the palette, the palette gives the hub colours, and
// their table gives the row colours. The order of the assignments therefore matters.
Look look(bool dark) {
  Look l;
  l.dark = dark;
  l.theme = dark ? ui_paint::Theme::dark() : ui_paint::Theme::light();
  l.palette = ui_paint::Palette::from_theme(l.theme);
  l.hub = hub::HubPalette::for_look(l.palette, dark);
  l.rows = hub::RowColours::of(l.hub.table);
  return l;
}

// The demo content as the mock slot builds it, viewing one conversation.
struct Demo {
  // Declared before the items because members initialise in declaration order and seeding the
  // items uses the directory.
  identity_core::Directory directory;
  hub::ItemStore items = hub::mock::seed_items(directory);
  std::vector<hub::Conversation> conversations = hub::mock::seed_conversations();
  std::vector<hub::Person> people = hub::mock::seed_directory();
  hub::LocalUser user = hub::mock::seed_accounts().front().local_user();
  hub::HubState state = hub::mock::seed_state();
  hub::ItemKindTable kinds = hub::mock::item_kind_table();

  // Builds the view from the members as they stand at the call, so a test edits the state or the
  // items first and calls this afterwards.
  hub::HubView view(std::uint64_t selected) {
    return hub::model::build_view(items, conversations, people, user, state, {true, selected}, kinds, {});
  }
};

TEST_F(HubWidgetsGolden, Rail) {
  auto& fonts = test_fonts();
  Demo demo;
  // Collapsed before the view is built below, so the rail receives this folder as closed.
  demo.state.collapsed.insert("Trading Ops/Equity");
  // A message after the read marker that mentions the local user: the
  // positions channel asks for attention with a "mention" entry.
  const std::string handle = hub::model::display_name(demo.people.front());
  demo.items.upsert(hub::TranscriptItem::make(125, 103, 9 * 3600000, "msg", "@" + handle + " can you check the EU book?"));
  const hub::HubView view = demo.view(101);
  // Per look: the rail on its own, and beside it the same rail with its
  // more menu open (the menu covers the rows' right-hand side).
  struct Shown {
    Look look;
    std::unique_ptr<hub::Rail> rail;
    std::unique_ptr<hub::RailPopups> popups;
    Rect pane, rail_rect, header, button;
    bool menu = false;
  };
  std::vector<Shown> shown;
  for (int d = 0; d < 2; ++d) {
    for (int m = 0; m < 2; ++m) {
      Shown h{look(d == 1), std::make_unique<hub::Rail>(), nullptr, {}, {}, {}, {}, m == 1};
      // Four panes of 400 side by side: light closed at 0, light with menu at 400, dark closed at
      // 800, dark with menu at 1200.
      const float x0 = float(d) * 800 + float(m) * 400;
      h.pane = {x0, 0, 400, 900};
      h.header = {x0 + 40, 0, 300, 44};
      h.rail_rect = {x0 + 40, 44, 300, 856};
      // The button ends 8 short of the header's right edge: it spans x0 + 308 to x0 + 332 and the
      // header ends at x0 + 340. Vertically it spans 10 to 34, centred in the 44 high header.
      h.button = {x0 + 40 + 300 - 8 - 24, 10, 24, 24};
      h.rail->set_rect(h.rail_rect);
      h.rail->set_entries(view.rail_entries, view.attention, view.rail_filter, view.folders, *view.explicit_folders,
                          *view.collapsed);
      h.rail->select_conversation(view.selected_id);
      // Rows are requested only after the rectangle, entries and selection are in place, and the
      // attention marks are prepared after the rows.
      h.rail->table.ensure_rows();
      h.rail->prepare_attention(fonts, h.look.hub.table, 1);
      h.popups = std::make_unique<hub::RailPopups>(hub::PopupMetrics{}, fonts);
      // The folder list comes from the rail, so the entries must have been set by now. The menu is
      // opened before the popups are prepared and its rectangle is asked for.
      if (h.menu) h.popups->open_more_menu(h.rail->folder_list(), fonts);
      h.popups->prepare(fonts, h.look.hub, h.button, h.pane);
      const Rect r = h.popups->more_menu_rect(h.button, h.pane);
      // Set directly, since nothing in this test advances an animation.
      h.popups->fade = 1;
      // With the menu open, the pointer goes 5 + 2 * 26 + 10 = 67 below its top, past two steps of
      // 26 and 10 into the third. Otherwise it rests on the button, so the two panes show
      // different hover targets.
      if (h.menu)
        h.popups->pointer_move(r.x + 20, r.y + 5 + 2 * 26 + 10, true, h.button, h.pane);
      else
        h.popups->pointer_move(h.button.x + 4, h.button.y + 4, true, h.button, h.pane);
      shown.push_back(std::move(h));
    }
  }
  ui_paint_testing::RenderOptions options;
  // One frame has one clear colour, taken from the light look. The dark panes rely on the full
  // fill each pane gets first.
  options.clear = shown[0].look.palette.clear;
  hub::HeaderBar header;
  header.members_shown = false;
  const auto frame = ui_paint_testing::render_ui(
      *device_, options,
      {[&](ui_paint::UiPainter& p) {
         for (Shown& h : shown) {
           p.fill_rect(h.pane, ui_paint::Rgba::from_linear(h.look.palette.panel));
           p.fill_rect(h.rail_rect, h.look.rows.surface);
           // One header bar serves all four panes, so it is laid out again with each look's table
           // just before it is painted. The 300 matches the header rectangle's width.
           header.layout(h.look.hub.table, {}, 300, 0, 0, test_fonts());
           header.paint(p, h.header, {h.header.x + 300, 0, 0, 44}, std::nullopt);
           h.rail->paint_attention(p);
           h.popups->paint_more_button(p, h.button);
         }
       },
       [&](ui_paint::UiPainter& p) {
         // Popups go in a second callback, apart from the panes, because an open menu overlaps the
         // rail's rows.
         for (Shown& h : shown) h.popups->paint(p, h.button, h.pane);
       }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("hub-rail.png"));
}

TEST_F(HubWidgetsGolden, Widgets) {
  auto& fonts = test_fonts();
  Demo demo;
  const hub::HubView view = demo.view(101);
  hub::Question question;
  question.id = "q-publish";
  question.prompt = "Publish today's commentary to the desk channel?";
  question.description = "The report was reconciled against the close.";
  question.choices = {{"yes", "Publish now"}, {"later", "Publish at 18:00"}, {"no", "Do not publish"}};

  struct Half {
    Look look;
    hub::HeaderBar header;
    std::unique_ptr<hub::MembersPanel> members;
    hub::QuestionCard card = hub::QuestionCard::make();
    hub::MentionState mention;
    std::unique_ptr<hub::RunCard> open_run, closed_run;
    std::optional<ui_core::Label> composer_text;
    float x0 = 0;
    Rect rail, middle, panel, members_rect, composer, mention_rect;
  };
  // Held by pointer so that a half keeps its address when the vector grows.
  std::vector<std::unique_ptr<Half>> halves;
  for (int d = 0; d < 2; ++d) {
    auto h = std::make_unique<Half>();
    h->look = look(d == 1);
    h->x0 = float(d) * 800;
    const float x0 = h->x0;
    // The three header columns fill the half: 120 + 480 + 200 = 800. The members panel reuses the
    // last column, from 44 down to 900.
    h->rail = {x0, 0, 120, 44};
    h->middle = {x0 + 120, 0, 480, 44};
    h->panel = {x0 + 600, 0, 200, 44};
    h->members_rect = {x0 + 600, 44, 200, 856};
    // Header bar.
    h->header.rail_toggle = true;
    h->header.set_members(view.members);
    h->header.set_title(hub::kChannel, "desk-commentary");
    // Laid out after the members and title are set, with the same three widths the header is
    // painted into later.
    h->header.layout(h->look.hub.table, {}, h->rail.width, h->middle.width, h->panel.width, fonts);
    // Members panel.
    h->members = std::make_unique<hub::MembersPanel>();
    h->members->grid.rect = h->members_rect;
    h->members->grid.tree_column_width = h->members_rect.width;
    h->members->set_members(view.members);
    h->members->grid.ensure_rows();
    // This step takes fonts and colours but no painter. The drawing itself happens in the frame
    // callback, so the rows must be ready before it.
    h->members->grid.paint(fonts, h->look.hub.table, 1);
    // Run cards: the acted run disclosed, the quiet one closed.
    auto style = std::make_shared<const markdown::MarkdownStyle>(
        markdown::hubcore::markdown_theme(h->look.theme, h->look.dark, {}));
    // The demo content must hold runs under ids 106 and 123, since both results are dereferenced
    // without a check.
    const hub::TranscriptItem* acted = demo.items.get(106);
    const hub::TranscriptItem* quiet = demo.items.get(123);
    h->open_run = std::make_unique<hub::RunCard>(acted->extra_as<hub::RunDetails>(), acted->body, style);
    h->closed_run = std::make_unique<hub::RunCard>(quiet->extra_as<hub::RunDetails>(), quiet->body, style);
    // Both cards are measured at 470, the width they are painted with below. The two numbers must
    // change together.
    h->open_run->measure(470, fonts);
    h->closed_run->measure(470, fonts);
    // Question card with three options, the second hovered.
    h->card.set_question(question);
    h->card.rect = {x0 + 150, 470, 420, 172};
    h->card.frame_colour = h->look.rows.border;
    h->card.surface = h->look.rows.surface;
    h->card.text_colour = h->look.rows.text;
    h->card.secondary_text = h->look.rows.secondary_text;
    // The card's texts, labels and colours are filled in by hand from here on, with the same
    // question text that was just set.
    h->card.question_block = hub::QuestionCard::text_block(question.prompt, 14, 20, fonts);
    h->card.description_block = hub::QuestionCard::text_block(*question.description, 13, 18, fonts);
    for (const auto& c : question.choices) {
      h->card.option_labels.push_back(ui_core::Label::make(c.label, 13, 18, fonts));
      h->card.option_labels.back().layout(fonts);
    }
    h->card.footer = ui_core::Label::make("\u2026or type a reply below", 12, 17, fonts);
    h->card.footer->layout(fonts);
    // The list starts 62 below the card's top, at 532, and holds three rows of 26, ending at 610.
    // That leaves 32 for the footer above the card's bottom edge at 642. The sides are inset by
    // 10.
    h->card.options.set_viewport({x0 + 160, 470 + 62, 400, 3 * 26}, {x0 + 560, 532, 0, 0}, 26);
    h->card.options.hovered = 1;
    const auto& b = h->look.hub.buttons;
    // One style per choice, three in all. The mask keeps the low 24 bits of the text colour, so
    // 0xFF102030 becomes 0x102030.
    for (std::size_t i = 0; i < 3; ++i)
      h->card.row_styles[i] = {b[i].fill, b[i].border, b[i].overlay, b[i].text & 0xFFFFFF};
    // The square spans x0 + 540 to x0 + 564, which leaves 6 to the card's right edge and 6 to its
    // top.
    h->card.close.rect = {x0 + 150 + 420 - 30, 476, 24, 24};
    h->card.close.colours = {std::pair{ui_paint::Rgba{0, 0, 0, 0}, h->look.rows.secondary_text},
                             std::pair{h->look.rows.hover, h->look.rows.text},
                             std::pair{h->look.rows.hover, h->look.rows.text}};
    // Set last, once the blocks, labels and styles above are filled in.
    h->card.prepared = true;
    // A composer line with a mention being typed, and its popup above it.
    h->composer = {x0 + 150, 780, 420, 40};
    // Ends in a bare @, so the mention has no letters typed after it yet.
    const std::string typed = "Thanks for the numbers @";
    h->composer_text = ui_core::Label::make(typed, 14, 20, fonts);
    h->composer_text->layout(fonts);
    hub::mention::update(h->mention, typed, view.members);
    // The 12 is the inset at which the composer text is painted, so the caret falls right after
    // the typed @.
    const float caret = h->composer.x + 12 + h->composer_text->shown_width;
    // Placement needs the number of matching rows, so the update comes first. The layout then
    // needs the width of the placed rectangle.
    h->mention_rect = hub::mention::place(caret, h->composer, {x0, 0, 800, 900}, h->mention.rows.size(), {});
    hub::mention::layout(h->mention, h->look.hub.table, {}, fonts, h->mention_rect.width);
    // The hover point lies 4 + 26 + 10 = 40 below the popup's top, one step of 26 past the first
    // row.
    h->mention.hover = {h->mention_rect.x + 20, h->mention_rect.y + 4 + 26 + 10};
    halves.push_back(std::move(h));
  }
  ui_paint_testing::RenderOptions options;
  options.clear = halves[0]->look.palette.clear;
  const auto frame = ui_paint_testing::render_ui(
      *device_, options,
      {[&](ui_paint::UiPainter& p) {
         for (auto& hp : halves) {
           Half& h = *hp;
           // Covers the whole half, so the light clear colour never shows behind the dark look.
           p.fill_rect({h.x0, 0, 800, 900}, ui_paint::Rgba::from_linear(h.look.palette.panel));
           p.fill_rect({h.x0, 44, 120, 856}, h.look.rows.surface);
           h.header.paint(p, h.rail, h.middle, h.panel);
           h.members->grid.draw(p);
           // Limits the run cards to the middle column below the header, x0 + 120 to x0 + 600.
           const Rect clip{h.x0 + 120, 44, 480, 856};
           // The fourth-from-last value is the disclosure: 0 for the closed card here, 1 for the
           // open one, which starts 60 lower.
           h.closed_run->paint({h.x0 + 120, 70, 470, 0}, 0.0f, clip, p);
           h.open_run->paint({h.x0 + 120, 130, 470, 0}, 1.0f, clip, p);
           p.bordered_rounded_rect(h.composer, 1, {8, 8, 8, 8}, h.look.rows.border, h.look.rows.background);
           // A 20 high line placed 10 down is centred in the 40 high composer.
           p.text(h.composer_text->buffer, h.composer.x + 12, h.composer.y + 10, h.composer, h.look.rows.text);
         }
       },
       [&](ui_paint::UiPainter& p) {
         for (auto& hp : halves) {
           // The card and the mention popup are painted in the second callback, apart from the
           // panels and run cards they float over.
           hp->card.paint(p);
           hub::mention::paint(hp->mention, p, hp->mention_rect, {});
         }
       }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("hub-widgets.png"));
}

}  // namespace
