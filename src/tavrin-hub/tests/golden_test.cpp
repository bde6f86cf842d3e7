// Golden pictures of the live transcript cards over a rendered transcript
// (docs/hub-cards.png: the compact and the header message presentation side
// by side, with the event and status cards between the messages) and of the
// event inspector on a nested payload (docs/hub-inspector.png: its Tree and
// Rendered tabs side by side). Light look on the left half, dark on the
// right.
#include <gtest/gtest.h>

#include <tuple>

#include "gpu/testing/gl_device_test.hpp"
#include "hub/inspect.hpp"
#include "json/reader.hpp"
#include "markdown/style.hpp"
#include "tavrin-hub/cards.hpp"
#include "tavrin-hub/kinds.hpp"
#include "tavrin-hub/tests/fixture.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace tavrin_hub {
namespace {

using ui_paint::Rect;
using namespace testing;

// The base fixture supplies the device_ that both tests render on.
class LiveHubGolden : public gpu_testing::GlDeviceTest {};

// One half's colours and styles, kept together so that whatever is drawn with them can hold on to
// the same shared card and markdown styles.
struct Look {
  ui_paint::Theme theme;
  ui_paint::Palette palette;
  std::shared_ptr<hub::CardStyle> cards;
  std::shared_ptr<const markdown::MarkdownStyle> markdown;
};

// Unpacks a colour with alpha in the top byte, then red, green and blue. 0x80FF4000 gives red 255,
// green 64, blue 0 and alpha 128/255, about 0.5. The palette's text colours are packed like this,
// while its fills go through from_linear instead.
ui_paint::Rgba argb(std::uint32_t c) {
  return ui_paint::Rgba{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), float(c >> 24) / 255.0f};
}

// The palette is derived from the theme and the card colours from the palette, so the three are
// set in that order.
Look look(bool dark) {
  Look l;
  l.theme = dark ? ui_paint::Theme::dark() : ui_paint::Theme::light();
  l.palette = ui_paint::Palette::from_theme(l.theme);
  l.cards = std::make_shared<hub::CardStyle>();
  l.cards->surface = ui_paint::Rgba::from_linear(l.palette.sunken);
  l.cards->name = argb(l.palette.text_strong);
  l.cards->secondary = argb(l.palette.text_muted);
  l.cards->pill = ui_paint::Rgba::from_linear(l.palette.control);
  l.markdown = std::make_shared<const markdown::MarkdownStyle>(markdown::hubcore::markdown_theme(l.theme, dark, {}));
  return l;
}

// A desk channel's transcript: people, an agent session and its work.
HubModel transcript_fixture() {
  HubModel m("ana@fx.com");
  m.set_people({person("ana@fx.com", "Ana Lind", 1), person("ben@fx.com", "Ben Ortiz", 2)});
  // The session reads from desk and writes to desk-out. The agent's events below are on desk-out,
  // while the picture is made from the conversation of desk, so this row is what ties the two
  // channels together.
  m.set_sessions({session("s-1", "Desk Agent", "desk", "desk-out")});
  m.set_channel_views({channel("desk", "desk")});
  tavrin::ScheduledWire sched;
  // The result is text that itself holds a JSON document, hence the escaped quotes.
  sched.result = "{\"dataViewSpecDTO\":{\"name\":\"EU positions\"}}";
  tavrin::ProcessingEvent done;
  done.verb = tavrin::Verb::Remove;
  tavrin::LlmCompleteWire call;
  call.text = "t";
  // The call has to be put in place before its members can be set through the arrow.
  call.mcp_call = tavrin::McpCall{};
  call.mcp_call->user_message = "Querying the EU book";
  tavrin::McpCompleteWire result;
  result.text = "42 rows";
  tavrin::FileUploadedWire file;
  file.filename = "eu-book.csv";
  tavrin::EmailWire mail;
  mail.sender_email_address = "ops@broker.com";
  mail.subject = "Settlement **confirmed** for Friday";
  // A fixed time, 9 hours or 32,400,000 ms, keeps the picture independent of the clock. The events
  // are offsets from it: the tool result at 65,000 comes 5 s after its call at 60,000.
  const std::int64_t t = 9 * 3600000;
  auto scheduled = event("e3", "desk", sched, t + 120000, "scheduler", false);
  // event() takes no topic, so this row is built on its own and completed before it joins the
  // list.
  scheduled.topic = "Morning positions";
  m.set_events(std::vector{
      event("e1", "desk", input("Can you check the **EU book** before the close?"), t, "ana@fx.com"),
      event("e2", "desk-out", call, t + 60000, "s-1", false),
      event("e2b", "desk-out", result, t + 65000, "s-1", false),
      scheduled,
      event("e4", "desk-out", done, t + 180000, "s-1", false),
      event("e5", "desk-out", input("The EU book is flat; one break on *DE0001*."), t + 190000, "s-1", false),
      event("e6", "desk", file, t + 240000, "ben@fx.com"),
      event("e7", "desk", mail, t + 300000, "ops@broker.com"),
  });
  return m;
}

TEST_F(LiveHubGolden, Cards) {
  auto& fonts = test_fonts();
  HubModel m = transcript_fixture();
  const auto& items = m.items.conversation_items(*m.channel_ids.lookup("desk"));
  // These pointers refer to items the model holds, so the model must stay alive and unchanged
  // while the cards are built.
  std::vector<const hub::TranscriptItem*> sorted(items.begin(), items.end());
  // The sort is stable, so items with the same time keep the order the model gave them and the
  // picture does not vary.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](auto* a, auto* b) { return a->time_ms < b->time_ms; });
  struct Column {
    Look look;
    float x = 0;
    // Top edge, height and card. They are kept because painting happens later, inside the render
    // callback, and has to use the positions measured here.
    std::vector<std::tuple<float, float, std::unique_ptr<markdown::BlockContent>>> cards;
  };
  std::vector<Column> columns;
  for (int d = 0; d < 2; ++d)
    for (std::uint8_t presentation = 0; presentation < 2; ++presentation) {
      // Columns are 400 wide with a margin of 16, light pair first. The dark look with
      // presentation 1 starts at 800 + 400 + 16 = 1216.
      Column c{look(d == 1), float(d) * 800 + float(presentation) * 400 + 16, {}};
      hub::ItemRenderers registry;
      transcript::kind_table(registry, presentation, c.look.cards);
      float y = 16;
      for (const auto* item : sorted) {
        auto card = registry.render(*item, c.look.markdown);
        card->finish();
        // The width is the column less both margins, 400 - 32 = 368. The measured height also
        // places the next card: a first card 50 high ends at 66, and the second starts at 76.
        const float h = card->layout(368, fonts);
        c.cards.emplace_back(y, h, std::move(card));
        y += h + 10;
      }
      columns.push_back(std::move(c));
    }
  ui_paint_testing::RenderOptions options;
  // There is one clear colour for the whole frame, taken from the light look; the dark columns get
  // their background from the panel fill below.
  options.clear = columns[0].look.palette.clear;
  const auto frame = ui_paint_testing::render_ui(
      *device_, options, {[&](ui_paint::UiPainter& p) {
        for (auto& c : columns) {
          // Taking the margin off again gives the column's left edge. The fill must come before
          // the cards, or it would cover them.
          p.fill_rect({c.x - 16, 0, 400, 900}, ui_paint::Rgba::from_linear(c.look.palette.panel));
          // The clip is the column itself, so a card running past its side or below 900 is cut and
          // cannot spill into the neighbour.
          const Rect clip{c.x - 16, 0, 400, 900};
          for (auto& [y, h, card] : c.cards) card->paint({c.x, y, 368, h}, clip, markdown::PaintExtra{}, p);
        }
      }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("hub-cards.png"));
}

TEST_F(LiveHubGolden, Inspector) {
  auto& fonts = test_fonts();
  const std::string payload =
      "{\"desk\":\"EU\",\"positions\":[{\"isin\":\"DE0001\",\"qty\":1500,\"flat\":false},"
      "{\"isin\":\"FR0002\",\"qty\":-200,\"flat\":true}],\"meta\":{\"source\":\"close\",\"checked\":null}}";
  struct Shown {
    Look look;
    hub::InspectLook colours;
    std::unique_ptr<hub::InspectPane> pane;
  };
  std::vector<Shown> shown;
  for (int d = 0; d < 2; ++d)
    for (int tab = 0; tab < 2; ++tab) {
      // One pane for each look and tab, in the order light tree, light rendered, dark tree, dark
      // rendered, at x 0, 400, 800 and 1200.
      Shown s{look(d == 1), {}, nullptr};
      const auto& pal = s.look.palette;
      s.colours.header_fill = ui_paint::Rgba::from_linear(pal.sunken);
      s.colours.separator = argb(pal.text_muted);
      // Replaces the alpha that argb() took from the packed colour, so the line is drawn faint in
      // both looks.
      s.colours.separator.a = 0.3f;
      s.colours.text = argb(pal.text_strong);
      s.colours.dim_text = argb(pal.text_muted);
      s.colours.panel_fill = ui_paint::Rgba::from_linear(pal.control);
      s.pane = std::make_unique<hub::InspectPane>(s.look.markdown);
      s.pane->apply_look(s.colours);
      s.pane->layout({float(d) * 800 + float(tab) * 400, 0, 400, 900});
      s.pane->open_event(hub::EventHeader{3, "Desk Agent", "positions", 7, 9 * 3600000});
      auto [p, v] = hub::inspect::make_payload(payload);
      s.pane->set_payload(p, v, false);
      // The tab's place is asked for only after layout() has given the pane its rectangle.
      const auto r = s.pane->tab_rect(tab == 0 ? hub::inspect::kTree : hub::inspect::kRendered);
      // The tab is chosen by a press 2 units inside its corner, the way a user would do it, so the
      // picture also depends on the pane's hit testing.
      s.pane->pointer_down(r.x + 2, r.y + 2);
      s.pane->prepare_labels(fonts, s.colours, 0);
      // Steps the pane in 16 ms ticks until it reports nothing left to animate, so the picture
      // shows the settled state and not a moment in between. The loop ends only when animate()
      // returns false.
      while (s.pane->animate(0.016f, fonts)) {
      }
      shown.push_back(std::move(s));
    }
  ui_paint_testing::RenderOptions options;
  options.clear = shown[0].look.palette.clear;
  const auto frame = ui_paint_testing::render_ui(*device_, options, {[&](ui_paint::UiPainter& p) {
                                                   for (auto& s : shown) {
                                                     const Rect r = s.pane->content_rect();
                                                     // The fill starts 10 to the left of the content and
                                                     // goes down before the pane, which is then painted
                                                     // over it, with its markdown last.
                                                     p.fill_rect({r.x - 10, 0, 400, 900},
                                                                 ui_paint::Rgba::from_linear(s.look.palette.panel));
                                                     s.pane->paint(p);
                                                     s.pane->paint_markdown(p);
                                                   }
                                                 }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("hub-inspector.png"));
}

}  // namespace
}  // namespace tavrin_hub
