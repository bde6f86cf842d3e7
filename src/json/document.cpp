/*
 * Builds a document from writer calls, folds the repeated names of a buffered copy, and searches a
 * document for invalid UTF-8. An open container waits on the stack until it closes. It then enters
 * its parent through the same put that takes scalars, or becomes the root when the stack is empty.
 */
#include "json/document.hpp"

#include "base/utf8.hpp"

namespace json {

void DocumentWriter::put(Value v) {
  if (stack_.empty()) {
    root_ = std::move(v);
    return;
  }
  Value& top = stack_.back().value;
  if (Array* a = top.if_array()) {
    a->push_back(std::move(v));
  } else {
    top.as_object().insert(std::move(key_), std::move(v));
    key_.clear();
  }
}

void DocumentWriter::close() {
  // Members written inside the container have reused `key_` since it opened, so its saved name is
  // restored before put files it. Needs an open container.
  Open done = std::move(stack_.back());
  stack_.pop_back();
  key_ = std::move(done.key);
  put(std::move(done.value));
}

Value into_document(Value buffered) {
  if (Array* a = buffered.if_array()) {
    for (Value& item : *a) item = into_document(std::move(item));
    return buffered;
  }
  Object* o = buffered.if_object();
  if (!o) return buffered;
  Object out;
  for (Member& m : o->take_members()) out.insert(std::move(m.key), into_document(std::move(m.value)));
  return Value(std::move(out));
}

Failure check_utf8(const Value& v) {
  std::vector<const Value*> todo{&v};
  while (!todo.empty()) {
    const Value* at = todo.back();
    todo.pop_back();
    switch (at->kind()) {
      case Kind::String:
        if (!base::utf8::is_valid(at->as_string())) return Error{"invalid unicode code point"};
        break;
      case Kind::Array:
        for (const Value& item : at->as_array()) todo.push_back(&item);
        break;
      case Kind::Object:
        for (const Member& m : at->as_object()) {
          if (!base::utf8::is_valid(m.key)) return Error{"invalid unicode code point"};
          todo.push_back(&m.value);
        }
        break;
      default:
        break;
    }
  }
  return {};
}

}  // namespace json
