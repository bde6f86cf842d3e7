#include "tavrin-hub/kinds.hpp"


namespace tavrin_hub::transcript {

KindStyles kind_defaults() {
  KindStyles k;
  k.emplace(kind::message, KindStyle{0, "", true, true});
  k.emplace(kind::email, KindStyle{0, "", true, true});
  k.emplace(kind::file, KindStyle{0, "", true, true});
  k.emplace(kind::event, KindStyle{0, "", true, true});
  k.emplace(kind::scheduled, KindStyle{0, "", true, false});
  k.emplace(kind::tool_call, KindStyle{0, "", true, false});
  k.emplace(kind::tool_result, KindStyle{0, "", true, false});
  k.emplace(kind::processing, KindStyle{0, "", true, false});
  k.emplace(kind::question, KindStyle{2, "answer", true, false});
  return k;
}

}  // namespace tavrin_hub::transcript
