#pragma once
// Clipboard text: the system clipboard read and written as UTF-8 text.
//
// `ClipboardHandle` does one get or one set and reports why it failed;
// the `clipboard::` wrappers are what the application calls: a paste gives
// the text or nothing whatever went wrong, a copy drops any failure
// silently. Frame thread only (the window library's clipboard belongs to
// the thread that runs the event loop). On X11 a read asks the owning
// program for the text and can wait up to about a second when that program
// is slow to answer; there is no retry beyond that. Callers never put a
// credential on the clipboard.
#include <expected>
#include <optional>
#include <string>

namespace os {

enum class ClipboardError {
  Busy,         // the clipboard could not be opened
  NoText,       // no text on the clipboard, or it could not be read
  Undecodable,  // the text is not valid UTF-8
  Failed,       // the text could not be placed on the clipboard
};

// "Could not place the specified text to the clipboard" for `Failed`;
// empty for the others.
std::string clipboard_error_text(ClipboardError error);

class ClipboardHandle {
 public:
  // Busy when no window system is up to hold a clipboard.
  static std::expected<ClipboardHandle, ClipboardError> open();
  // The clipboard's text, cut at its first NUL.
  std::expected<std::string, ClipboardError> get_text();
  std::expected<void, ClipboardError> set_text(std::string text);
  void close() { open_ = false; }

  ClipboardHandle(ClipboardHandle&& other) noexcept : open_(other.open_) { other.open_ = false; }
  ClipboardHandle& operator=(ClipboardHandle&&) = delete;
  ~ClipboardHandle() { close(); }

 private:
  ClipboardHandle() = default;
  bool open_ = true;
};

namespace clipboard {
// Nothing means there is nothing to paste, whatever the reason.
std::optional<std::string> get_text();
// Any failure is dropped: nothing is reported to the user or the log.
void set_text(std::string text);
}  // namespace clipboard

}  // namespace os
