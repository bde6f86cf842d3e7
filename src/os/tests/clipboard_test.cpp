// Clipboard text round trips through the window system (runs under Xvfb).
#include "os/clipboard.hpp"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "window-loop/testing/private_display.hpp"

namespace {

// Another program on the display that takes the clipboard and offers the
// formats it was given, each answered with its bytes; asked for any other
// format it refuses (no property), as a program holding only a picture
// does. It runs on its own connection and thread, answering requests until
// it is destroyed or loses the clipboard.
class ClipboardOwner {
 public:
  explicit ClipboardOwner(std::vector<std::pair<std::string, std::string>> formats) : formats_(std::move(formats)) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    targets_ = XInternAtom(display_, "TARGETS", False);
    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
    owns_ = XGetSelectionOwner(display_, clipboard_) == window_;
    XFlush(display_);
    if (owns_) thread_ = std::thread([this] { run(); });
  }
  ~ClipboardOwner() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (display_ != nullptr) {
      XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
  }
  bool owns() const { return owns_; }
  // The formats asked for, by name, in order.
  std::vector<std::string> asked() {
    std::lock_guard lock(mu_);
    return asked_;
  }

 private:
  void run() {
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    while (!stop_) {
      while (XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == SelectionRequest) answer(e.xselectionrequest);
      }
      poll(&fd, 1, 10);
    }
  }
  void answer(const XSelectionRequestEvent& request) {
    char* name = XGetAtomName(display_, request.target);
    const std::string target = name ? name : "";
    if (name) XFree(name);
    {
      std::lock_guard lock(mu_);
      asked_.push_back(target);
    }
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;  // refused unless offered below
    const Atom property = request.property != None ? request.property : request.target;
    if (request.target == targets_) {
      std::vector<Atom> atoms{targets_};
      for (const auto& f : formats_) atoms.push_back(XInternAtom(display_, f.first.c_str(), False));
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
      reply.property = property;
    } else {
      for (const auto& [format, bytes] : formats_) {
        if (format != target) continue;
        XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        reply.property = property;
      }
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
  }

  std::vector<std::pair<std::string, std::string>> formats_;
  Display* display_ = nullptr;
  Window window_ = 0;
  Atom clipboard_ = None, targets_ = None;
  bool owns_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> asked_;
};

TEST(Clipboard, WithoutAWindowSystemItIsBusyAndPasteGivesNothing) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_EQ(os::ClipboardHandle::open().error(), os::ClipboardError::Busy);
  EXPECT_EQ(os::clipboard::get_text(), std::nullopt);
  os::clipboard::set_text("dropped");  // silently
  EXPECT_EQ(os::clipboard_error_text(os::ClipboardError::Failed),
            "Could not place the specified text to the clipboard");
  EXPECT_EQ(os::clipboard_error_text(os::ClipboardError::NoText), "");
}

// The clipboard is one per display, and other tests of the run (a program
// run's copy, an editor's) take it on the run's shared display at any
// moment: a read in the middle of a test here would find their text, or no
// owner once their process ended. These tests run on a display of their
// own, started once per process, or on the run's display when no server can
// be started here.
class ClipboardX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static window_loop::testing::PrivateDisplay display;
    if (!display.name().empty()) ::setenv("DISPLAY", display.name().c_str(), 1);
  }
  void SetUp() override {
    // Another program's clipboard may be served from a second thread of
    // this process (`ClipboardOwner`).
    XInitThreads();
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

TEST_F(ClipboardX11, APictureOnlyClipboardGivesNothingToPaste) {
  const std::string png("\x89PNG\r\n\x1a\n", 8);
  {
    // Another program's text is pasted.
    ClipboardOwner text({{"UTF8_STRING", "from elsewhere"}, {"image/png", png}});
    ASSERT_TRUE(text.owns());
    EXPECT_EQ(os::clipboard::get_text(), "from elsewhere");
  }
  // Then a program that holds only a picture: nothing to paste, neither
  // the earlier text nor the picture's bytes.
  ClipboardOwner picture({{"image/png", png}});
  ASSERT_TRUE(picture.owns());
  EXPECT_EQ(os::clipboard::get_text(), std::nullopt);
  auto h = os::ClipboardHandle::open();
  ASSERT_TRUE(h);
  const auto read = h->get_text();
  ASSERT_FALSE(read.has_value()) << *read;
  EXPECT_EQ(read.error(), os::ClipboardError::NoText);
  // The paste asked the picture's owner for text, which it refused.
  const std::vector<std::string> asked = picture.asked();
  EXPECT_FALSE(asked.empty());
  for (const std::string& format : asked) EXPECT_NE(format, "image/png");
  // A copy takes the clipboard back and pastes as usual.
  os::clipboard::set_text("ours again");
  EXPECT_EQ(os::clipboard::get_text(), "ours again");
}

}  // namespace
