#pragma once
// Test support: a device on the recording no-op back end, for tests that
// check what a renderer asks of the GPU (buffers made, vertices batched)
// without drawing. Derive the test's fixture from `NoopDeviceTest` and read
// the recorded calls through `hooks`. Tests only: it includes GoogleTest.
#include <gtest/gtest.h>

#include <memory>

#include "gpu/gpu.hpp"
#include "gpu/noop.hpp"

namespace gpu_testing {

struct NoopDeviceTest : ::testing::Test {
  NoopDeviceTest() {
    auto inst = gpu::Instance::create_noop();
    hooks = inst.noop_hooks();
    int window = 0;
    auto surface = *inst.create_surface({&window});
    device = *gpu::Device::request(*inst.request_adapter({.compatible_surface = &surface}), {});
  }
  std::shared_ptr<gpu::noop::Hooks> hooks;
  gpu::Device device;
};

}  // namespace gpu_testing
