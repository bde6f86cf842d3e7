#pragma once
// `SharedBody`: the body of an inspected item as the hub hands it to the
// event inspector: one immutable buffer shared by every holder, so that the
// drain's hand-over and the inspector's take never copy a payload of tens
// of megabytes on the frame thread. The live hub shares the text of the
// model's own stored event (the buffer keeps the event alive); a document
// built for the inspector, or a text assigned here, is moved into a buffer
// of its own.
//
// Reads as a `const std::string&`. `share` is the hand-over: the buffer
// itself, never a copy. Converting an rvalue body to a `std::string` moves
// the text out only when this body made the buffer and is its one holder;
// otherwise it copies (the buffer is never written while shared). Plain
// value; any thread, like the `shared_ptr` it holds.
#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace hub {

class SharedBody {
 public:
  SharedBody() = default;
  // A text of its own, moved in (implicit: a body is written like a text).
  SharedBody(std::string text) : text_(std::make_shared<std::string>(std::move(text))), owned_(true) {}
  // The given shared buffer; null reads as the empty text.
  explicit SharedBody(std::shared_ptr<const std::string> shared) : text_(std::move(shared)) {}
  SharedBody& operator=(std::string text) {
    *this = SharedBody(std::move(text));
    return *this;
  }

  // The buffer itself (a shared empty text when there is none).
  std::shared_ptr<const std::string> share() const {
    if (text_) return text_;
    return empty_buffer();
  }
  const std::string& str() const { return text_ ? *text_ : *empty_buffer(); }
  operator const std::string&() const& { return str(); }
  operator std::string() && {
    if (owned_ && text_.use_count() == 1) {
      // Made here from a moved text, so not a const object, and held by
      // nothing else: taking it changes what nobody else reads.
      std::string out = std::move(*std::const_pointer_cast<std::string>(text_));
      text_.reset();
      owned_ = false;
      return out;
    }
    return str();
  }
  std::string_view view() const { return str(); }
  const char* data() const { return str().data(); }
  std::size_t size() const { return str().size(); }
  bool empty() const { return str().empty(); }

  friend bool operator==(const SharedBody& a, std::string_view b) { return a.view() == b; }
  // Bodies compare by text. A template, so that a text compared with a body
  // never has two conversions to choose from.
  template <std::same_as<SharedBody> B>
  friend bool operator==(const B& a, const B& b) {
    return a.text_ == b.text_ || a.view() == b.view();
  }

 private:
  static const std::shared_ptr<const std::string>& empty_buffer() {
    static const std::shared_ptr<const std::string> empty = std::make_shared<const std::string>();
    return empty;
  }

  std::shared_ptr<const std::string> text_;
  bool owned_ = false;  // `text_` was made here from a moved text
};

}  // namespace hub
