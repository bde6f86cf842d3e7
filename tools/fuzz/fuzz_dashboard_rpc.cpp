// libFuzzer target: the agents' dashboard calls.
//
// The input's first line is the frame's type name, the rest its body (so the
// fuzzer finds the request types); the body is also read under each of the
// request types the client answers. A request or a refusal, never a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tavrin/dashboard_rpc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = text.find('\n');
  const std::string_view type = cut == std::string_view::npos ? text : text.substr(0, cut);
  const std::string_view body = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  (void)tavrin::dashboard_rpc::parse_request(type, body);
  for (std::string_view known : {"ListDashboardViewsRequest", "GetDashboardViewRequest",
                                 "ApplyDataViewToDashboardRequest", "CreateDashboardViewRequest",
                                 "ListDataTypesRequest"}) {
    (void)tavrin::dashboard_rpc::parse_request(known, text);
  }
  return 0;
}
