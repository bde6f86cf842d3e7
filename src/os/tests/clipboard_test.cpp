// Clipboard text round trips through the window system (runs under Xvfb).
#include "os/clipboard.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(Clipboard, WithoutAWindowSystemItIsBusyAndPasteGivesNothing) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_EQ(os::ClipboardHandle::open().error(), os::ClipboardError::Busy);
  EXPECT_EQ(os::clipboard::get_text(), std::nullopt);
  os::clipboard::set_text("dropped");  // silently
  EXPECT_EQ(os::clipboard_error_text(os::ClipboardError::Failed),
            "Could not place the specified text to the clipboard");
  EXPECT_EQ(os::clipboard_error_text(os::ClipboardError::NoText), "");
}

class ClipboardX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // X11 selections need a window to own them.
    window_ = SDL_CreateWindow("clipboard", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SDL_Window* window_ = nullptr;
};

TEST_F(ClipboardX11, TextRoundTripsAndCutsAtTheFirstNul) {
  const std::string cases[] = {"plain", "caf\xC3\xA9 \xF0\x9F\x98\x80 outside the BMP", "line\nbreaks\ttabs"};
  for (const std::string& c : cases) {
    os::clipboard::set_text(c);
    EXPECT_EQ(os::clipboard::get_text(), c);
  }
  os::clipboard::set_text(std::string("before\0after", 12));
  EXPECT_EQ(os::clipboard::get_text(), "before");
  auto h = os::ClipboardHandle::open();
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->set_text("once"));
  // A handle does one operation: it is closed afterwards.
  EXPECT_EQ(h->get_text().error(), os::ClipboardError::Busy);
}

TEST_F(ClipboardX11, AnEmptyClipboardGivesNothingToPaste) {
  os::clipboard::set_text("earlier");
  ASSERT_EQ(os::clipboard::get_text(), "earlier");
  // Copying an empty text replaces what was there; the window library
  // reports an empty clipboard as holding no text, so a paste finds nothing
  // and leaves the focused target untouched (never the earlier text).
  os::clipboard::set_text("");
  EXPECT_EQ(os::clipboard::get_text(), std::nullopt);
  auto h = os::ClipboardHandle::open();
  ASSERT_TRUE(h);
  EXPECT_EQ(h->get_text().error(), os::ClipboardError::NoText);
  // A text that is only a NUL is empty too.
  os::clipboard::set_text(std::string("\0tail", 5));
  EXPECT_EQ(os::clipboard::get_text(), std::nullopt);
}

}  // namespace
