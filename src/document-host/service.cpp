/*
 * Serves document requests from an in-process store. Each call is forwarded and returns the
 * store's number wrapped as a RequestId, not the result itself. The caller then repeats advance,
 * which pumps the store, and collects the answers with take_outcomes.
 */
#include "document-host/service.hpp"

namespace document_host {

namespace dp = dashboard_persist;

// Takes its parameters by value and moves them in, so the arm owns its store and step.
StoreArm::StoreArm(HostMode mode, dp::MockStore store, std::string today, DataStep data_step)
    : mode_(mode), store_(std::move(store)), today_(std::move(today)), data_step_(std::move(data_step)) {}

RequestId StoreArm::listing() { return RequestId{store_.listing()}; }
RequestId StoreArm::load(std::string_view id, bool pinned, std::uint32_t version) {
  return RequestId{store_.load(id, pinned, version)};
}
RequestId StoreArm::save(std::string_view id, std::uint32_t base, dp::DefinitionDoc doc) {
  return RequestId{store_.save(id, base, std::move(doc))};
}
// The store keeps no personal halves with a version: the host keeps them in
// the user's record, so only the definition is stored.
RequestId StoreArm::create(std::string name, std::string description, dp::CreatePayload payload) {
  return RequestId{store_.create(std::move(name), std::move(description), std::move(payload.doc))};
}
RequestId StoreArm::rename(std::string_view id, std::string name) { return RequestId{store_.rename(id, std::move(name))}; }
RequestId StoreArm::describe(std::string_view id, std::string text) {
  return RequestId{store_.describe(id, std::move(text))};
}
RequestId StoreArm::set_visibility(std::string_view id, bool organisation) {
  return RequestId{store_.set_visibility(id, organisation ? dp::Visibility::Organisation : dp::Visibility::Private)};
}
RequestId StoreArm::delete_(std::string_view id) { return RequestId{store_.delete_(id)}; }
RequestId StoreArm::history(std::string_view id) { return RequestId{store_.versions(id)}; }

// The store is pumped before the data step, so due answers are released first. The step is
// optional, and calling an empty std::function would throw std::bad_function_call.
void StoreArm::advance(std::uint64_t now_ms) {
  store_.pump(now_ms);
  if (data_step_) data_step_();
}

}  // namespace document_host
