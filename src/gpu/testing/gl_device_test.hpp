#pragma once
// Test support: a GL device on a hidden SDL window, for test suites that draw
// on llvmpipe. One device per suite, made before its first test and released
// after its last; derive the suite's fixture from `GlDeviceTest` and use
// `device_`. Tests only: it includes SDL and GoogleTest.
#include <SDL.h>
#include <gtest/gtest.h>

#include "gpu/gpu.hpp"

namespace gpu_testing {

class GlDeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("gl test", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    instance_ = new gpu::Instance(gpu::Instance::create_gl());
    auto surface = *instance_->create_surface({window_});
    device_ = new gpu::Device(*gpu::Device::request(*instance_->request_adapter({.compatible_surface = &surface}), {}));
  }
  static void TearDownTestSuite() {
    delete device_;
    delete instance_;
    SDL_DestroyWindow(window_);
    SDL_Quit();
    device_ = nullptr;
    instance_ = nullptr;
    window_ = nullptr;
  }

  static inline SDL_Window* window_ = nullptr;
  static inline gpu::Instance* instance_ = nullptr;
  static inline gpu::Device* device_ = nullptr;
};

}  // namespace gpu_testing
