// The client's side of the event inspector: the hub's resolve ask as the
// window takes it, and the look the window reads.
#include <gtest/gtest.h>

#include "tavrin-client/inspector_host.hpp"
#include "inspector-window/inspector_window.hpp"
#include "ui-paint/theme.hpp"

namespace {

using namespace tavrin_client;

TEST(InspectorHost, TheHubsInspectRequestBecomesTheResolveAsk) {
  hub_slot::InspectRequest r;
  r.event = 42;
  r.kind = "ScheduledMcpComplete";
  r.title = "Holdings Watch";
  r.time_ms = 1789308300000;
  r.body = R"({"a":1})";
  r.resolves = 41;  // the earlier item this one settles: the header says "resolves #41"
  const inspector_window::ResolveAsk ask = take_resolve_ask(r);
  EXPECT_EQ(ask.header.number, 42u);
  EXPECT_EQ(ask.header.subject, "ScheduledMcpComplete");
  EXPECT_EQ(ask.header.author, "Holdings Watch");
  EXPECT_EQ(ask.header.time, 1789308300000);
  EXPECT_EQ(ask.header.resolves, std::optional<std::uint64_t>(41));
  ASSERT_TRUE(ask.payload);
  EXPECT_EQ(*ask.payload, R"({"a":1})");
}

TEST(InspectorHost, TheTickTakesTheRequestsBodyIntoTheAskWithoutACopy) {
  hub_slot::InspectRequest r;
  r.event = 7;
  r.kind = "Input";
  r.title = "general";
  r.body = std::string(1 << 20, 'x') + R"({"a":1})";
  const std::string body = r.body;
  const char* bytes = r.body.data();
  const inspector_window::ResolveAsk ask = take_resolve_ask(r);
  EXPECT_EQ(ask.header.number, 7u);
  EXPECT_EQ(ask.header.subject, "Input");
  EXPECT_EQ(ask.header.author, "general");
  ASSERT_TRUE(ask.payload);
  EXPECT_EQ(*ask.payload, body);
  EXPECT_EQ(ask.payload->data(), bytes) << "the payload is the request's own buffer, moved";
  EXPECT_TRUE(r.body.empty()) << "the request is left without its body";
}

TEST(InspectorHost, TheLookVersionMovesWithTheThemeSizeAndFont) {
  ClientApp c;
  auto look = std::make_shared<Look>();
  c.look = look;
  const inspector_window::WindowLook a = inspector_look(c);
  *c.theme_index = 1;
  const inspector_window::WindowLook b = inspector_look(c);
  EXPECT_NE(a.version, b.version) << "a new theme restyles";
  EXPECT_TRUE(inspector_window::is_dark_look(b.theme));
  look->size = 7;
  ++look->version;
  const inspector_window::WindowLook d = inspector_look(c);
  EXPECT_NE(d.version, b.version);
  EXPECT_EQ(d.size, 2) << "clamped to the large preset";
}

// The inspector takes the derived hub look: white under the light look, the
// raised colour under the dark ones, where the plain window theme has its
// window colour.
TEST(InspectorHost, TheLookIsTheDerivedHubLook) {
  ClientApp c;
  c.look = std::make_shared<Look>();
  for (const std::uint32_t index : {0u, 1u, 2u}) {
    SCOPED_TRACE(index);
    *c.theme_index = index;
    const ui_paint::Theme plain = ui_paint::theme_for_window(index);
    const ui_paint::Rgba want = index == 0 ? ui_paint::Rgba{255, 255, 255, 1.0f} : plain.raised();
    const ui_paint::Rgba got = inspector_look(c).theme.window();
    EXPECT_EQ(got.r, want.r);
    EXPECT_EQ(got.g, want.g);
    EXPECT_EQ(got.b, want.b);
  }
}

}  // namespace
