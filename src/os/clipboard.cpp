#include "os/clipboard.hpp"

#include <SDL.h>

#include <cstring>

#include "os/env.hpp"

namespace os {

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
  if (SDL_HasClipboardText() == SDL_FALSE) return std::unexpected(ClipboardError::NoText);
  char* raw = SDL_GetClipboardText();
  if (raw == nullptr) return std::unexpected(ClipboardError::NoText);
  // The library hands back a NUL-terminated copy: the text ends at its
  // first NUL.
  std::string text(raw, std::strlen(raw));
  SDL_free(raw);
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
