#include <gtest/gtest.h>

#include "document-host/records.hpp"

namespace document_host {
namespace {

TEST(Records, PlaceholderCompiles) { EXPECT_EQ(RequestId{7}.debug(), "RequestId(7)"); }

}  // namespace
}  // namespace document_host
