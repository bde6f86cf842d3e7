// The front end over the recording no-op back end: validation names the
// wrong call, encoders replay in order, maps and acquires answer what the
// hooks say.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "gpu/gpu.hpp"
#include "gpu/noop.hpp"

namespace gpu {
namespace {

// The tests run the public gpu API over a no-op back end that keeps a log and can be told what to
// answer. Each test gets a fresh instance, surface and device from the fixture, makes calls
// through the device, then checks three places: the messages gathered in errors, the returned
// values, and the counters and log in hooks. The error handler runs during the failing call, so a
// test can read errors on the very next line. Hooks work in the other direction too: a status
// queued there is used up by a later map, read or acquire.
struct NoopDevice : ::testing::Test {
  NoopDevice() {
    inst = Instance::create_noop();
    hooks = inst.noop_hooks();
    int fake_window = 0;
    surface = *inst.create_surface({&fake_window});
    // The surface has to exist first, because the adapter is asked for by compatibility with it.
    auto adapter = inst.request_adapter({.compatible_surface = &surface});
    // The 4096 limit is what the size tests run into: widths of 5000 and 4097 are refused, while
    // 4096 itself passes. The timestamp feature is requested for the query set test.
    device = *Device::request(*adapter, {.required_features = Feature::TimestampQuery,
                                          .required_limits = {.max_texture_dimension_2d = 4096}});
    device.set_error_handler([this](const Error& e) { errors.push_back(e.message); });
  }
  // The default label "t" turns up in expected messages and log entries, so changing it breaks
  // those strings. The default usage lets a target be both drawn to and copied from.
  Texture target(std::uint32_t w, std::uint32_t h, std::uint32_t samples, TextureFormat f = TextureFormat::Rgba8UnormSrgb,
                 std::uint32_t usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc, const char* label = "t") {
    return device.create_texture({.label = label, .width = w, .height = h, .sample_count = samples, .format = f, .usage = usage});
  }
  Instance inst;
  // Shared with the back end, so a value set here after the device exists still takes effect.
  std::shared_ptr<noop::Hooks> hooks;
  Surface surface;
  Device device;
  std::vector<std::string> errors;
};

TEST_F(NoopDevice, HasNoWorkWatch) { EXPECT_EQ(device.create_work_watch(), nullptr); }

TEST_F(NoopDevice, ResourceValidationNamesTheCall) {
  struct Case {
    // Takes the fixture as a parameter, so the lambdas in the table need no captures.
    std::function<void(NoopDevice&)> call;
    const char* expected;
  } cases[] = {
      {[](NoopDevice& f) { f.device.create_buffer({.label = "vb", .size = 64}); }, "create_buffer \"vb\": usage is empty"},
      {[](NoopDevice& f) {
         f.device.create_buffer({.label = "rb", .size = 64, .usage = BufferUsage::MapRead | BufferUsage::Vertex});
       },
       "create_buffer \"rb\": MapRead combines only with CopyDst"},
      {[](NoopDevice& f) {
         f.device.create_texture({.label = "big", .width = 5000, .height = 10, .format = TextureFormat::R8Unorm,
                                  .usage = TextureUsage::CopyDst});
       },
       "create_texture \"big\": size 5000x10 exceeds max_texture_dimension_2d 4096"},
      {[](NoopDevice& f) {
         f.device.create_texture({.label = "ms", .width = 8, .height = 8, .sample_count = 2,
                                  .format = TextureFormat::Rgba8Unorm, .usage = TextureUsage::RenderAttachment});
       },
       "create_texture \"ms\": sample_count 2 is not 1 or 4"},
      {[](NoopDevice& f) {
         f.device.create_texture({.label = "e", .width = 0, .height = 8, .format = TextureFormat::Rgba8Unorm,
                                  .usage = TextureUsage::RenderAttachment});
       },
       "create_texture \"e\": size 0x8 is empty"},
      {[](NoopDevice& f) {
         // Creating the buffer is valid here, and 16 bytes at 0 would fit, which leaves the
         // missing usage as the one thing to report.
         auto b = f.device.create_buffer({.label = "u", .size = 16, .usage = BufferUsage::Uniform});
         std::uint32_t x[4]{};
         f.device.write_buffer(b, 0, x, 16);
       },
       "write_buffer \"u\": the buffer lacks CopyDst usage"},
      {[](NoopDevice& f) {
         // With CopyDst present the check gets as far as the range: 8 + 16 = 24, past the end of a
         // 16 byte buffer.
         auto b = f.device.create_buffer({.label = "u", .size = 16, .usage = BufferUsage::Uniform | BufferUsage::CopyDst});
         std::uint32_t x[8]{};
         f.device.write_buffer(b, 8, x, 16);
       },
       "write_buffer \"u\": 16 bytes at 8 overrun the buffer's 16"},
  };
  for (const auto& c : cases) {
    // Messages pile up over the fixture's life, so each case starts from an empty list to count
    // only its own.
    errors.clear();
    c.call(*this);
    // Exactly one message is required: a refused call must not set off a second error. The assert
    // also guards the index below, and prints the expected text to tell which case failed.
    ASSERT_EQ(errors.size(), 1u) << c.expected;
    EXPECT_EQ(errors[0], c.expected);
  }
}

TEST_F(NoopDevice, PassValidationRefusesTheEncoderAtSubmit) {
  // The 4 sample view resolving into a single sample one is a legal pairing, and the formats
  // match. Only the size differs, 64x32 against 32x32.
  auto ms = target(64, 32, 4);
  auto single = target(64, 32, 1);
  auto other = target(32, 32, 1, TextureFormat::Rgba8UnormSrgb, TextureUsage::RenderAttachment, "small");
  auto ms_view = device.create_view(ms, {.label = "window msaa"});
  auto other_view = device.create_view(other, {.label = "small"});
  ColorAttachment ca{.view = ms_view, .resolve_target = other_view};
  auto enc = device.create_command_encoder("frame");
  auto pass = enc.begin_render_pass({.label = "hud", .color_attachments = {&ca, 1}});
  // Ending a refused pass must stay quiet, otherwise the count of one error below would not hold.
  pass.end();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "begin_render_pass \"hud\": resolve target \"small\" is 32x32, the pass is 64x32 (encoder \"frame\")");
  EXPECT_FALSE(enc.valid());
  // A refused submit returns 0; an accepted one returns something else, as other tests check.
  EXPECT_EQ(device.submit(std::move(enc)), 0u);
  EXPECT_EQ(errors.back(), "submit: encoder \"frame\" is invalid after an earlier error; nothing ran");
  // The log has no submit entry, so the refusal happened before the back end was reached.
  EXPECT_EQ(hooks->count("submit"), 0u);
  (void)single;
}

TEST_F(NoopDevice, DrawWithoutPipelineOrBuffersIsNamed) {
  auto ms = target(16, 16, 4);
  auto v = device.create_view(ms);
  auto mod = device.create_shader_module({.label = "s", .glsl = "void vs_main(){} void fs_main(){}"});
  // One two-float attribute at offset 0 fills the 8 byte stride. Declaring this buffer layout is
  // what makes the pipeline demand vertex buffer 0 at draw.
  VertexAttribute attr{VertexFormat::Float32x2, 0, 0};
  VertexBufferLayout vbl{.array_stride = 8, .attributes = {&attr, 1}};
  ColorTargetState cts{.format = TextureFormat::Rgba8UnormSrgb};
  auto pipe = device.create_render_pipeline(
      {.label = "p", .module = mod, .buffers = {&vbl, 1}, .targets = {&cts, 1}, .sample_count = 4});
  ColorAttachment ca{.view = v};
  {
    // Each block records into its own encoder, since an error leaves an encoder invalid.
    auto enc = device.create_command_encoder("e");
    auto pass = enc.begin_render_pass({.color_attachments = {&ca, 1}});
    pass.draw(3);
    EXPECT_EQ(errors.back(), "draw: no pipeline is set (encoder \"e\")");
  }
  {
    auto enc = device.create_command_encoder("e");
    auto pass = enc.begin_render_pass({.color_attachments = {&ca, 1}});
    // This call is accepted because pipeline and target both have 4 samples, so the next complaint
    // comes from the draw.
    pass.set_pipeline(pipe);
    pass.draw(3);
    EXPECT_EQ(errors.back(), "draw: pipeline \"p\" reads vertex buffer 0, which is not set (encoder \"e\")");
  }
  {
    auto single = target(16, 16, 1);
    auto sv = device.create_view(single);
    ColorAttachment sa{.view = sv};
    auto enc = device.create_command_encoder("e");
    auto pass = enc.begin_render_pass({.color_attachments = {&sa, 1}});
    pass.set_pipeline(pipe);
    // The sample count is compared as soon as the pipeline is set, without waiting for a draw.
    EXPECT_EQ(errors.back(), "set_pipeline \"p\": pipeline sample count 4 differs from the pass's 1 (encoder \"e\")");
  }
}

TEST_F(NoopDevice, BindGroupsMustMatchThePipelineLayout) {
  auto ms = target(16, 16, 1);
  auto v = device.create_view(ms);
  BindGroupLayoutEntry le{.binding = 0, .visibility = ShaderStage::Vertex, .type = BindingType::UniformBuffer};
  BindGroupLayoutEntry le2{.binding = 1, .visibility = ShaderStage::Vertex, .type = BindingType::UniformBuffer};
  auto used = device.create_bind_group_layout({.label = "used", .entries = {&le, 1}});
  // A separate layout object with the same entries as "used". A group made from it must be
  // accepted, so layouts are matched by content and not by identity.
  auto same = device.create_bind_group_layout({.label = "same entries", .entries = {&le, 1}});
  // Differs from "used" only in its binding number, 1 instead of 0, and that is enough to make it
  // another layout.
  auto other = device.create_bind_group_layout({.label = "other", .entries = {&le2, 1}});
  auto ub = device.create_buffer({.label = "u", .size = 16, .usage = BufferUsage::Uniform});
  BindGroupEntry be{.binding = 0, .buffer = ub};
  BindGroupEntry be2{.binding = 1, .buffer = ub};
  auto wrong = device.create_bind_group({.label = "wrong", .layout = other, .entries = {&be2, 1}});
  auto right = device.create_bind_group({.label = "right", .layout = same, .entries = {&be, 1}});
  auto mod = device.create_shader_module({.label = "s", .glsl = "void vs_main(){} void fs_main(){}"});
  ColorTargetState cts{.format = TextureFormat::Rgba8UnormSrgb};
  BindGroupLayout layouts[] = {used};
  auto pipe = device.create_render_pipeline({.label = "p", .bind_group_layouts = layouts, .module = mod, .targets = {&cts, 1}});
  ColorAttachment ca{.view = v};
  auto enc = device.create_command_encoder("e");
  auto pass = enc.begin_render_pass({.color_attachments = {&ca, 1}});
  pass.set_pipeline(pipe);
  // Setting the group is not where the mismatch is reported. Group and pipeline may be set in
  // either order, so they are compared when the draw needs both.
  pass.set_bind_group(0, wrong);
  pass.draw(3);
  EXPECT_EQ(errors.back(), "draw: bind group 0 \"wrong\" was made for another layout than pipeline \"p\"'s (encoder \"e\")");
  auto enc2 = device.create_command_encoder("e2");
  auto pass2 = enc2.begin_render_pass({.color_attachments = {&ca, 1}});
  pass2.set_pipeline(pipe);
  pass2.set_bind_group(0, right);
  // The pipeline declares no vertex buffers, so the matching bind group is all this draw requires.
  pass2.draw(3);
  pass2.end();
  EXPECT_TRUE(enc2.valid());
}

TEST_F(NoopDevice, CopyRowPitchMustBeAMultipleOf256) {
  auto t = target(100, 4, 1);
  auto b = device.create_buffer({.label = "rb", .size = 512 * 4, .usage = BufferUsage::MapRead | BufferUsage::CopyDst});
  auto enc = device.create_command_encoder("e");
  // 100 pixels of 4 bytes make a tight row of 400 bytes, which is refused. The next multiple of
  // 256 is 512, and the buffer was sized for four such rows.
  enc.copy_texture_to_buffer(t, 0, 100, 4, b, 0, 400);
  EXPECT_EQ(errors.back(), "copy_texture_to_buffer \"t\" -> \"rb\": bytes_per_row 400 is not a multiple of 256 (encoder \"e\")");
  auto enc2 = device.create_command_encoder("e2");
  enc2.copy_texture_to_buffer(t, 0, 100, 4, b, 0, 512);
  EXPECT_TRUE(enc2.valid());
  EXPECT_NE(device.submit(std::move(enc2)), 0u);
  // The log entry carries the padded pitch, which shows that the accepted value reached the back
  // end unchanged.
  EXPECT_EQ(hooks->count("copy_texture_to_buffer \"t\" 100x4 pitch 512"), 1u);
}

TEST_F(NoopDevice, MapCompletesInPollWithTheInjectedStatus) {
  auto b = device.create_buffer({.label = "rb", .size = 16, .usage = BufferUsage::MapRead | BufferUsage::CopyDst});
  // CopyDst is needed for the write_buffer call and CopySrc for the copy into the readback buffer.
  auto src = device.create_buffer({.label = "src", .size = 16, .usage = BufferUsage::CopySrc | BufferUsage::CopyDst});
  std::uint32_t words[4] = {1, 2, 3, 4};
  device.write_buffer(src, 0, words, 16);
  auto enc = device.create_command_encoder();
  enc.copy_buffer_to_buffer(src, 0, b, 0, 16);
  // The copy takes effect through submit, so it has to come before the map that reads the result.
  device.submit(std::move(enc));

  // Empty means the callback has not run, which no MapStatus value could express.
  std::optional<MapStatus> got;
  device.map_async(b, 0, 16, [&](MapStatus s) { got = s; });
  EXPECT_FALSE(got);  // never inside map_async
  EXPECT_TRUE(device.poll(true));
  ASSERT_EQ(got, MapStatus::Success);
  auto bytes = device.mapped_range(b, 0, 16);
  ASSERT_TRUE(bytes);
  std::uint32_t back[4];
  std::memcpy(back, bytes->data(), 16);
  // The no-op back end really moves bytes: the third word written to src comes back through the
  // copy and the map.
  EXPECT_EQ(back[2], 3u);
  device.unmap(b);
  // Unmapping ends access to the range, and asking again gives a failed result rather than old
  // bytes.
  EXPECT_FALSE(device.mapped_range(b, 0, 16));

  // The queued status answers just the next map. The one after it finds the queue empty and
  // succeeds.
  hooks->map_results.push_back(MapStatus::Unknown);
  got.reset();
  device.map_async(b, 0, 16, [&](MapStatus s) { got = s; });
  device.poll(true);
  EXPECT_EQ(got, MapStatus::Unknown);
  // A map that did not succeed leaves nothing readable. It also needs no unmap, as the same buffer
  // is mapped again below.
  EXPECT_FALSE(device.mapped_range(b, 0, 16));

  // A read failure after a good map.
  hooks->read_failures.push_back(std::string("lost"));
  // The variable still holds Unknown from the map before, so seeing Success afterwards proves that
  // this callback ran.
  device.map_async(b, 0, 16, [&](MapStatus s) { got = s; });
  device.poll(true);
  EXPECT_EQ(got, MapStatus::Success);
  auto r = device.mapped_range(b, 0, 16);
  // A successful map does not guarantee a successful read, so callers have to check both. The
  // assert also keeps error() from being called on a good result.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "lost");
  device.unmap(b);
}

TEST_F(NoopDevice, MappedBuffersAreNotCopiedInto) {
  auto t = target(4, 4, 1);
  auto b = device.create_buffer({.label = "rb", .size = 256 * 4, .usage = BufferUsage::MapRead | BufferUsage::CopyDst});
  device.map_async(b, 0, 256 * 4, [](MapStatus) {});
  // The map takes hold here, once poll has completed it.
  device.poll(true);
  auto enc = device.create_command_encoder("e");
  // Usage, pitch and size are all in order: a row needs 16 bytes, the pitch is 256 and four rows
  // fill 1024. The mapping is the only ground for refusal, and it is reported while recording.
  enc.copy_texture_to_buffer(t, 0, 4, 4, b, 0, 256);
  EXPECT_EQ(errors.back(), "copy_texture_to_buffer \"t\" -> \"rb\": the buffer is mapped (encoder \"e\")");
  device.unmap(b);
}

TEST_F(NoopDevice, MapEndsEarlyWhenUnmappedOrDestroyed) {
  auto b = device.create_buffer({.label = "rb", .size = 16, .usage = BufferUsage::MapRead | BufferUsage::CopyDst});
  std::vector<MapStatus> got;
  device.map_async(b, 0, 16, [&](MapStatus s) { got.push_back(s); });
  device.map_async(b, 0, 16, [&](MapStatus s) { got.push_back(s); });  // second while pending
  // Ends the first request. The second was already refused for overlapping it, and that refusal
  // did not disturb the first, which still gets its own status.
  device.unmap(b);
  device.poll(true);
  // Every request is answered exactly once, even one that was refused or cut short.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], MapStatus::UnmappedBeforeCallback);
  EXPECT_EQ(got[1], MapStatus::ValidationError);
  got.clear();
  // The buffer can be mapped again after the unmap, so this request is pending when destroy ends
  // it.
  device.map_async(b, 0, 16, [&](MapStatus s) { got.push_back(s); });
  device.destroy(b);
  device.poll(true);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], MapStatus::DestroyedBeforeCallback);
}

TEST_F(NoopDevice, MapWaitsForTheGpuUnlessPollWaits) {
  // Submitted work now stays unfinished until a poll that waits.
  hooks->complete_at_once = false;
  auto b = device.create_buffer({.label = "rb", .size = 16, .usage = BufferUsage::MapRead | BufferUsage::CopyDst});
  // Even an empty encoder counts as submitted work. It goes in before the map and the work-done
  // callback, so both have something to wait for.
  device.submit(device.create_command_encoder());
  bool done = false, work_done = false;
  device.map_async(b, 0, 16, [&](MapStatus) { done = true; });
  device.on_submitted_work_done([&] { work_done = true; });
  // A poll that does not wait returns false while work is outstanding, and runs neither callback.
  EXPECT_FALSE(device.poll(false));
  EXPECT_FALSE(done);
  EXPECT_FALSE(work_done);
  EXPECT_TRUE(device.poll(true));
  EXPECT_TRUE(done);
  EXPECT_TRUE(work_done);
}

TEST_F(NoopDevice, TimestampsResolveIntoTheBuffer) {
  auto qs = device.create_query_set({.label = "clock", .count = 4});
  auto ms = target(8, 8, 4);
  auto v = device.create_view(ms);
  auto rb = device.create_buffer({.label = "resolve", .size = 256, .usage = BufferUsage::QueryResolve | BufferUsage::CopySrc});
  auto out = device.create_buffer({.label = "read", .size = 32, .usage = BufferUsage::MapRead | BufferUsage::CopyDst});
  ColorAttachment ca{.view = v};
  PassTimestampWrites tw{qs, 0, 1};
  auto enc = device.create_command_encoder();
  // Stamps slot 0 at the start of the pass and slot 1 at its end.
  enc.begin_render_pass({.color_attachments = {&ca, 1}, .timestamp_writes = tw}).end();
  // A pass that stamps only its end (as a frame's final pass does).
  enc.begin_render_pass({.color_attachments = {&ca, 1}, .timestamp_writes = PassTimestampWrites{qs, std::nullopt, 2}})
      .end();
  // Three 8 byte stamps take 24 bytes, the length copied and mapped below. Slot 3 is never
  // written, so it is left out.
  enc.resolve_query_set(qs, 0, 3, rb, 0);
  // MapRead combines only with CopyDst, so the stamps can't be resolved straight into the mappable
  // buffer and need this second step.
  enc.copy_buffer_to_buffer(rb, 0, out, 0, 24);
  device.submit(std::move(enc));
  device.map_async(out, 0, 24, [](MapStatus) {});
  device.poll(true);
  auto bytes = *device.mapped_range(out, 0, 24);
  std::uint64_t t[3];
  std::memcpy(t, bytes.data(), 24);
  EXPECT_EQ(t[0], 1'000'000u);
  EXPECT_EQ(t[1], 1'250'000u);
  // Stamps start at 1,000,000 and rise by 250,000 for each one written. The third is 1,500,000 and
  // not 1,750,000 because the second pass has no start stamp and so uses up no step.
  EXPECT_EQ(t[2], 1'500'000u);
}

TEST_F(NoopDevice, AcquireAnswersInjectedStatusesThenSuccess) {
  surface.configure(device, {.format = TextureFormat::Rgba8UnormSrgb, .width = 10, .height = 10});
  // Statuses injected on the surface are answered before those queued in the hooks, so the
  // acquires give Occluded first and then Suboptimal.
  surface.inject_status(SurfaceStatus::Occluded);
  hooks->acquire_statuses.push_back(SurfaceStatus::Suboptimal);
  auto a = surface.acquire();
  EXPECT_EQ(a.status, SurfaceStatus::Occluded);
  EXPECT_FALSE(a.frame);
  auto b = surface.acquire();
  EXPECT_EQ(b.status, SurfaceStatus::Suboptimal);
  // Suboptimal still hands out a usable frame, with the flag set on it, whereas Occluded hands out
  // none.
  ASSERT_TRUE(b.frame);
  EXPECT_TRUE(b.frame->suboptimal);
  surface.present();
  EXPECT_EQ(hooks->presents, 1u);
  // A present uses up the acquired frame, so a second one is an error and leaves the present count
  // alone.
  surface.present();  // nothing acquired
  EXPECT_EQ(errors.back(), "surface present: no frame was acquired");
  EXPECT_EQ(hooks->presents, 1u);
}

// A configured surface holds no frame until one is handed out: an acquire
// that finds the window occluded makes none, the first successful one makes
// it, and a configure again lets it go until the next frame.
TEST_F(NoopDevice, TheSurfaceFrameIsMadeAtTheFirstFrameHandedOut) {
  // A baseline, so that the checks below measure only the surface's own texture.
  const auto live = hooks->live_textures;
  surface.configure(device, {.format = TextureFormat::Rgba8UnormSrgb, .width = 10, .height = 10});
  EXPECT_EQ(hooks->live_textures, live);
  EXPECT_EQ(hooks->count("surface frame"), 0u);
  hooks->acquire_statuses.push_back(SurfaceStatus::Occluded);
  EXPECT_FALSE(surface.acquire().frame);
  EXPECT_EQ(hooks->live_textures, live);
  auto a = surface.acquire();
  ASSERT_TRUE(a.frame);
  EXPECT_EQ(hooks->live_textures, live + 1);
  EXPECT_EQ(hooks->count("create_texture \"surface frame\" 10x10"), 1u);
  surface.present();
  auto b = surface.acquire();  // the same frame again
  ASSERT_TRUE(b.frame);
  // Equal handles together with an unchanged live count show that the texture is reused from frame
  // to frame.
  EXPECT_EQ(b.frame->texture, a.frame->texture);
  EXPECT_EQ(hooks->live_textures, live + 1);
  surface.present();
  surface.configure(device, {.format = TextureFormat::Rgba8UnormSrgb, .width = 12, .height = 10});
  // Both a and b still hold the old handle here, yet the count drops: holding a handle does not
  // keep a texture alive.
  EXPECT_EQ(hooks->live_textures, live);
  ASSERT_TRUE(surface.acquire().frame);
  EXPECT_EQ(hooks->count("create_texture \"surface frame\" 12x10"), 1u);
  EXPECT_EQ(hooks->live_textures, live + 1);
  surface.present();
  EXPECT_EQ(device.error_count(), 0u);
}

// A configure whose frame texture validation refuses leaves no frame: every
// acquire answers Validation without asking the back end, and nothing is
// presented, until a configure at a size the device takes.
TEST_F(NoopDevice, RefusedFrameTextureIsNeverPresented) {
  // One pixel over the limit. The error arrives from configure itself, although an accepted frame
  // texture is not made until the first acquire.
  surface.configure(device, {.format = TextureFormat::Rgba8UnormSrgb, .width = 4097, .height = 900});
  EXPECT_EQ(errors.back(), "create_texture \"surface frame\": size 4097x900 exceeds max_texture_dimension_2d 4096");
  // Taken after the configure, so any rise would come from the acquires in the loop.
  const auto acquires = hooks->count("acquire surface");
  // Two rounds show that the refusal lasts, unlike an injected status, which is used up by one
  // acquire.
  for (int i = 0; i < 2; ++i) {
    auto a = surface.acquire();
    EXPECT_EQ(a.status, SurfaceStatus::Validation);
    EXPECT_FALSE(a.frame);
    surface.present();
  }
  EXPECT_EQ(hooks->count("acquire surface"), acquires);
  EXPECT_EQ(hooks->presents, 0u);
  EXPECT_EQ(errors.back(), "surface present: no frame was acquired");

  // Exactly at the limit, which is allowed. A good configure is all it takes to recover.
  surface.configure(device, {.format = TextureFormat::Rgba8UnormSrgb, .width = 4096, .height = 900});
  auto a = surface.acquire();
  ASSERT_TRUE(a.frame);
  surface.present();
  EXPECT_EQ(hooks->presents, 1u);
}

TEST_F(NoopDevice, ViewsKeepTheirTextureAlive) {
  auto t = target(8, 8, 1);
  auto v = device.create_view(t);
  std::uint64_t live = hooks->live_textures;
  device.destroy(t);
  // Destroying the texture gives up only the caller's hold on it. The view still has one, and the
  // count falls when the view goes too.
  EXPECT_EQ(hooks->live_textures, live);
  device.destroy(v);
  EXPECT_EQ(hooks->live_textures, live - 1);
}

TEST_F(NoopDevice, ObjectsDestroyedWhileRecordingLiveUntilTheEncoderCloses) {
  auto ms = target(8, 8, 4);
  auto v = device.create_view(ms, {.label = "old msaa"});
  device.destroy(ms);
  ColorAttachment ca{.view = v};
  // Counted after ms was destroyed, so the view is the last thing outside an encoder that holds
  // the texture.
  auto live = hooks->live_textures;
  auto enc = device.create_command_encoder("frame");
  enc.begin_render_pass({.label = "p", .color_attachments = {&ca, 1}}).end();
  device.destroy(v);  // e.g. a resize between recording and submit
  // The recorded pass now holds the view, and through it the texture.
  EXPECT_EQ(hooks->live_textures, live);
  EXPECT_NE(device.submit(std::move(enc)), 0u);
  // The back end sees the pass during submit and can still read the label of a view the caller has
  // already destroyed.
  EXPECT_EQ(hooks->count("pass \"p\" 8x8 colour \"old msaa\""), 1u);
  // Submitting closes the encoder and drops its hold, which finally frees the texture.
  EXPECT_EQ(hooks->live_textures, live - 1);
  EXPECT_TRUE(errors.empty());
}

// A window opened while the render thread draws gets its surface on the
// thread that opened it (and a closed one lets its surface go there too),
// while the drawing thread keeps acquiring and presenting its own: every
// one of those finds its surface, however the instance's list moves.
TEST_F(NoopDevice, SurfacesMadeAndReleasedOnAnotherThreadLeaveTheDrawingThreadsSurfaceFound) {
  surface.configure(device, {.format = TextureFormat::Rgba8UnormSrgb, .width = 10, .height = 10});
  // Atomic because the opener sets it while the drawing loop reads it.
  std::atomic<bool> done{false};
  std::thread opener([&] {
    int fake_window = 0;
    std::vector<Surface> open;
    for (int i = 0; i < 20000; ++i) {
      auto made = inst.create_surface({&fake_window});
      if (made) open.push_back(std::move(*made));
      // At 65 surfaces the oldest 32 go and 33 stay. Releasing from the front while adding at the
      // back keeps the instance's list both growing and shrinking under the drawing thread.
      if (open.size() > 64) open.erase(open.begin(), open.begin() + 32);
    }
    // Releases the remaining surfaces before done is set, so the drawing loop overlaps these
    // releases as well.
    open.clear();
    done = true;
  });
  std::size_t frames = 0;
  std::string failure;
  // Runs until the opener is finished, and for at least 1000 frames in case the opener is quick.
  while (!done || frames < 1000) {
    // An exception is noted rather than let through, because leaving the test with the opener
    // still joinable would terminate the whole program.
    try {
      auto a = surface.acquire();
      if (a.frame) surface.present();
      // The width would differ if the lookup landed on some other surface's entry, which an
      // acquire alone might not reveal.
      if (surface.config().width != 10) failure = "the surface's configuration changed";
    } catch (const std::exception& e) {
      failure = e.what();
      break;
    }
    ++frames;
    // Keeps the log from growing with every frame of a long loop.
    hooks->log.clear();
  }
  opener.join();
  EXPECT_EQ(failure, "");
  // The loop counts every pass, even one that got no frame, so equality means each acquire handed
  // out a frame and each was presented.
  EXPECT_EQ(hooks->presents, frames);
}

}  // namespace
}  // namespace gpu
