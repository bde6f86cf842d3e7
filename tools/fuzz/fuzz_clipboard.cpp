// libFuzzer target: the clipboard text read on paste (`os::clipboard`),
// with another program on the display owning the clipboard and answering
// the paste with the input's bytes. Runs on an X display (scripts/fuzz-json.sh
// starts it under xvfb-run).
//
// A thread of this target plays the other program on a connection of its
// own: it claims the clipboard before each paste and answers the request
// with the bytes as the input's first byte says: as UTF-8 text (the usual
// answer), as another type, in 16- or 32-bit units, as the piecewise (INCR)
// form, as a refusal, or not at all (no owner). Or the paste follows a copy
// of the bytes by this program itself, whose window library then answers.
// The paste must give exactly the answered text cut at its first NUL, and
// only when that is non-empty, well-formed UTF-8 sent as 8-bit UTF-8 text;
// nothing otherwise, and the handle must say why.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <SDL.h>
#include <poll.h>
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "os/clipboard.hpp"

namespace {

[[noreturn]] void wrong(const char* what) {
  std::fprintf(stderr, "fuzz_clipboard: %s\n", what);
  std::abort();
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past
// U+10FFFF. Written out here, not taken from the code under test.
bool well_formed(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0, min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (s.size() - i < n + 1) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

enum class Answer : std::uint8_t { Utf8, String, Units16, Units32, Incr, Refuse, NoOwner, OwnCopy };
constexpr std::uint8_t kAnswers = 8;

// The other program: one connection and one window, on a thread of its own.
class Owner {
 public:
  static Owner& get() {
    static Owner* owner = new Owner();  // lives for the process: its thread runs until the end
    return *owner;
  }

  // Claims the clipboard (or gives it up) for the next paste, which it
  // answers as `answer` says with `bytes`; returns once the display holds
  // the claim.
  void prepare(Answer answer, std::string bytes) {
    std::unique_lock lock(mu_);
    answer_ = answer;
    bytes_ = std::move(bytes);
    done_ = false;
    const char wake = 1;
    if (::write(wake_[1], &wake, 1) != 1) wrong("wake-up pipe");
    cv_.wait(lock, [&] { return done_; });
  }

 private:
  Owner() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) wrong("no X display (run under xvfb-run)");
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    incr_ = XInternAtom(display_, "INCR", False);
    XSync(display_, False);
    if (::pipe(wake_) != 0) wrong("pipe");
    std::thread([this] { loop(); }).detach();
  }

  void loop() {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    while (true) {
      while (XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == SelectionRequest) answer(e.xselectionrequest);
      }
      if (::poll(fds, 2, 100) <= 0) continue;
      if (fds[1].revents & POLLIN) {
        char drain[16];
        (void)::read(wake_[0], drain, sizeof drain);
        std::lock_guard lock(mu_);
        if (!done_) {
          XSetSelectionOwner(display_, clipboard_, answer_ != Answer::NoOwner ? window_ : None, CurrentTime);
          XSync(display_, False);
          done_ = true;
          cv_.notify_all();
        }
      }
    }
  }

  void answer(const XSelectionRequestEvent& request) {
    Answer answer;
    std::string bytes;
    {
      std::lock_guard lock(mu_);
      answer = answer_;
      bytes = bytes_;
    }
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    const Atom property = request.property != None ? request.property : request.target;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    switch (answer) {
      case Answer::Utf8:
      case Answer::String: {
        const Atom type = answer == Answer::Utf8 ? request.target : XA_STRING;
        XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace, data, int(bytes.size()));
        reply.property = property;
        break;
      }
      case Answer::Units16:
        XChangeProperty(display_, request.requestor, property, request.target, 16, PropModeReplace, data,
                        int(bytes.size() / 2));
        reply.property = property;
        break;
      case Answer::Units32: {
        // Xlib takes 32-bit items as longs.
        std::vector<long> items(bytes.size() / 4);
        for (std::size_t i = 0; i < items.size(); ++i)
          items[i] = long(std::uint32_t(data[4 * i]) | std::uint32_t(data[4 * i + 1]) << 8 |
                          std::uint32_t(data[4 * i + 2]) << 16 | std::uint32_t(data[4 * i + 3]) << 24);
        XChangeProperty(display_, request.requestor, property, request.target, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.data()), int(items.size()));
        reply.property = property;
        break;
      }
      case Answer::Incr: {
        const long total = long(bytes.size());
        XChangeProperty(display_, request.requestor, property, incr_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&total), 1);
        reply.property = property;
        break;
      }
      default:
        break;  // refused
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
  }

  Display* display_ = nullptr;
  Window window_ = 0;
  Atom clipboard_ = None, utf8_ = None, incr_ = None;
  int wake_[2] = {-1, -1};
  std::mutex mu_;
  std::condition_variable cv_;
  Answer answer_ = Answer::Refuse;
  std::string bytes_;
  bool done_ = true;
};

}  // namespace

// The window library's video set-up, the reader's own connection (opened at
// the first paste) and the other program's connection: each made once, for
// the process, with the leak check off.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __lsan_disable();
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) wrong("the window library's video did not start (run under xvfb-run)");
  Owner::get().prepare(Answer::Utf8, "warm-up");
  (void)os::clipboard::get_text();
  os::clipboard::set_text("warm-up");
  (void)os::clipboard::get_text();
  __lsan_enable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto answer = static_cast<Answer>(data[0] % kAnswers);
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A copy of our own takes the clipboard from the other program; else the
  // other program claims it again (or gives it up) for this paste.
  if (answer == Answer::OwnCopy) os::clipboard::set_text(bytes);
  else Owner::get().prepare(answer, bytes);

  // What the paste must give.
  std::optional<std::string> want;
  bool undecodable = false;
  if (answer == Answer::Utf8 || answer == Answer::OwnCopy) {
    std::string text = bytes.substr(0, bytes.find('\0'));
    if (!text.empty()) {
      if (well_formed(text)) want = std::move(text);
      else undecodable = true;
    }
  }

  auto handle = os::ClipboardHandle::open();
  if (!handle) wrong("the clipboard did not open");
  const auto got = handle->get_text();
  if (want) {
    if (!got || *got != *want) wrong("the paste did not give the answered text");
  } else {
    if (got) wrong("the paste gave text where there is none to give");
    const os::ClipboardError expect = undecodable ? os::ClipboardError::Undecodable : os::ClipboardError::NoText;
    if (got.error() != expect) wrong("the paste's failure names the wrong reason");
  }
  if (handle->get_text().has_value()) wrong("a used handle read again");
  if (os::clipboard::get_text() != want) wrong("the paste wrapper and the handle disagree");
  return 0;
}
