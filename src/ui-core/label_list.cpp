// Label lists.
#include "ui-core/label_list.hpp"

namespace ui_core {

// The lambda returns a reference, so a text is copied only when its label is made.
std::vector<Label> labels_for_texts(std::span<const std::string> texts, LabelSize metrics, FontSystem& fonts) {
  return labels_for_choices(texts, [](const std::string& s) -> const std::string& { return s; }, metrics, fonts);
}

}  // namespace ui_core
