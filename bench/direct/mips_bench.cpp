// The mip chain of a 1600 x 960 picture on the GPU (run under Xvfb): one
// prepared chain re-recorded per iteration, timed to the GPU's completion.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "dashboard-gfx/mips.hpp"
#include "gpu/gpu.hpp"

namespace {

void BM_MipChain1600x960(benchmark::State& state) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no video");
    return;
  }
  // The hidden window only gives the GL instance something to make its surface from. Its 32 x 32
  // size has no bearing on the 1600 x 960 texture being measured.
  SDL_Window* window = SDL_CreateWindow("mips bench", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  {
    // This scope makes the device, surface and instance go away before the window they were made
    // from is destroyed and SDL shuts down.
    gpu::Instance instance = gpu::Instance::create_gl();
    auto surface = *instance.create_surface({window});
    gpu::Device device = *gpu::Device::request(*instance.request_adapter({.compatible_surface = &surface}), {});
    const auto fmt = gpu::TextureFormat::Rgba8UnormSrgb;
    dashboard_gfx::MipGen gen(device, fmt);
    const std::uint32_t levels = dashboard_gfx::full_mip_levels(1600, 960);
    const gpu::Texture t = device.create_texture({.label = "picture", .width = 1600, .height = 960,
                                                  .mip_level_count = levels, .format = fmt,
                                                  .usage = gpu::TextureUsage::TextureBinding |
                                                           gpu::TextureUsage::RenderAttachment});
    {
      // Prepared once, outside the loop, so an iteration pays only for encoding, submitting and
      // waiting. The inner braces release the chain before the texture it was prepared for is
      // destroyed.
      const auto chain = gen.prepare_chain(t, levels);
      for (auto _ : state) {
        auto enc = device.create_command_encoder("mips");
        gen.encode_chain(enc, chain);
        device.submit(std::move(enc));
        // Without this wait the loop would time the submission alone, and work would queue up from
        // one iteration to the next.
        device.poll(true);
      }
      state.counters["levels"] = levels;
    }
    device.destroy(t);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
}
BENCHMARK(BM_MipChain1600x960)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
