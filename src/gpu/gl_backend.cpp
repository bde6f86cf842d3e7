// The OpenGL 4.5 core back end (libepoxy, one context, SDL2 windows).
//
// What must stay true:
//  - glClipControl(UPPER_LEFT, ZERO_TO_ONE) is set once, so offscreen memory
//    is top row first and depth runs 0..1 as in WebGPU; only present flips.
//  - GL_FRAMEBUFFER_SRGB is on while rendering and resolving (linear blending
//    and linear MSAA resolve into sRGB targets) and off for the present blit
//    (the frame's bytes are already encoded).
//  - A surface frame is our own texture; present blits it to the window's
//    default framebuffer and swaps. The texture gets its storage only when
//    something other than a whole-frame resolve uses it: until then a
//    resolve into it goes straight into the window's back buffer (with the
//    present's y-flip) and present only swaps, so a window whose frame is
//    only resolved into holds no second copy of its picture (5.5 MiB at
//    1600x900 on a software rasteriser). Any other use (a draw into it, a
//    copy or a sampling of it, a resolve the window's size does not match)
//    makes the storage first, with what the window already holds of the
//    frame; from then on that frame texture is an ordinary one. A resolve
//    straight into the window needs a window that encodes sRGB as the
//    texture would (asked of the driver), else it goes into the texture.
//  - With a vsync present mode, acquire sleeps until one display period
//    (60 Hz when the display reports none) after the last present began:
//    FIFO pacing where swaps do not wait for a vertical blank (Xvfb), and no
//    extra wait where they do. A vsync loop never spins.
//
// Sections: formats | context and adapter | resources | pipelines |
// command replay | fences and maps | surfaces
#include <SDL.h>
#include <epoxy/gl.h>
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif
#include <fmt/format.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>
#include <utility>
#include <algorithm>

#include "gpu/gauge.hpp"
#include "gpu/internal.hpp"

namespace gpu {
namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- formats

GLenum internal_format(TextureFormat f) {
  switch (f) {
    case TextureFormat::R8Unorm: return GL_R8;
    case TextureFormat::Rgba8Unorm:
    case TextureFormat::Bgra8Unorm: return GL_RGBA8;
    case TextureFormat::Rgba8UnormSrgb:
    case TextureFormat::Bgra8UnormSrgb: return GL_SRGB8_ALPHA8;
    case TextureFormat::Depth32Float: return GL_DEPTH_COMPONENT32F;
    case TextureFormat::Undefined: break;
  }
  return GL_RGBA8;
}
GLenum pixel_format(TextureFormat f) {
  switch (f) {
    case TextureFormat::R8Unorm: return GL_RED;
    case TextureFormat::Bgra8Unorm:
    case TextureFormat::Bgra8UnormSrgb: return GL_BGRA;
    default: return GL_RGBA;
  }
}
GLenum blend_factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::Src: return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrc: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst: return GL_DST_COLOR;
    case BlendFactor::OneMinusDst: return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
  }
  return GL_ONE;
}
GLenum blend_op(BlendOperation o) {
  switch (o) {
    case BlendOperation::Add: return GL_FUNC_ADD;
    case BlendOperation::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOperation::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOperation::Min: return GL_MIN;
    case BlendOperation::Max: return GL_MAX;
  }
  return GL_FUNC_ADD;
}
GLenum compare(CompareFunction c) {
  switch (c) {
    case CompareFunction::Always: return GL_ALWAYS;
    case CompareFunction::Never: return GL_NEVER;
    case CompareFunction::Less: return GL_LESS;
    case CompareFunction::LessEqual: return GL_LEQUAL;
    case CompareFunction::Equal: return GL_EQUAL;
    case CompareFunction::Greater: return GL_GREATER;
    case CompareFunction::GreaterEqual: return GL_GEQUAL;
    case CompareFunction::NotEqual: return GL_NOTEQUAL;
  }
  return GL_ALWAYS;
}
GLenum topology(PrimitiveTopology t) {
  switch (t) {
    case PrimitiveTopology::TriangleList: return GL_TRIANGLES;
    case PrimitiveTopology::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveTopology::LineList: return GL_LINES;
  }
  return GL_TRIANGLES;
}
GLenum address(AddressMode a) {
  switch (a) {
    case AddressMode::ClampToEdge: return GL_CLAMP_TO_EDGE;
    case AddressMode::Repeat: return GL_REPEAT;
    case AddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
  }
  return GL_CLAMP_TO_EDGE;
}

constexpr GLenum kMaxAnisotropy = 0x84FE;  // GL_TEXTURE_MAX_ANISOTROPY (4.6, ARB/EXT before)

void APIENTRY debug_callback(GLenum source, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                             const void* user) {
  // Compile and link failures are reported by the call that made them.
  if (source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
  if (type != GL_DEBUG_TYPE_ERROR && severity != GL_DEBUG_SEVERITY_HIGH) return;
  auto* sink = static_cast<std::vector<std::string>*>(const_cast<void*>(user));
  if (sink->size() < 64) sink->emplace_back(message);
}

struct GlPipeline {
  GLuint program = 0;  // shared with the pipelines of the same stages
  GLuint vao = 0;
  PipelineRec rec;
  // The program's key in the back end's table (its node's own key: a
  // table's elements stay where they are as it grows).
  const std::string* program_key = nullptr;
};

struct LinkedProgram {
  GLuint program = 0;
  std::uint32_t users = 0;
};

struct GlSurface {
  SDL_Window* window = nullptr;
  GLuint read_fbo = 0;
  // When the last present began. The next vsync frame begins no earlier
  // than one display period later: where swaps wait for a vertical blank
  // this costs nothing (the wait already passed), where they do not (Xvfb)
  // it is the FIFO wait.
  Clock::time_point last_present{};
  // A resolve went into the window's back buffer since the last present.
  bool frame_in_window = false;
  // Whether the window's back buffer encodes sRGB when GL_FRAMEBUFFER_SRGB
  // is on (asked once): an sRGB frame resolves straight into the window
  // only then, so the window holds the same bytes as the texture would.
  std::optional<bool> srgb_window;
};

// A surface frame texture without storage yet, and its views (also without
// GL objects until the storage is made).
struct DeferredFrame {
  std::uint32_t surface = 0;
  TextureDesc desc;
  std::string label;
  std::vector<std::pair<std::uint32_t, ViewRec>> views;
};

// ---------------------------------------------------------------- backend

class GlBackend final : public Backend {
 public:
  ~GlBackend() override {
    program_gauge().add(0, -static_cast<std::int64_t>(programs_.size()));
    if (ctx_) {
      for (auto& [k, fbo] : fbos_) glDeleteFramebuffers(1, &fbo);
      for (auto& [s, sync] : fences_) glDeleteSync(sync);
      SDL_GL_DeleteContext(ctx_);
    }
  }

  const char* name() const override { return "GL"; }

  // Under AddressSanitizer, keep the GL driver (a "*_dri.so" that GLX loads
  // and unloads with the display) mapped until exit: the driver's own
  // allocations that outlive it are then reported with its name, which the
  // leak suppressions match, instead of as frames of an unmapped library.
  static void pin_driver_for_leak_reports() {
#if defined(__SANITIZE_ADDRESS__)
    std::vector<std::string> drivers;  // opened after the walk: it holds the loader's lock
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
          const char* name = info->dlpi_name;
          if (name != nullptr && std::strstr(name, "_dri.so") != nullptr)
            static_cast<std::vector<std::string>*>(out)->emplace_back(name);
          return 0;
        },
        &drivers);
    for (const std::string& d : drivers) dlopen(d.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
  }

  bool surface_supported(const SurfaceSource& source) override {
    auto* w = static_cast<SDL_Window*>(source.window);
    return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL);
  }

  std::optional<AdapterInfo> open_adapter(const SurfaceSource* compatible, Limits& limits,
                                          std::uint32_t& features) override {
    if (!compatible || !compatible->window) return std::nullopt;
    window_ = static_cast<SDL_Window*>(compatible->window);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    ctx_ = SDL_GL_CreateContext(window_);
    after_server_talk();
    if (!ctx_) return std::nullopt;
    pin_driver_for_leak_reports();
    if (epoxy_gl_version() < 45) {
      SDL_GL_DeleteContext(ctx_);
      ctx_ = nullptr;
      return std::nullopt;
    }
    current_ = window_;
    AdapterInfo info;
    info.name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    info.backend = "Gl";
    info.device_type = (info.name.find("llvmpipe") != std::string::npos || info.name.find("softpipe") != std::string::npos)
                           ? DeviceType::Cpu
                           : DeviceType::Other;
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    limits.max_texture_dimension_2d = static_cast<std::uint32_t>(max_size);
    GLint bits = 0;
    glGetQueryiv(GL_TIMESTAMP, GL_QUERY_COUNTER_BITS, &bits);
    features = bits > 0 ? std::uint32_t{Feature::TimestampQuery} : 0u;
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);  // the sink is read on the device's thread
    glDebugMessageCallback(debug_callback, &driver_errors_);
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return info;
  }
  bool open_device() override { return ctx_ != nullptr; }
  std::vector<TextureFormat> surface_formats(const SurfaceSource&) override {
    // Only RGBA layouts: our surface frame is a texture we own.
    return {TextureFormat::Rgba8UnormSrgb, TextureFormat::Rgba8Unorm};
  }
  std::vector<std::string> take_driver_errors() override { return std::exchange(driver_errors_, {}); }

  void release_current() override {
    glFlush();
    SDL_GL_MakeCurrent(current_ ? current_ : window_, nullptr);
    after_server_talk();
    // SDL keeps the current context in per-thread storage that it frees
    // only for threads it started itself; ours (the render thread) would
    // leave it behind when they end. Nothing is current here any more.
    SDL_TLSCleanup();
  }
  bool make_current() override {
    const bool made = SDL_GL_MakeCurrent(window_, ctx_) == 0;
    after_server_talk();
    if (!made) return false;
    current_ = window_;
    return true;
  }
  std::shared_ptr<WorkWatch> open_work_watch() override { return ctx_ ? make_gl_work_watch(window_, ctx_) : nullptr; }

  // ---------------------------------------------------------------- resources

  void create_buffer(std::uint32_t id, const BufferRec& rec, bool mapped) override {
    GLuint b = 0;
    glCreateBuffers(1, &b);
    GLbitfield flags = GL_DYNAMIC_STORAGE_BIT;
    if (rec.usage & BufferUsage::MapRead) flags |= GL_MAP_READ_BIT | GL_CLIENT_STORAGE_BIT;
    glNamedBufferStorage(b, static_cast<GLsizeiptr>(std::max<std::uint64_t>(rec.size, 4)), nullptr, flags);
    label(GL_BUFFER, b, rec.label);
    auto& gb = buffers_[id];
    gb.name = b;
    if (mapped) gb.staging.assign(rec.size, 0);
  }
  void destroy_buffer(std::uint32_t id) override {
    auto it = buffers_.find(id);
    if (it == buffers_.end()) return;
    glDeleteBuffers(1, &it->second.name);
    buffers_.erase(it);
  }
  void write_buffer(std::uint32_t id, std::uint64_t offset, const void* data, std::size_t size) override {
    glNamedBufferSubData(buffers_.at(id).name, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
  }

  void create_texture(std::uint32_t id, const TextureRec& rec) override {
    const auto& d = rec.desc;
    if (rec.surface != 0 && d.sample_count == 1 && d.mip_level_count == 1) {
      // The storage waits for a use that needs it (see the file's head);
      // the texture gauge counts it once it is made.
      textures_[id] = 0;
      deferred_[id] = DeferredFrame{rec.surface, d, rec.label, {}};
      texture_gauge().add(-static_cast<std::int64_t>(texture_bytes(d)), 0);
      return;
    }
    GLuint t = make_texture(d, rec.label);
    textures_[id] = t;
  }
  static GLuint make_texture(const TextureDesc& d, const std::string& text) {
    GLuint t = 0;
    if (d.sample_count > 1) {
      glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &t);
      glTextureStorage2DMultisample(t, static_cast<GLsizei>(d.sample_count), internal_format(d.format),
                                    static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height), GL_TRUE);
    } else {
      glCreateTextures(GL_TEXTURE_2D, 1, &t);
      glTextureStorage2D(t, static_cast<GLsizei>(d.mip_level_count), internal_format(d.format),
                         static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height));
      glTextureParameteri(t, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(d.mip_level_count - 1));
    }
    if (d.format == TextureFormat::Bgra8Unorm || d.format == TextureFormat::Bgra8UnormSrgb) {
      // Stored as RGBA; sampling swizzles so shaders read the same channels.
      GLint swz[4] = {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA};
      if (d.sample_count == 1) glTextureParameteriv(t, GL_TEXTURE_SWIZZLE_RGBA, swz);
    }
    label(GL_TEXTURE, t, text);
    return t;
  }
  void destroy_texture(std::uint32_t id) override {
    auto it = textures_.find(id);
    if (it == textures_.end()) return;
    if (auto f = deferred_.find(id); f != deferred_.end()) {
      texture_gauge().add(static_cast<std::int64_t>(texture_bytes(f->second.desc)), 0);
      // A resolve the surface never presented is not the next frame's.
      if (auto s = surfaces_.find(f->second.surface); s != surfaces_.end()) s->second.frame_in_window = false;
      for (const auto& [view, rec] : f->second.views) deferred_views_.erase(view);
      deferred_.erase(f);
    }
    if (it->second) glDeleteTextures(1, &it->second);
    textures_.erase(it);
  }
  // The GL names of a texture and a view, made first for a deferred frame.
  GLuint texture_name(std::uint32_t id) {
    if (deferred_.count(id)) make_frame_storage(id);
    return textures_.at(id);
  }
  GLuint view_name(std::uint32_t id) {
    if (auto v = deferred_views_.find(id); v != deferred_views_.end()) make_frame_storage(v->second);
    return views_.at(id);
  }
  GLuint make_view(const ViewRec& rec, const TextureDesc& desc) {
    GLuint v = 0;
    glGenTextures(1, &v);
    GLenum target = desc.sample_count > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    glTextureView(v, target, textures_.at(rec.texture), internal_format(desc.format), rec.base_mip, rec.mip_count, 0, 1);
    label(GL_TEXTURE, v, rec.label);
    return v;
  }
  // Makes a deferred frame's storage and views; what a resolve already put
  // into the window comes back into it (flipped again: the window is bottom
  // row first).
  void make_frame_storage(std::uint32_t id) {
    auto f = deferred_.find(id);
    if (f == deferred_.end()) return;
    DeferredFrame frame = std::move(f->second);
    deferred_.erase(f);
    texture_gauge().add(static_cast<std::int64_t>(texture_bytes(frame.desc)), 0);
    const GLuint t = make_texture(frame.desc, frame.label);
    textures_[id] = t;
    for (const auto& [view, rec] : frame.views) {
      deferred_views_.erase(view);
      views_[view] = make_view(rec, frame.desc);
    }
    auto s = surfaces_.find(frame.surface);
    if (s == surfaces_.end() || !s->second.frame_in_window) return;
    s->second.frame_in_window = false;
    make_window_current(s->second.window);
    GLuint fbo = 0;
    glCreateFramebuffers(1, &fbo);
    glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, t, 0);
    auto w = static_cast<GLint>(frame.desc.width), h = static_cast<GLint>(frame.desc.height);
    GLint scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glBlitNamedFramebuffer(0, fbo, 0, h, w, 0, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glEnable(GL_FRAMEBUFFER_SRGB);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glDeleteFramebuffers(1, &fbo);
  }
  void make_window_current(SDL_Window* w) {
    if (current_ == w) return;
    SDL_GL_MakeCurrent(w, ctx_);
    after_server_talk();
    current_ = w;
  }
  // Resolves `src` (w x h, multisampled) straight into the window of the
  // deferred frame that `view` shows, when the frame is the window's size
  // and the window's bytes come out as the texture's would. False: the
  // caller resolves into the texture.
  bool resolve_into_window(std::uint32_t view, GLuint src, std::uint32_t w, std::uint32_t h) {
    auto v = deferred_views_.find(view);
    if (v == deferred_views_.end()) return false;
    const DeferredFrame& frame = deferred_.at(v->second);
    auto s = surfaces_.find(frame.surface);
    if (s == surfaces_.end() || !s->second.window) return false;
    if (w != frame.desc.width || h != frame.desc.height) return false;
    GlSurface& gs = s->second;
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(gs.window, &dw, &dh);
    if (static_cast<std::uint32_t>(dw) != w || static_cast<std::uint32_t>(dh) != h) return false;
    make_window_current(gs.window);
    if (!gs.srgb_window) {
      GLint encoding = GL_LINEAR;
      glGetNamedFramebufferAttachmentParameteriv(0, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
      gs.srgb_window = encoding == GL_SRGB;
    }
    const bool srgb = frame.desc.format == TextureFormat::Rgba8UnormSrgb ||
                      frame.desc.format == TextureFormat::Bgra8UnormSrgb;
    if (srgb && !*gs.srgb_window) return false;
    // A linear frame's bytes are the samples' plain average: the window
    // must not encode them.
    if (!srgb) glDisable(GL_FRAMEBUFFER_SRGB);
    auto gw = static_cast<GLint>(w), gh = static_cast<GLint>(h);
    glBlitNamedFramebuffer(src, 0, 0, 0, gw, gh, 0, gh, gw, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (!srgb) glEnable(GL_FRAMEBUFFER_SRGB);
    gs.frame_in_window = true;
    return true;
  }
  void write_texture(std::uint32_t id, const TextureRec& rec, std::uint32_t mip, std::uint32_t x, std::uint32_t y,
                     std::uint32_t w, std::uint32_t h, const void* data, std::uint32_t bytes_per_row) override {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytes_per_row / bytes_per_pixel(rec.desc.format)));
    glTextureSubImage2D(texture_name(id), static_cast<GLint>(mip), static_cast<GLint>(x), static_cast<GLint>(y),
                        static_cast<GLsizei>(w), static_cast<GLsizei>(h), pixel_format(rec.desc.format),
                        GL_UNSIGNED_BYTE, data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  void create_view(std::uint32_t id, const ViewRec& rec, const TextureRec& tex) override {
    if (auto f = deferred_.find(rec.texture); f != deferred_.end()) {
      f->second.views.emplace_back(id, rec);
      deferred_views_[id] = rec.texture;
      views_[id] = 0;
      return;
    }
    views_[id] = make_view(rec, tex.desc);
  }
  void destroy_view(std::uint32_t id) override {
    auto it = views_.find(id);
    if (it == views_.end()) return;
    if (auto v = deferred_views_.find(id); v != deferred_views_.end()) {
      auto& views = deferred_.at(v->second).views;
      std::erase_if(views, [&](const auto& e) { return e.first == id; });
      deferred_views_.erase(v);
    }
    if (it->second) {
      forget_fbos(it->second);
      glDeleteTextures(1, &it->second);
    }
    views_.erase(it);
  }
  void create_sampler(std::uint32_t id, const SamplerRec& rec) override {
    GLuint s = 0;
    glCreateSamplers(1, &s);
    const auto& d = rec.desc;
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, static_cast<GLint>(address(d.address_u)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, static_cast<GLint>(address(d.address_v)));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, d.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
    GLenum min = d.min_filter == FilterMode::Linear
                     ? (d.mipmap_filter == FilterMode::Linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                     : (d.mipmap_filter == FilterMode::Linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, d.lod_min_clamp);
    glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, d.lod_max_clamp);
    if (d.max_anisotropy > 1) glSamplerParameterf(s, kMaxAnisotropy, d.max_anisotropy);
    label(GL_SAMPLER, s, rec.label);
    samplers_[id] = s;
  }
  void destroy_sampler(std::uint32_t id) override {
    auto it = samplers_.find(id);
    if (it == samplers_.end()) return;
    glDeleteSamplers(1, &it->second);
    samplers_.erase(it);
  }

  // ---------------------------------------------------------------- pipelines

  std::optional<std::string> create_shader(std::uint32_t id, std::string_view glsl, const std::string&) override {
    shaders_[id] = std::string(glsl);
    return std::nullopt;
  }
  void destroy_shader(std::uint32_t id) override { shaders_.erase(id); }

  // Pipelines built from one shader text and the same entry points share
  // one linked program: windows and cards each build their own pipelines
  // over the same shaders, and every program the driver links holds its own
  // compiled code (about a megabyte each on the software rasteriser). A
  // program carries no state of ours (bindings are fixed in the text and no
  // uniform is set), so sharing changes nothing a draw sees.
  std::optional<std::string> create_pipeline(std::uint32_t id, const PipelineRec& rec) override {
    std::string key = program_key(shaders_.at(rec.module), rec);
    auto linked = programs_.find(key);
    if (linked != programs_.end()) {
      ++linked->second.users;
    } else {
      std::string log;
      const GLuint made = link_program(shaders_.at(rec.module), rec, log);
      if (!made) return log;
      linked = programs_.emplace(std::move(key), LinkedProgram{made, 1}).first;
      program_gauge().add(0, 1);
    }
    GLuint vao = 0;
    glCreateVertexArrays(1, &vao);
    for (std::size_t b = 0; b < rec.buffers.size(); ++b) {
      const auto& vb = rec.buffers[b];
      for (const auto& a : vb.attributes) {
        GLuint loc = a.shader_location;
        glEnableVertexArrayAttrib(vao, loc);
        auto off = static_cast<GLuint>(a.offset);
        switch (a.format) {
          case VertexFormat::Float32: glVertexArrayAttribFormat(vao, loc, 1, GL_FLOAT, GL_FALSE, off); break;
          case VertexFormat::Float32x2: glVertexArrayAttribFormat(vao, loc, 2, GL_FLOAT, GL_FALSE, off); break;
          case VertexFormat::Float32x3: glVertexArrayAttribFormat(vao, loc, 3, GL_FLOAT, GL_FALSE, off); break;
          case VertexFormat::Float32x4: glVertexArrayAttribFormat(vao, loc, 4, GL_FLOAT, GL_FALSE, off); break;
          case VertexFormat::Uint16x4: glVertexArrayAttribIFormat(vao, loc, 4, GL_UNSIGNED_SHORT, off); break;
          case VertexFormat::Uint32: glVertexArrayAttribIFormat(vao, loc, 1, GL_UNSIGNED_INT, off); break;
          case VertexFormat::Unorm8x4: glVertexArrayAttribFormat(vao, loc, 4, GL_UNSIGNED_BYTE, GL_TRUE, off); break;
        }
        glVertexArrayAttribBinding(vao, loc, static_cast<GLuint>(b));
      }
      glVertexArrayBindingDivisor(vao, static_cast<GLuint>(b), vb.step == VertexStepMode::Instance ? 1 : 0);
    }
    pipelines_[id] = GlPipeline{linked->second.program, vao, rec, &linked->first};
    return std::nullopt;
  }
  void destroy_pipeline(std::uint32_t id) override {
    auto it = pipelines_.find(id);
    if (it == pipelines_.end()) return;
    if (auto p = programs_.find(*it->second.program_key); p != programs_.end() && --p->second.users == 0) {
      glDeleteProgram(p->second.program);
      programs_.erase(p);
      program_gauge().add(0, -1);
    }
    glDeleteVertexArrays(1, &it->second.vao);
    if (bound_pipeline_ == id) bound_pipeline_ = 0;
    pipelines_.erase(it);
  }
  void create_query_set(std::uint32_t id, const QuerySetRec& rec) override {
    std::vector<GLuint> q(rec.count);
    glCreateQueries(GL_TIMESTAMP, static_cast<GLsizei>(rec.count), q.data());
    queries_[id] = std::move(q);
  }
  void destroy_query_set(std::uint32_t id) override {
    auto it = queries_.find(id);
    if (it == queries_.end()) return;
    glDeleteQueries(static_cast<GLsizei>(it->second.size()), it->second.data());
    queries_.erase(it);
  }

  // ---------------------------------------------------------------- replay

  void execute(const std::vector<Cmd>& cmds, const DeviceState& d) override {
    State st;
    for (const auto& c : cmds) {
      std::visit([&](const auto& x) { run(x, st, d); }, c);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // ---------------------------------------------------------------- fences and maps

  void fence(std::uint64_t serial) override {
    // Drop the fences the GPU already passed, so a loop that never polls
    // does not pile them up.
    while (!fences_.empty()) {
      GLenum r = glClientWaitSync(fences_.front().second, 0, 0);
      if (r != GL_ALREADY_SIGNALED && r != GL_CONDITION_SATISFIED) break;
      glDeleteSync(fences_.front().second);
      fences_.pop_front();
    }
    fences_.emplace_back(serial, glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    glFlush();
  }
  bool serial_done(std::uint64_t serial, bool wait) override {
    while (!fences_.empty() && fences_.front().first <= serial) {
      GLenum r = glClientWaitSync(fences_.front().second, GL_SYNC_FLUSH_COMMANDS_BIT, wait ? 5'000'000'000ull : 0);
      if (r == GL_TIMEOUT_EXPIRED || r == GL_WAIT_FAILED) return false;
      glDeleteSync(fences_.front().second);
      fences_.pop_front();
    }
    return true;
  }
  const std::uint8_t* map_read(std::uint32_t buffer, std::uint64_t offset, std::uint64_t size) override {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end()) return nullptr;
    auto& b = it->second;
    if (!b.staging.empty()) return b.staging.data() + offset;
    if (!b.mapped) {
      b.mapped = static_cast<const std::uint8_t*>(glMapNamedBufferRange(
          b.name, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(std::max<std::uint64_t>(size, 1)), GL_MAP_READ_BIT));
      b.mapped_offset = offset;
    }
    return b.mapped;
  }
  void unmap(std::uint32_t buffer) override {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end()) return;
    auto& b = it->second;
    if (!b.staging.empty()) {
      glNamedBufferSubData(b.name, 0, static_cast<GLsizeiptr>(b.staging.size()), b.staging.data());
      b.staging.clear();
      b.staging.shrink_to_fit();
    } else if (b.mapped) {
      glUnmapNamedBuffer(b.name);
      b.mapped = nullptr;
    }
  }

  // ---------------------------------------------------------------- surfaces

  void configure_surface(std::uint32_t id, const SurfaceRec& rec) override {
    auto& s = surfaces_[id];
    s.window = static_cast<SDL_Window*>(rec.source.window);
  }
  SurfaceStatus acquire(std::uint32_t id, const SurfaceRec& rec) override {
    auto& s = surfaces_[id];
    s.window = static_cast<SDL_Window*>(rec.source.window);
    Uint32 flags = SDL_GetWindowFlags(s.window);
    if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return SurfaceStatus::Occluded;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(s.window, &w, &h);
    if (w <= 0 || h <= 0) return SurfaceStatus::Occluded;
    // A window larger than the device's texture limit keeps a surface at
    // the limit (the present stretches it): that surface is current.
    std::uint32_t cap = std::numeric_limits<std::uint32_t>::max();
    if (auto d = rec.device.lock(); d && d->limits.max_texture_dimension_2d > 0) cap = d->limits.max_texture_dimension_2d;
    if (std::min(static_cast<std::uint32_t>(w), cap) != rec.config->width ||
        std::min(static_cast<std::uint32_t>(h), cap) != rec.config->height) {
      return SurfaceStatus::Outdated;
    }
    bool vsync = rec.config->present_mode == PresentMode::AutoVsync || rec.config->present_mode == PresentMode::Fifo;
    if (vsync && s.last_present != Clock::time_point{}) {
      auto next = s.last_present + display_period(s.window);
      if (next > Clock::now()) std::this_thread::sleep_until(next);
    }
    return SurfaceStatus::Success;
  }
  void present(std::uint32_t id, const SurfaceRec& rec) override {
    auto& s = surfaces_[id];
    s.window = static_cast<SDL_Window*>(rec.source.window);
    make_window_current(s.window);
    bool vsync = rec.config->present_mode == PresentMode::AutoVsync || rec.config->present_mode == PresentMode::Fifo;
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    if (s.frame_in_window && deferred_.count(rec.frame_texture)) {
      // The frame was resolved into the back buffer: only the swap is left.
      s.frame_in_window = false;
      s.last_present = Clock::now();
      SDL_GL_SwapWindow(s.window);
      after_server_talk();
      return;
    }
    if (!s.read_fbo) glCreateFramebuffers(1, &s.read_fbo);
    glNamedFramebufferTexture(s.read_fbo, GL_COLOR_ATTACHMENT0, texture_name(rec.frame_texture), 0);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(s.window, &dw, &dh);
    auto w = static_cast<GLint>(rec.config->width), h = static_cast<GLint>(rec.config->height);
    s.last_present = Clock::now();
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_SCISSOR_TEST);
    glBlitNamedFramebuffer(s.read_fbo, 0, 0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                           (dw == w && dh == h) ? GL_NEAREST : GL_LINEAR);
    glEnable(GL_FRAMEBUFFER_SRGB);
    SDL_GL_SwapWindow(s.window);
    after_server_talk();
  }
  void release_surface(std::uint32_t id) override {
    auto it = surfaces_.find(id);
    if (it == surfaces_.end()) return;
    if (it->second.read_fbo) glDeleteFramebuffers(1, &it->second.read_fbo);
    // The context leaves the window before its owner destroys it: a context
    // still bound to a destroyed drawable has the driver query its geometry
    // (BadDrawable) at its next call, and `current_` would name freed memory.
    if (current_ != nullptr && current_ == it->second.window) {
      SDL_GL_MakeCurrent(window_, ctx_);
      after_server_talk();
      current_ = window_;
    }
    surfaces_.erase(it);
  }

 private:
  struct GlBuffer {
    GLuint name = 0;
    std::vector<std::uint8_t> staging;  // mapped at creation
    const std::uint8_t* mapped = nullptr;
    std::uint64_t mapped_offset = 0;
  };
  struct State {
    const CmdBeginPass* pass = nullptr;
    GLuint fbo = 0;
    std::uint32_t pipeline = 0;
    struct Vb {
      std::uint32_t buffer = 0;
      std::uint64_t offset = 0;
    } vbs[8];
    std::uint32_t index_buffer = 0;
    IndexFormat index_format = IndexFormat::Uint16;
    std::uint64_t index_offset = 0;
  };

  static std::chrono::nanoseconds display_period(SDL_Window* w) {
    SDL_DisplayMode mode{};
    int hz = 0;
    if (SDL_GetWindowDisplayMode(w, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0) hz = 60;
    return std::chrono::nanoseconds(1'000'000'000LL / hz);
  }

  static void label(GLenum kind, GLuint name, const std::string& text) {
    if (!text.empty()) glObjectLabel(kind, name, static_cast<GLsizei>(text.size()), text.data());
  }

  // What a linked program is made of: the shader text, the vertex entry and
  // the fragment entry (none for a pipeline without colour targets).
  static std::string program_key(const std::string& src, const PipelineRec& rec) {
    std::string key = rec.vertex_entry;
    key += '\0';
    if (!rec.targets.empty()) key += rec.fragment_entry;
    key += '\0';
    key += src;
    return key;
  }
  // The program of `rec`'s stages, or 0 with the failure in `log`.
  GLuint link_program(const std::string& src, const PipelineRec& rec, std::string& log) {
    GLuint vs = compile(GL_VERTEX_SHADER, src, rec.vertex_entry, log);
    if (!vs) {
      log = "vertex stage: " + log;
      return 0;
    }
    GLuint fs = 0;
    if (!rec.targets.empty()) {
      fs = compile(GL_FRAGMENT_SHADER, src, rec.fragment_entry, log);
      if (!fs) {
        glDeleteShader(vs);
        log = "fragment stage: " + log;
        return 0;
      }
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    if (fs) glAttachShader(prog, fs);
    glLinkProgram(prog);
    // A linked program no longer needs its stages, and a stage deleted while
    // still attached is not freed: the driver keeps each stage's source and
    // compiled form (on the software rasteriser about 80 KiB a stage, the
    // whole text's) for as long as the program lives. Detached, they go now;
    // the link status and log are the program's own.
    glDetachShader(prog, vs);
    if (fs) glDetachShader(prog, fs);
    glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
      char buf[2048];
      glGetProgramInfoLog(prog, sizeof buf, nullptr, buf);
      glDeleteProgram(prog);
      log = std::string("link: ") + buf;
      return 0;
    }
    label(GL_PROGRAM, prog, rec.label);
    return prog;
  }

  static GLuint compile(GLenum stage, const std::string& src, const std::string& entry, std::string& log) {
    std::string text = glsl_stage_source(src, stage == GL_VERTEX_SHADER, entry);
    GLuint s = glCreateShader(stage);
    const char* p = text.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char buf[2048];
      glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
      log = buf;
      glDeleteShader(s);
      return 0;
    }
    return s;
  }

  GLuint fbo_for(const std::vector<GLuint>& colors, GLuint depth) {
    std::string key;
    for (auto c : colors) key += fmt::format("{},", c);
    key += fmt::format("d{}", depth);
    auto it = fbos_.find(key);
    if (it != fbos_.end()) return it->second;
    GLuint f = 0;
    glCreateFramebuffers(1, &f);
    std::vector<GLenum> bufs;
    for (std::size_t i = 0; i < colors.size(); ++i) {
      glNamedFramebufferTexture(f, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), colors[i], 0);
      bufs.push_back(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i));
    }
    if (depth) glNamedFramebufferTexture(f, GL_DEPTH_ATTACHMENT, depth, 0);
    glNamedFramebufferDrawBuffers(f, static_cast<GLsizei>(bufs.size()), bufs.data());
    if (!bufs.empty()) glNamedFramebufferReadBuffer(f, GL_COLOR_ATTACHMENT0);
    else glNamedFramebufferReadBuffer(f, GL_NONE);
    fbos_.emplace(key, f);
    fbo_members_[f] = colors;
    if (depth) fbo_members_[f].push_back(depth);
    return f;
  }
  void forget_fbos(GLuint view) {
    for (auto it = fbo_members_.begin(); it != fbo_members_.end();) {
      if (std::find(it->second.begin(), it->second.end(), view) != it->second.end()) {
        GLuint f = it->first;
        glDeleteFramebuffers(1, &f);
        for (auto k = fbos_.begin(); k != fbos_.end();) k = k->second == f ? fbos_.erase(k) : std::next(k);
        it = fbo_members_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void run(const CmdBeginPass& p, State& st, const DeviceState&) {
    std::vector<GLuint> colors;
    for (const auto& c : p.colors) colors.push_back(view_name(c.view.id));
    GLuint depth = p.depth ? view_name(p.depth->view.id) : 0;
    st.pass = &p;
    st.fbo = fbo_for(colors, depth);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, st.fbo);
    if (!p.label.empty()) glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, p.label.c_str());
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, static_cast<GLsizei>(p.width), static_cast<GLsizei>(p.height));
    glDepthRangef(0.0f, 1.0f);
    for (std::size_t i = 0; i < p.colors.size(); ++i) {
      if (p.colors[i].load != LoadOp::Clear) continue;
      const auto& cv = p.colors[i].clear_value;
      GLfloat v[4] = {static_cast<GLfloat>(cv.r), static_cast<GLfloat>(cv.g), static_cast<GLfloat>(cv.b),
                      static_cast<GLfloat>(cv.a)};
      glColorMaski(static_cast<GLuint>(i), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearNamedFramebufferfv(st.fbo, GL_COLOR, static_cast<GLint>(i), v);
    }
    if (p.depth && p.depth->load == LoadOp::Clear) {
      glDepthMask(GL_TRUE);
      glClearNamedFramebufferfv(st.fbo, GL_DEPTH, 0, &p.depth->clear_value);
    }
    if (p.timestamps && p.timestamps->beginning_index) {
      glQueryCounter(queries_.at(p.timestamps->query_set.id).at(*p.timestamps->beginning_index), GL_TIMESTAMP);
    }
    st.pipeline = 0;
    bound_pipeline_ = 0;
  }
  void run(const CmdEndPass& e, State& st, const DeviceState&) {
    const CmdBeginPass& p = *st.pass;
    glDisable(GL_SCISSOR_TEST);
    std::vector<GLenum> discard;
    for (std::size_t i = 0; i < p.colors.size(); ++i) {
      const auto& c = p.colors[i];
      if (c.resolve_target) {
        GLuint src = fbo_for({view_name(c.view.id)}, 0);
        if (!resolve_into_window(c.resolve_target.id, src, p.width, p.height)) {
          GLuint dst = fbo_for({view_name(c.resolve_target.id)}, 0);
          auto w = static_cast<GLint>(p.width), h = static_cast<GLint>(p.height);
          glBlitNamedFramebuffer(src, dst, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
      }
      if (c.store == StoreOp::Discard) discard.push_back(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i));
    }
    if (p.depth && p.depth->store == StoreOp::Discard) discard.push_back(GL_DEPTH_ATTACHMENT);
    if (!discard.empty()) glInvalidateNamedFramebufferData(st.fbo, static_cast<GLsizei>(discard.size()), discard.data());
    if (e.timestamps && e.timestamps->end_index) {
      glQueryCounter(queries_.at(e.timestamps->query_set.id).at(*e.timestamps->end_index), GL_TIMESTAMP);
    }
    if (!p.label.empty()) glPopDebugGroup();
    st.pass = nullptr;
  }
  void run(const CmdSetPipeline& c, State& st, const DeviceState&) {
    st.pipeline = c.pipeline;
    const auto& gp = pipelines_.at(c.pipeline);
    const auto& r = gp.rec;
    glUseProgram(gp.program);
    glBindVertexArray(gp.vao);
    bound_pipeline_ = c.pipeline;
    for (std::size_t i = 0; i < r.targets.size(); ++i) {
      auto idx = static_cast<GLuint>(i);
      const auto& t = r.targets[i];
      if (t.blend) {
        glEnablei(GL_BLEND, idx);
        glBlendFuncSeparatei(idx, blend_factor(t.blend->color.src_factor), blend_factor(t.blend->color.dst_factor),
                             blend_factor(t.blend->alpha.src_factor), blend_factor(t.blend->alpha.dst_factor));
        glBlendEquationSeparatei(idx, blend_op(t.blend->color.operation), blend_op(t.blend->alpha.operation));
      } else {
        glDisablei(GL_BLEND, idx);
      }
      glColorMaski(idx, (t.write_mask & 1) != 0, (t.write_mask & 2) != 0, (t.write_mask & 4) != 0, (t.write_mask & 8) != 0);
    }
    if (r.depth) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(compare(r.depth->depth_compare));
      glDepthMask(r.depth->depth_write_enabled ? GL_TRUE : GL_FALSE);
      if (r.depth->depth_bias != 0 || r.depth->depth_bias_slope_scale != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(r.depth->depth_bias_slope_scale, static_cast<GLfloat>(r.depth->depth_bias));
      } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
      }
    } else {
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
  }
  void run(const CmdSetBindGroup& c, State&, const DeviceState& d) {
    const auto& bg = d.bind_groups.at(c.bind_group);
    const auto& layout = d.layouts.at(bg.layout);
    auto find = [&](std::uint32_t binding) -> const BindGroupEntry* {
      for (const auto& e : bg.entries)
        if (e.binding == binding) return &e;
      return nullptr;
    };
    for (const auto& le : layout.entries) {
      const BindGroupEntry* e = find(le.binding);
      GLuint slot = 8 * c.group + le.binding;
      switch (le.type) {
        case BindingType::UniformBuffer:
          glBindBufferRange(GL_UNIFORM_BUFFER, slot, buffers_.at(e->buffer.id).name, static_cast<GLintptr>(e->offset),
                            static_cast<GLsizeiptr>(e->size));
          break;
        case BindingType::Texture: {
          glBindTextureUnit(slot, view_name(e->view.id));
          if (le.sampler_binding) {
            if (const BindGroupEntry* s = find(*le.sampler_binding)) glBindSampler(slot, samplers_.at(s->sampler.id));
          }
          break;
        }
        case BindingType::Sampler: break;
      }
    }
  }
  void run(const CmdSetVertexBuffer& c, State& st, const DeviceState&) { st.vbs[c.slot] = {c.buffer, c.offset}; }
  void run(const CmdSetIndexBuffer& c, State& st, const DeviceState&) {
    st.index_buffer = c.buffer;
    st.index_format = c.format;
    st.index_offset = c.offset;
  }
  void run(const CmdViewport& c, State&, const DeviceState&) {
    glViewportIndexedf(0, c.x, c.y, c.w, c.h);
    glDepthRangef(c.min_depth, c.max_depth);
  }
  void run(const CmdScissor& c, State&, const DeviceState&) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(c.x), static_cast<GLint>(c.y), static_cast<GLsizei>(c.w), static_cast<GLsizei>(c.h));
  }
  void bind_vertex_buffers(const State& st) {
    const auto& gp = pipelines_.at(st.pipeline);
    for (std::size_t i = 0; i < gp.rec.buffers.size(); ++i) {
      glVertexArrayVertexBuffer(gp.vao, static_cast<GLuint>(i), buffers_.at(st.vbs[i].buffer).name,
                                static_cast<GLintptr>(st.vbs[i].offset), static_cast<GLsizei>(gp.rec.buffers[i].stride));
    }
  }
  void run(const CmdDraw& c, State& st, const DeviceState&) {
    bind_vertex_buffers(st);
    glDrawArraysInstancedBaseInstance(topology(pipelines_.at(st.pipeline).rec.topology), static_cast<GLint>(c.first_vertex),
                                      static_cast<GLsizei>(c.vertex_count), static_cast<GLsizei>(c.instance_count),
                                      c.first_instance);
  }
  void run(const CmdDrawIndexed& c, State& st, const DeviceState&) {
    bind_vertex_buffers(st);
    const auto& gp = pipelines_.at(st.pipeline);
    glVertexArrayElementBuffer(gp.vao, buffers_.at(st.index_buffer).name);
    std::size_t isz = st.index_format == IndexFormat::Uint16 ? 2 : 4;
    auto offset = static_cast<std::uintptr_t>(st.index_offset + isz * c.first_index);
    glDrawElementsInstancedBaseVertexBaseInstance(
        topology(gp.rec.topology), static_cast<GLsizei>(c.index_count),
        st.index_format == IndexFormat::Uint16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(offset), static_cast<GLsizei>(c.instance_count), c.base_vertex, c.first_instance);
  }
  void run(const CmdCopyBufferToBuffer& c, State&, const DeviceState&) {
    glCopyNamedBufferSubData(buffers_.at(c.src).name, buffers_.at(c.dst).name, static_cast<GLintptr>(c.src_offset),
                             static_cast<GLintptr>(c.dst_offset), static_cast<GLsizeiptr>(c.size));
  }
  void run(const CmdCopyTextureToBuffer& c, State&, const DeviceState& d) {
    const auto& tr = d.textures.at(c.texture);
    std::uint32_t bpp = bytes_per_pixel(tr.desc.format);
    auto& b = buffers_.at(c.buffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, b.name);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(c.bytes_per_row / bpp));
    auto size = static_cast<GLsizei>(d.buffers.at(c.buffer).size - c.offset);
    glGetTextureSubImage(texture_name(c.texture), static_cast<GLint>(c.mip), 0, 0, 0, static_cast<GLsizei>(c.width),
                         static_cast<GLsizei>(c.height), 1, pixel_format(tr.desc.format), GL_UNSIGNED_BYTE, size,
                         reinterpret_cast<void*>(static_cast<std::uintptr_t>(c.offset)));
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  void run(const CmdCopyTextureToTexture& c, State&, const DeviceState&) {
    glCopyImageSubData(texture_name(c.src), GL_TEXTURE_2D, static_cast<GLint>(c.src_mip), static_cast<GLint>(c.x),
                       static_cast<GLint>(c.y), 0, texture_name(c.dst), GL_TEXTURE_2D, static_cast<GLint>(c.dst_mip),
                       static_cast<GLint>(c.x), static_cast<GLint>(c.y), 0, static_cast<GLsizei>(c.width),
                       static_cast<GLsizei>(c.height), 1);
  }
  void run(const CmdResolveQuerySet& c, State&, const DeviceState&) {
    GLuint buf = buffers_.at(c.buffer).name;
    const auto& q = queries_.at(c.query_set);
    for (std::uint32_t i = 0; i < c.count; ++i) {
      glGetQueryBufferObjectui64v(q.at(c.first + i), buf, GL_QUERY_RESULT, static_cast<GLintptr>(c.offset + 8ull * i));
    }
  }
  void run(const CmdPushDebugGroup& c, State&, const DeviceState&) {
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, c.label.c_str());
  }
  void run(const CmdPopDebugGroup&, State&, const DeviceState&) { glPopDebugGroup(); }

  SDL_Window* window_ = nullptr;
  SDL_Window* current_ = nullptr;
  SDL_GLContext ctx_ = nullptr;
  std::vector<std::string> driver_errors_;
  std::unordered_map<std::uint32_t, GlBuffer> buffers_;
  std::unordered_map<std::uint32_t, GLuint> textures_;
  std::unordered_map<std::uint32_t, GLuint> views_;
  std::unordered_map<std::uint32_t, GLuint> samplers_;
  std::unordered_map<std::uint32_t, std::string> shaders_;
  std::unordered_map<std::uint32_t, GlPipeline> pipelines_;
  std::unordered_map<std::string, LinkedProgram> programs_;  // by program_key
  std::unordered_map<std::uint32_t, std::vector<GLuint>> queries_;
  std::unordered_map<std::string, GLuint> fbos_;
  std::unordered_map<GLuint, std::vector<GLuint>> fbo_members_;
  std::unordered_map<std::uint32_t, GlSurface> surfaces_;
  std::unordered_map<std::uint32_t, DeferredFrame> deferred_;         // by texture
  std::unordered_map<std::uint32_t, std::uint32_t> deferred_views_;   // view -> its deferred texture
  std::deque<std::pair<std::uint64_t, GLsync>> fences_;
  std::uint32_t bound_pipeline_ = 0;
};

}  // namespace

std::unique_ptr<Backend> make_gl_backend() { return std::make_unique<GlBackend>(); }

}  // namespace gpu
