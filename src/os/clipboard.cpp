#include "os/clipboard.hpp"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>

#include "os/env.hpp"

namespace os {

namespace {

// The X11 read. The window library asks the clipboard's owner for text
// into a property of its own window and, when the owner refuses (a program
// holding only a picture), reads whatever that property still holds from
// an earlier paste: another program's old text. So on X11 the text is
// asked for here, on a connection of our own, into a property that is
// emptied before each request and deleted as it is read. While waiting for
// the owner the window library's events are pumped, so that it can answer
// when it owns the clipboard itself (an earlier copy). Frame thread only.
class X11Paste {
 public:
  // The process's one connection, opened at the first paste; none when
  // the display cannot be opened.
  static X11Paste* get() {
    static X11Paste paste;
    return paste.display_ != nullptr ? &paste : nullptr;
  }

  std::expected<std::string, ClipboardError> read() {
    // The window library's own requests (an earlier copy's claim on the
    // clipboard) reach the display first.
    SDL_PumpEvents();
    if (XGetSelectionOwner(display_, clipboard_) == None) return std::unexpected(ClipboardError::NoText);
    XDeleteProperty(display_, window_, property_);
    XConvertSelection(display_, clipboard_, utf8_, property_, window_, CurrentTime);
    XFlush(display_);
    // The owner has about a second to answer; a slow one makes the paste
    // give nothing (there is no retry).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    XEvent event;
    bool answered = false;
    while (!answered) {
      SDL_PumpEvents();
      answered = XCheckTypedWindowEvent(display_, window_, SelectionNotify, &event) == True;
      if (answered) break;
      if (std::chrono::steady_clock::now() >= deadline) return std::unexpected(ClipboardError::NoText);
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, 2);
    }
    if (event.xselection.property == None) return std::unexpected(ClipboardError::NoText);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window_, property_, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success) {
      return std::unexpected(ClipboardError::NoText);
    }
    std::optional<std::string> text;
    if (data != nullptr && type == utf8_ && format == 8) text.emplace(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    // A text too large for one property comes in pieces (INCR), which are
    // not read: nothing to paste.
    if (!text) return std::unexpected(ClipboardError::NoText);
    return std::move(*text);
  }

  X11Paste(const X11Paste&) = delete;
  X11Paste& operator=(const X11Paste&) = delete;

 private:
  X11Paste() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    property_ = XInternAtom(display_, "TAVRIN_PASTE", False);
  }
  ~X11Paste() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  Display* display_ = nullptr;
  Window window_ = 0;
  Atom clipboard_ = None, utf8_ = None, property_ = None;
};

bool on_x11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::string_view(driver) == "x11";
}

}  // namespace

std::string clipboard_error_text(ClipboardError error) {
  return error == ClipboardError::Failed ? "Could not place the specified text to the clipboard" : std::string();
}

std::expected<ClipboardHandle, ClipboardError> ClipboardHandle::open() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return std::unexpected(ClipboardError::Busy);
  return ClipboardHandle{};
}

std::expected<std::string, ClipboardError> ClipboardHandle::get_text() {
  if (!open_) return std::unexpected(ClipboardError::Busy);
  struct Closer {
    ClipboardHandle& h;
    ~Closer() { h.close(); }
  } closer{*this};
  std::string text;
  if (X11Paste* x11 = on_x11() ? X11Paste::get() : nullptr) {
    auto read = x11->read();
    if (!read) return std::unexpected(read.error());
    text = std::move(*read);
    // The text ends at its first NUL.
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  } else {
    if (SDL_HasClipboardText() == SDL_FALSE) return std::unexpected(ClipboardError::NoText);
    char* raw = SDL_GetClipboardText();
    if (raw == nullptr) return std::unexpected(ClipboardError::NoText);
    // The library hands back a NUL-terminated copy: the text ends at its
    // first NUL.
    text.assign(raw, std::strlen(raw));
    SDL_free(raw);
  }
  // An empty text is nothing to paste.
  if (text.empty()) return std::unexpected(ClipboardError::NoText);
  if (!is_valid_utf8(text)) return std::unexpected(ClipboardError::Undecodable);
  return text;
}

std::expected<void, ClipboardError> ClipboardHandle::set_text(std::string text) {
  if (!open_) return std::unexpected(ClipboardError::Busy);
  struct Closer {
    ClipboardHandle& h;
    ~Closer() { h.close(); }
  } closer{*this};
  if (SDL_SetClipboardText(text.c_str()) != 0) return std::unexpected(ClipboardError::Failed);
  // On X11 the window library claims the clipboard with a request it only
  // queues on its own connection, while a paste asks for the owner on ours
  // (X11Paste): the display serves the two connections in any order, so on
  // a loaded machine a paste right after the copy could find the earlier
  // owner (or none) and give nothing. The library's own clipboard query is
  // a round trip on its connection, which the display answers only after
  // the queued claim: once it returns, every later request sees the claim.
  if (on_x11()) (void)SDL_HasClipboardText();
  return {};
}

namespace clipboard {

std::optional<std::string> get_text() {
  auto handle = ClipboardHandle::open();
  if (!handle) return std::nullopt;
  auto text = handle->get_text();
  if (!text) return std::nullopt;
  return std::move(*text);
}

void set_text(std::string text) {
  auto handle = ClipboardHandle::open();
  if (!handle) return;
  (void)handle->set_text(std::move(text));
}

}  // namespace clipboard

}  // namespace os
