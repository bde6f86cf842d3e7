// Front end of the GPU layer: resource records, validation and command
// recording. Every call that is refused names itself in the error
// ("create_texture \"window msaa\": ...") and leaves nothing behind; an
// encoder that saw an error is refused at submit, as WebGPU does.
//
// Sections: names | instance, adapter, surface | device resources |
// queue and maps | encoder and pass recording
#include <fmt/format.h>

#include <cstdio>

#include "gpu/gauge.hpp"
#include "gpu/internal.hpp"
#include "gpu/noop.hpp"

namespace gpu {

// ---------------------------------------------------------------- names

const char* format_name(TextureFormat f) {
  // The switch has no default on purpose of coverage: a compiler that warns about unhandled
  // enumerators can point here when a format is added. The "?" after it answers a value outside
  // the enum.
  switch (f) {
    case TextureFormat::Undefined: return "Undefined";
    case TextureFormat::R8Unorm: return "R8Unorm";
    case TextureFormat::Rgba8Unorm: return "Rgba8Unorm";
    case TextureFormat::Rgba8UnormSrgb: return "Rgba8UnormSrgb";
    case TextureFormat::Bgra8Unorm: return "Bgra8Unorm";
    case TextureFormat::Bgra8UnormSrgb: return "Bgra8UnormSrgb";
    case TextureFormat::Depth32Float: return "Depth32Float";
  }
  return "?";
}
bool is_srgb(TextureFormat f) { return f == TextureFormat::Rgba8UnormSrgb || f == TextureFormat::Bgra8UnormSrgb; }
bool is_depth(TextureFormat f) { return f == TextureFormat::Depth32Float; }
// The default of 4 serves the four 8-bit RGBA and BGRA formats and Depth32Float. A new format with
// another texel size needs its own case, or the byte counts and the row checks of the copy calls
// take it as 4.
std::uint32_t bytes_per_pixel(TextureFormat f) {
  switch (f) {
    case TextureFormat::R8Unorm: return 1;
    case TextureFormat::Undefined: return 0;
    default: return 4;
  }
}
// Adds up the mip chain, each side halved per level and held at 1 or more. A 256x128 Rgba8Unorm
// texture with 3 levels and one sample gives 131072 + 32768 + 8192 = 172032 bytes. The products
// are formed in 64 bits, so a large multisampled texture does not wrap.
std::uint64_t texture_bytes(const TextureDesc& d) {
  const std::uint64_t texel = std::uint64_t{bytes_per_pixel(d.format)} * std::max(d.sample_count, 1u);
  std::uint64_t total = 0;
  for (std::uint32_t level = 0; level < std::max(d.mip_level_count, 1u); ++level) {
    total += std::uint64_t{std::max(1u, d.width >> level)} * std::max(1u, d.height >> level) * texel;
  }
  return total;
}
// This gauge and the three below are function-local statics: built at first use, one per process,
// so the devices of all instances add to the same totals.
ByteGauge& texture_gauge() {
  static ByteGauge g;
  return g;
}
ByteGauge& buffer_gauge() {
  static ByteGauge g;
  return g;
}
ByteGauge& pipeline_gauge() {
  static ByteGauge g;
  return g;
}
ByteGauge& program_gauge() {
  static ByteGauge g;
  return g;
}
namespace {
// The gauges' moves as a device makes (+1) and releases (-1) a resource.
void count_texture(const TextureDesc& d, std::int64_t sign) {
  // The sign scales both the bytes and the count, so a release cancels a creation only when it
  // passes the same description. That is why the release paths use the description kept in the
  // record.
  texture_gauge().add(sign * static_cast<std::int64_t>(texture_bytes(d)), sign);
}
void count_buffer(std::uint64_t size, std::int64_t sign) { buffer_gauge().add(sign * static_cast<std::int64_t>(size), sign); }
}  // namespace
std::string features_text(std::uint32_t features) {
  std::string out = "{";
  if (features & Feature::TimestampQuery) out += "TIMESTAMP_QUERY";
  return out + "}";
}
const char* device_type_name(DeviceType t) {
  switch (t) {
    case DeviceType::Other: return "Other";
    case DeviceType::IntegratedGpu: return "IntegratedGpu";
    case DeviceType::DiscreteGpu: return "DiscreteGpu";
    case DeviceType::VirtualGpu: return "VirtualGpu";
    case DeviceType::Cpu: return "Cpu";
  }
  return "?";
}
const char* surface_status_name(SurfaceStatus s) {
  switch (s) {
    case SurfaceStatus::Success: return "Success";
    case SurfaceStatus::Suboptimal: return "Suboptimal";
    case SurfaceStatus::Timeout: return "Timeout";
    case SurfaceStatus::Occluded: return "Occluded";
    case SurfaceStatus::Outdated: return "Outdated";
    case SurfaceStatus::Lost: return "Lost";
    case SurfaceStatus::Validation: return "Validation";
  }
  return "?";
}
const char* map_status_name(MapStatus s) {
  switch (s) {
    case MapStatus::Success: return "Success";
    case MapStatus::ValidationError: return "ValidationError";
    case MapStatus::DestroyedBeforeCallback: return "DestroyedBeforeCallback";
    case MapStatus::UnmappedBeforeCallback: return "UnmappedBeforeCallback";
    case MapStatus::Aborted: return "Aborted";
    case MapStatus::Unknown: return "Unknown";
  }
  return "?";
}

std::string glsl_stage_source(std::string_view module, bool vertex, std::string_view entry) {
  std::string text = "#version 450 core\n";
  text += vertex ? "#define GPU_VERTEX 1\n" : "#define GPU_FRAGMENT 1\n";
  text += "#line 1\n";
  text += module;
  text += fmt::format("\nvoid main() {{ {}(); }}\n", entry);
  return text;
}

BlendState BlendState::alpha_blending() {
  return {{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add},
          {BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add}};
}
BlendState BlendState::premultiplied() {
  return {{BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add},
          {BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add}};
}

namespace {
// The leading space belongs to the result, so "create_buffer{}: ..." reads well with a label and
// without one. A null pointer means no label here; the overload below takes an empty string as
// none, because records store a null label as "".
std::string quoted(const char* label) { return label ? fmt::format(" \"{}\"", label) : std::string(); }
std::string quoted(const std::string& label) { return label.empty() ? std::string() : fmt::format(" \"{}\"", label); }
}  // namespace

// The count and last_error are set before the handler runs, so a handler that reads them sees this
// error. The handler runs inside the refused call, on the caller's thread, and gets a local copy
// that a further error raised from it does not overwrite.
void DeviceState::error(std::string message) {
  Error e{std::move(message)};
  ++errors;
  last_error = e;
  if (on_error) {
    on_error(e);
  } else {
    std::fprintf(stderr, "[gpu] validation: %s\n", e.message.c_str());
  }
}
// Turns each message the back end has collected into an ordinary error, with a prefix that tells
// it from a validation refusal. submit and poll call this, so a driver message can surface later
// than the call that caused it.
void DeviceState::drain_driver_errors() {
  for (auto& m : backend->take_driver_errors()) error("driver: " + m);
}

// Runs when the last Device handle, open recording or deferred release lets go of the state. The
// back end is a plain pointer owned by the instance state; it is still alive here because the inst
// member is destroyed only after this body.
DeviceState::~DeviceState() {
  // Release what the owner left behind, views first (they hold textures).
  for (auto& [id, r] : pipelines) backend->destroy_pipeline(id);
  for (auto& [id, r] : shaders) backend->destroy_shader(id);
  for (auto& [id, r] : views) backend->destroy_view(id);
  // The table still holds textures that were destroyed while views used them. Their bytes have not
  // been taken off the gauge yet, so each record here is counted down exactly once.
  for (auto& [id, r] : textures) {
    backend->destroy_texture(id);
    count_texture(r.desc, -1);
  }
  for (auto& [id, r] : buffers) {
    backend->destroy_buffer(id);
    count_buffer(r.size, -1);
  }
  // Pipelines are counted without bytes, so one move by the table's size settles them all.
  pipeline_gauge().add(0, -static_cast<std::int64_t>(pipelines.size()));
  for (auto& [id, r] : samplers) backend->destroy_sampler(id);
  for (auto& [id, r] : query_sets) backend->destroy_query_set(id);
}

// ---------------------------------------------------------------- instance

Instance Instance::create_gl() {
  // No adapter is opened yet. The info, limits and features that Adapter reports are filled by
  // request_adapter. The hooks stay null for this kind, which is why poll and mapped_range test
  // them before use.
  Instance i;
  i.st_ = std::make_shared<InstanceState>();
  i.st_->kind = Kind::Gl;
  i.st_->backend = make_gl_backend();
  return i;
}
Instance Instance::create_noop(std::shared_ptr<noop::Hooks> hooks) {
  Instance i;
  i.st_ = std::make_shared<InstanceState>();
  i.st_->kind = Kind::Noop;
  // A null argument is replaced before use, so the back end and noop_hooks() share one object and
  // a test can steer an instance made without hooks of its own.
  if (!hooks) hooks = std::make_shared<noop::Hooks>();
  i.st_->hooks = hooks;
  i.st_->backend = make_noop_backend(hooks);
  return i;
}
Instance::Kind Instance::kind() const { return st_->kind; }
std::string Instance::backends_text() const { return st_->backend->name(); }
std::shared_ptr<noop::Hooks> Instance::noop_hooks() const { return st_->hooks; }

std::expected<Surface, Error> Instance::create_surface(SurfaceSource source) {
  // Support is tested before a record is made, so a refused window takes up no surface id.
  if (!st_->backend->surface_supported(source)) {
    return std::unexpected(Error{"create_surface: the window cannot present through this back end"});
  }
  Surface s;
  s.inst_ = st_;
  {
    // The lock covers both the id counter and the table: two threads creating surfaces get
    // different ids and do not alter the table at the same time.
    std::lock_guard lock(st_->surfaces_mu);
    s.id_ = st_->next_surface++;
    st_->surfaces[s.id_].source = source;
  }
  return s;
}

std::optional<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) {
  // The back end's adapter is opened once per instance. Later calls return another handle to the
  // same adapter and do not look at their options. After a failed open the flag stays false, so
  // the next call tries again, perhaps with another surface.
  if (!st_->adapter_open) {
    const SurfaceSource* src = nullptr;
    // The surface is passed on only if the option points to one and that handle is valid;
    // otherwise the back end gets null.
    if (options.compatible_surface && *options.compatible_surface) {
      src = &st_->surface(options.compatible_surface->id()).source;
    }
    auto info = st_->backend->open_adapter(src, st_->limits, st_->features);
    if (!info) return std::nullopt;
    st_->info = *info;
    st_->adapter_open = true;
  }
  Adapter a;
  a.inst_ = st_;
  return a;
}

const AdapterInfo& Adapter::info() const { return inst_->info; }
const Limits& Adapter::limits() const { return inst_->limits; }
std::uint32_t Adapter::features() const { return inst_->features; }

// ---------------------------------------------------------------- surface

SurfaceCapabilities Surface::capabilities() const {
  SurfaceCapabilities caps;
  // The formats depend on the window and come from the back end; the present modes are a fixed
  // list that is the same for each surface.
  caps.formats = inst_->backend->surface_formats(inst_->surface(id_).source);
  caps.present_modes = {PresentMode::Fifo, PresentMode::Immediate, PresentMode::AutoVsync, PresentMode::AutoNoVsync};
  return caps;
}

namespace {

// The texture a description gives, zero counts read as 1.
TextureDesc texture_defaults(const TextureDesc& desc) {
  // The label is dropped because it points to the caller's memory, while this copy is kept in the
  // texture record; the record has a string of its own for the name.
  TextureDesc t = desc;
  t.label = nullptr;
  if (t.mip_level_count == 0) t.mip_level_count = 1;
  if (t.sample_count == 0) t.sample_count = 1;
  return t;
}

// Why validation refuses the texture `t` (defaults applied); empty when it
// takes it.
std::string texture_refusal(const TextureDesc& t, const Limits& limits) {
  // Returns the first reason found, so the order matters: the empty sizes are ruled out before the
  // mip count is worked out. The defaults must already be applied, or a sample_count of 0 would be
  // refused instead of read as 1.
  if (t.format == TextureFormat::Undefined) return "format is Undefined";
  if (t.usage == 0) return "usage is empty";
  if (t.width == 0 || t.height == 0) return fmt::format("size {}x{} is empty", t.width, t.height);
  if (t.width > limits.max_texture_dimension_2d || t.height > limits.max_texture_dimension_2d) {
    return fmt::format("size {}x{} exceeds max_texture_dimension_2d {}", t.width, t.height,
                       limits.max_texture_dimension_2d);
  }
  if (t.sample_count != 1 && t.sample_count != 4) return fmt::format("sample_count {} is not 1 or 4", t.sample_count);
  if (t.sample_count > 1 && t.mip_level_count > 1) return "a multisampled texture has one mip level";
  if (t.sample_count > 1 && (t.usage & TextureUsage::TextureBinding)) return "a multisampled texture cannot be sampled";
  // One level plus one for each halving of the longer side down to 1. For 300x100 the steps are
  // 150, 75, 37, 18, 9, 4, 2, 1, so 9 levels are allowed; the shorter side stays at 1 once it gets
  // there.
  std::uint32_t max_mips = 1;
  for (std::uint32_t s = std::max(t.width, t.height); s > 1; s >>= 1) ++max_mips;
  if (t.mip_level_count > max_mips) return fmt::format("{} mip levels exceed the {} the size allows", t.mip_level_count, max_mips);
  return {};
}

// The surface frame of a configuration: our own texture, presented by a blit.
TextureDesc surface_frame_desc(const SurfaceConfiguration& config) {
  // Whatever usage the caller configures, the frame can be drawn to, and it can be read back
  // because copy_texture_to_buffer asks for CopySrc. configure validates this description and
  // acquire creates from it, so both must get it here to agree.
  return {.label = "surface frame",
          .width = config.width,
          .height = config.height,
          .format = config.format,
          .usage = config.usage | TextureUsage::RenderAttachment | TextureUsage::CopySrc};
}
}  // namespace

// Starts a new configuration: the old frame goes, the new one is validated and marked as owed, and
// acquire makes it. Whether a frame can come is held in two fields: frame_texture is the texture
// that exists, frame_owed says one may still be made. With neither, acquire answers Validation.
void Surface::configure(const Device& device, const SurfaceConfiguration& config) {
  auto& rec = inst_->surface(id_);
  DeviceState& d = *device.st_;
  // Tested before the record is touched, so a size of zero, as a minimised window may report,
  // leaves the earlier configuration and its frame in force.
  if (config.width == 0 || config.height == 0 || config.format == TextureFormat::Undefined) {
    d.error(fmt::format("surface configure: size {}x{} format {} is not presentable", config.width, config.height,
                        format_name(config.format)));
    return;
  }
  // A Device is a handle, so this copy works on the same state; it is needed because destroy
  // cannot be called on the const parameter.
  Device dev = device;
  if (rec.frame_texture) dev.destroy(Texture{rec.frame_texture});
  rec.frame_texture = 0;
  // A frame acquired before this call can no longer be presented: its texture has been given up,
  // and present then reports that no frame was acquired.
  rec.acquired = false;
  rec.config = config;
  // Kept as a weak reference, so a configured surface does not keep the device alive; acquire,
  // present and release each lock it first.
  rec.device = device.st_;
  // The surface frame is our own texture, presented by a blit. It is
  // validated here (a refusal is reported now, and acquire answers
  // Validation until a configure succeeds) but made at the first frame
  // handed out: a hidden window's surface, or one configured again before
  // it drew, holds no frame that nothing draws into.
  const std::string why = texture_refusal(texture_defaults(surface_frame_desc(config)), d.limits);
  // The text matches what create_texture would report for the same description, so the refusal
  // reads the same although no texture was asked for yet.
  if (!why.empty()) d.error(fmt::format("create_texture \"surface frame\": {}", why));
  rec.frame_owed = why.empty();
  // Reached after a refused frame too: the record then holds the new configuration with no frame
  // owed.
  inst_->backend->configure_surface(id_, rec);
}

// Needs an earlier configure that got as far as storing its configuration; the optional is empty
// until then.
const SurfaceConfiguration& Surface::config() const { return *inst_->surface(id_).config; }

AcquireResult Surface::acquire() {
  auto& rec = inst_->surface(id_);
  // The locked pointer keeps the device alive to the end of the call, even if its last handle goes
  // meanwhile on another thread.
  auto dev = rec.device.lock();
  if (!rec.config || !dev) return {SurfaceStatus::Validation, std::nullopt};
  // A frame texture that validation refused (a size past the device's
  // limit) does not exist: there is no frame to hand out, so nothing can
  // draw into it or present it. The refusal was reported at configure.
  if (!rec.frame_texture && !rec.frame_owed) return {SurfaceStatus::Validation, std::nullopt};
  SurfaceStatus status;
  // A status queued by inject_status answers in place of the back end, which is not asked in that
  // call. Statuses are used up in the order they were queued, one per acquire.
  if (!rec.injected.empty()) {
    status = rec.injected.front();
    rec.injected.pop_front();
  } else {
    status = inst_->backend->acquire(id_, rec);
  }
  AcquireResult r{status, std::nullopt};
  // The texture is made only when a frame is really handed out. A Timeout or Occluded answer
  // leaves frame_owed set, so a later acquire can still make it.
  if ((status == SurfaceStatus::Success || status == SurfaceStatus::Suboptimal) && !rec.frame_texture) {
    Device d;
    d.st_ = dev;
    // Passing the surface's id marks the texture record as a surface frame; textures made through
    // the public overload carry 0 there.
    rec.frame_texture = d.create_texture(surface_frame_desc(*rec.config), id_).id;
    // Cleared before the result is looked at. If creation is refused after all, neither field is
    // set and each further acquire answers Validation until the next configure.
    rec.frame_owed = false;
    if (!rec.frame_texture) return {SurfaceStatus::Validation, std::nullopt};
  }
  // The same texture is handed out for frame after frame until the surface is configured again or
  // released; a second acquire with no present between gives the same id.
  if (status == SurfaceStatus::Success || status == SurfaceStatus::Suboptimal) {
    rec.acquired = true;
    r.frame = SurfaceFrame{Texture{rec.frame_texture}, status == SurfaceStatus::Suboptimal};
  }
  return r;
}

// Each acquire allows one present. The flag falls before the back end is called, so a second
// present is refused. If the device is already gone there is nobody to report to and the call does
// nothing.
void Surface::present() {
  auto& rec = inst_->surface(id_);
  if (!rec.acquired) {
    if (auto dev = rec.device.lock()) dev->error("surface present: no frame was acquired");
    return;
  }
  rec.acquired = false;
  inst_->backend->present(id_, rec);
}
void Surface::release() {
  // An empty handle, or one already released, has id 0 and returns here.
  if (!id_ || !inst_) return;
  SurfaceRec* rec = nullptr;
  {
    // The lock is held for the lookup and again for the erase, but not for the calls between,
    // which go into the device and the back end.
    std::lock_guard lock(inst_->surfaces_mu);
    if (auto it = inst_->surfaces.find(id_); it != inst_->surfaces.end()) rec = &it->second;
  }
  if (rec) {
    // If the device is gone, its destructor has already released the frame texture with the rest,
    // so only the back end's surface is left to drop.
    if (auto dev = rec->device.lock(); dev && rec->frame_texture) {
      Device d;
      d.st_ = dev;
      d.destroy(Texture{rec->frame_texture});
    }
    inst_->backend->release_surface(id_);
    std::lock_guard lock(inst_->surfaces_mu);
    inst_->surfaces.erase(id_);
  }
  id_ = 0;
}
// Gives back an acquired frame without showing it. The texture stays and serves the next acquire.
void Surface::discard() { inst_->surface(id_).acquired = false; }
void Surface::inject_status(SurfaceStatus status) { inst_->surface(id_).injected.push_back(status); }

// ---------------------------------------------------------------- device

std::expected<Device, Error> Device::request(const Adapter& adapter, const DeviceDesc& desc) {
  auto& inst = adapter.inst_;
  // The mask keeps the bits asked for but not offered: a required 1 against an offered 0 leaves 1,
  // and the message names just those features.
  if (desc.required_features & ~inst->features) {
    return std::unexpected(Error{fmt::format("request_device: features {} are not offered by the adapter",
                                             features_text(desc.required_features & ~inst->features))});
  }
  if (desc.required_limits.max_texture_dimension_2d > inst->limits.max_texture_dimension_2d) {
    return std::unexpected(Error{fmt::format("request_device: max_texture_dimension_2d {} exceeds the adapter's {}",
                                             desc.required_limits.max_texture_dimension_2d,
                                             inst->limits.max_texture_dimension_2d)});
  }
  // Asked last, so a request that fails validation does not open anything in the back end.
  if (!inst->backend->open_device()) return std::unexpected(Error{"request_device: the back end refused the device"});
  Device d;
  d.st_ = std::make_shared<DeviceState>();
  d.st_->inst = inst;
  // A plain pointer, valid because the state also holds the instance that owns the back end.
  d.st_->backend = inst->backend.get();
  // The device is held to the limits it asked for, not to the adapter's. With 4096 requested, a
  // texture 5000 wide is refused even where the adapter offers 8192.
  d.st_->limits = desc.required_limits;
  d.st_->features = desc.required_features;
  return d;
}

const Limits& Device::limits() const { return st_->limits; }
std::uint32_t Device::features() const { return st_->features; }
const AdapterInfo& Device::adapter_info() const { return st_->inst->info; }
std::shared_ptr<noop::Hooks> Device::noop_hooks() const { return st_->inst->hooks; }
void Device::release_from_thread() { st_->backend->release_current(); }
bool Device::make_current_on_thread() { return st_->backend->make_current(); }
std::shared_ptr<WorkWatch> Device::create_work_watch() { return st_->backend->open_work_watch(); }
// Setting an empty function goes back to printing on stderr.
void Device::set_error_handler(std::function<void(const Error&)> handler) { st_->on_error = std::move(handler); }
const std::optional<Error>& Device::last_error() const { return st_->last_error; }
std::uint64_t Device::error_count() const { return st_->errors; }

// The pattern for the create calls below: check, take an id, let the back end make the object,
// then store the record. A refusal returns an empty handle, whose id is 0, and the error goes to
// the device's handler.
Buffer Device::create_buffer(const BufferDesc& desc) {
  auto& d = *st_;
  auto fail = [&](std::string_view why) {
    d.error(fmt::format("create_buffer{}: {}", quoted(desc.label), why));
    return Buffer{};
  };
  if (desc.usage == 0) return fail("usage is empty");
  // A MapRead buffer may be nothing but the target of copies: MapRead with CopyDst passes, MapRead
  // with Uniform does not. Data reaches the CPU by copying into such a buffer and mapping it.
  if ((desc.usage & BufferUsage::MapRead) && (desc.usage & ~(BufferUsage::MapRead | BufferUsage::CopyDst))) {
    return fail("MapRead combines only with CopyDst");
  }
  if (desc.mapped_at_creation && desc.size % 4 != 0) return fail("mapped_at_creation needs a size that is a multiple of 4");
  // One counter on the instance numbers the resources of all kinds and devices. A number is not
  // given back on destroy, so an old handle finds no record instead of naming a newer resource.
  std::uint32_t id = d.inst->next_id++;
  BufferRec rec{desc.label ? desc.label : "", desc.size, desc.usage};
  // The buffer starts out mapped over its whole size, so write_buffer and the copy calls refuse it
  // until unmap is called.
  if (desc.mapped_at_creation) {
    rec.map = BufferRec::Map::Mapped;
    rec.map_size = desc.size;
  }
  d.backend->create_buffer(id, rec, desc.mapped_at_creation);
  count_buffer(rec.size, 1);
  // The record is moved away here, so the back end call and the gauge, which read it, come first.
  d.buffers.emplace(id, std::move(rec));
  return Buffer{id};
}

Texture Device::create_texture(const TextureDesc& desc) { return create_texture(desc, 0); }

Texture Device::create_texture(const TextureDesc& desc, std::uint32_t surface) {
  auto& d = *st_;
  const TextureDesc t = texture_defaults(desc);
  // The message uses the caller's description for the name, since the label was cleared in t.
  if (const std::string why = texture_refusal(t, d.limits); !why.empty()) {
    d.error(fmt::format("create_texture{}: {}", quoted(desc.label), why));
    return Texture{};
  }
  std::uint32_t id = d.inst->next_id++;
  TextureRec rec{desc.label ? desc.label : "", t};
  rec.surface = surface;
  d.backend->create_texture(id, rec);
  count_texture(t, 1);
  d.textures.emplace(id, std::move(rec));
  return Texture{id};
}

// A view covers a run of mip levels and counts as a user of its texture: the back end's texture
// stays until its last view is gone, even when the texture itself was destroyed earlier.
TextureView Device::create_view(Texture texture, const TextureViewDesc& desc) {
  auto& d = *st_;
  auto it = d.textures.find(texture.id);
  // A destroyed texture can still be in the table while older views use it; for new views it no
  // longer exists.
  if (it == d.textures.end() || it->second.destroyed) {
    d.error(fmt::format("create_view{}: the texture does not exist", quoted(desc.label)));
    return {};
  }
  auto& tr = it->second;
  // A count of 0 means all levels from the base on: base 2 of 5 levels gives 3. The min stops the
  // unsigned subtraction from wrapping: base 7 of 5 gives 0, which the next test refuses.
  std::uint32_t count = desc.mip_level_count ? desc.mip_level_count : tr.desc.mip_level_count - std::min(desc.base_mip_level, tr.desc.mip_level_count);
  if (desc.base_mip_level + count > tr.desc.mip_level_count || count == 0) {
    d.error(fmt::format("create_view{}: mip levels {}..{} are outside the texture{}'s {}", quoted(desc.label),
                        desc.base_mip_level, desc.base_mip_level + count, quoted(tr.label), tr.desc.mip_level_count));
    return {};
  }
  std::uint32_t id = d.inst->next_id++;
  // A view without a label takes the texture's, so messages about it can still name something.
  ViewRec rec{desc.label ? desc.label : tr.label, texture.id, desc.base_mip_level, count};
  d.backend->create_view(id, rec, tr);
  ++tr.views;
  d.views.emplace(id, std::move(rec));
  return TextureView{id};
}

Sampler Device::create_sampler(const SamplerDesc& desc) {
  auto& d = *st_;
  std::uint32_t id = d.inst->next_id++;
  SamplerRec rec{desc.label ? desc.label : "", desc};
  // The label points to the caller's memory and must not stay in the stored description; the
  // record has its own copy.
  rec.desc.label = nullptr;
  d.backend->create_sampler(id, rec);
  d.samplers.emplace(id, std::move(rec));
  return Sampler{id};
}

ShaderModule Device::create_shader_module(const ShaderModuleDesc& desc) {
  auto& d = *st_;
  std::uint32_t id = d.inst->next_id++;
  std::string label = desc.label ? desc.label : "";
  // The back end answers with a log when the source does not compile and with nothing when it
  // does. On failure no record is stored; the id is simply skipped.
  if (auto log = d.backend->create_shader(id, desc.glsl, label)) {
    d.error(fmt::format("create_shader_module{}: {}", quoted(desc.label), *log));
    return {};
  }
  d.shaders.emplace(id, ShaderRec{label});
  return ShaderModule{id};
}

// Layouts live only in this table and the back end is not told of them. They exist so that bind
// groups and pipelines can be checked against each other.
BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDesc& desc) {
  auto& d = *st_;
  for (std::size_t i = 0; i < desc.entries.size(); ++i) {
    if (desc.entries[i].binding >= 8) {
      d.error(fmt::format("create_bind_group_layout{}: binding {} is past the 8 a group holds", quoted(desc.label),
                          desc.entries[i].binding));
      return {};
    }
    // Compares with the entries before this one. As bindings run from 0 to 7 and may not repeat, a
    // layout that passes has at most 8 entries. create_bind_group relies on the bindings being
    // distinct.
    for (std::size_t j = 0; j < i; ++j) {
      if (desc.entries[j].binding == desc.entries[i].binding) {
        d.error(fmt::format("create_bind_group_layout{}: binding {} appears twice", quoted(desc.label), desc.entries[i].binding));
        return {};
      }
    }
  }
  std::uint32_t id = d.inst->next_id++;
  // The entries are copied, since the description only refers to the caller's array.
  d.layouts.emplace(id, LayoutRec{desc.label ? desc.label : "", {desc.entries.begin(), desc.entries.end()}});
  return BindGroupLayout{id};
}

// Checks each entry against the layout and stores them in the layout's order, whatever order the
// caller gave. The group keeps ids and does not hold the resources it names, so they must stay
// alive as long as the group is drawn with.
BindGroup Device::create_bind_group(const BindGroupDesc& desc) {
  auto& d = *st_;
  auto fail = [&](std::string why) {
    d.error(fmt::format("create_bind_group{}: {}", quoted(desc.label), why));
    return BindGroup{};
  };
  auto lit = d.layouts.find(desc.layout.id);
  if (lit == d.layouts.end()) return fail("the layout does not exist");
  const auto& layout = lit->second;
  // Equal counts, plus a match for each layout binding below, mean that nothing is missing or left
  // over. A binding given twice takes the place of another one, and that one is then reported as
  // having no entry.
  if (desc.entries.size() != layout.entries.size()) {
    return fail(fmt::format("{} entries for a layout of {}", desc.entries.size(), layout.entries.size()));
  }
  std::vector<BindGroupEntry> entries;
  for (const auto& le : layout.entries) {
    const BindGroupEntry* e = nullptr;
    for (const auto& x : desc.entries)
      if (x.binding == le.binding) e = &x;
    if (!e) return fail(fmt::format("binding {} of the layout has no entry", le.binding));
    // A copy, because a size of 0 is replaced by the real one and the caller's entry must stay as
    // it is.
    BindGroupEntry copy = *e;
    switch (le.type) {
      case BindingType::UniformBuffer: {
        auto b = d.buffers.find(e->buffer.id);
        if (b == d.buffers.end()) return fail(fmt::format("binding {}: the buffer does not exist", le.binding));
        if (!(b->second.usage & BufferUsage::Uniform)) {
          return fail(fmt::format("binding {}: buffer{} lacks Uniform usage", le.binding, quoted(b->second.label)));
        }
        // A size of 0 means the rest of the buffer: offset 256 in 1024 bytes gives 768. With an
        // offset of 2048 the min gives 0 instead of a wrapped number, and the range test below
        // refuses it.
        if (copy.size == 0) copy.size = b->second.size - std::min(copy.offset, b->second.size);
        if (copy.offset + copy.size > b->second.size || copy.offset % 256 != 0) {
          return fail(fmt::format("binding {}: range {}+{} does not fit buffer{} ({} bytes) at a 256-byte offset",
                                  le.binding, copy.offset, copy.size, quoted(b->second.label), b->second.size));
        }
        break;
      }
      case BindingType::Texture:
        if (!d.views.count(e->view.id)) return fail(fmt::format("binding {}: the texture view does not exist", le.binding));
        break;
      case BindingType::Sampler:
        if (!d.samplers.count(e->sampler.id)) return fail(fmt::format("binding {}: the sampler does not exist", le.binding));
        break;
    }
    entries.push_back(copy);
  }
  std::uint32_t id = d.inst->next_id++;
  d.bind_groups.emplace(id, BindGroupRec{desc.label ? desc.label : "", desc.layout.id, std::move(entries)});
  return BindGroup{id};
}

// Everything the front end can check comes first, then the back end builds the program and may
// still refuse with its log. The record keeps what set_pipeline compares with the pass and what
// ready_to_draw compares with the bound groups and buffers.
RenderPipeline Device::create_render_pipeline(const RenderPipelineDesc& desc) {
  auto& d = *st_;
  auto fail = [&](std::string why) {
    d.error(fmt::format("create_render_pipeline{}: {}", quoted(desc.label), why));
    return RenderPipeline{};
  };
  if (!d.shaders.count(desc.module.id)) return fail("the shader module does not exist");
  if (desc.targets.empty() && !desc.depth_stencil) return fail("no colour target and no depth");
  PipelineRec rec;
  rec.label = desc.label ? desc.label : "";
  rec.module = desc.module.id;
  rec.vertex_entry = desc.vertex_entry ? desc.vertex_entry : "vs_main";
  rec.fragment_entry = desc.fragment_entry ? desc.fragment_entry : "fs_main";
  rec.sample_count = desc.sample_count ? desc.sample_count : 1;
  if (rec.sample_count != 1 && rec.sample_count != 4) return fail(fmt::format("sample_count {} is not 1 or 4", rec.sample_count));
  // The position in this list is the group number: layouts[1] is what the bind group set at index
  // 1 must match.
  for (auto l : desc.bind_group_layouts) {
    if (!d.layouts.count(l.id)) return fail("a bind group layout does not exist");
    rec.layouts.push_back(l.id);
  }
  for (const auto& b : desc.buffers) {
    // The attributes are copied, since the description only refers to the caller's array.
    VertexBufferRec vb{b.array_stride, b.step_mode, {b.attributes.begin(), b.attributes.end()}};
    rec.buffers.push_back(std::move(vb));
  }
  for (const auto& t : desc.targets) {
    if (t.format == TextureFormat::Undefined || is_depth(t.format)) {
      return fail(fmt::format("colour target format {} cannot be rendered to", format_name(t.format)));
    }
  }
  rec.targets.assign(desc.targets.begin(), desc.targets.end());
  rec.depth = desc.depth_stencil;
  if (rec.depth && !is_depth(rec.depth->format)) return fail("the depth state names a colour format");
  rec.topology = desc.topology;
  std::uint32_t id = d.inst->next_id++;
  // Comes after all other checks, so the one step that can compile and link is not spent on a
  // description that would be refused anyway.
  if (auto log = d.backend->create_pipeline(id, rec)) return fail(*log);
  pipeline_gauge().add(0, 1);
  d.pipelines.emplace(id, std::move(rec));
  return RenderPipeline{id};
}

QuerySet Device::create_query_set(const QuerySetDesc& desc) {
  auto& d = *st_;
  // The feature has to be asked for at Device::request; an adapter that offers it is not enough.
  if (!(d.features & Feature::TimestampQuery)) {
    d.error(fmt::format("create_query_set{}: the device was opened without TIMESTAMP_QUERY", quoted(desc.label)));
    return {};
  }
  if (desc.count == 0 || desc.count > 4096) {
    d.error(fmt::format("create_query_set{}: count {} is not in 1..4096", quoted(desc.label), desc.count));
    return {};
  }
  std::uint32_t id = d.inst->next_id++;
  QuerySetRec rec{desc.label ? desc.label : "", desc.count};
  d.backend->create_query_set(id, rec);
  d.query_sets.emplace(id, std::move(rec));
  return QuerySet{id};
}

// Decides whether a destroy waits, and returns true when the caller must stop. Without a device
// state it returns true and nothing happens. With no encoder open, or an empty handle, it returns
// false and the caller goes on at once. Otherwise the release is queued, because commands already
// recorded name resources by id and would not find them at submit.
template <class H>
bool Device::defer(H h) {
  if (!st_ || st_->open_encoders == 0 || !h) return !st_;
  // The closure holds a Device, and through it the state whose list it sits in. The loop ends when
  // the last Recording empties the list. By then no encoder is open, so the repeated destroy goes
  // straight through.
  st_->deferred.push_back([d = *this, h]() mutable { d.destroy(h); });
  return true;
}

void Device::destroy(Buffer h) {
  if (defer(h)) return;
  auto& d = *st_;
  auto it = d.buffers.find(h.id);
  if (it == d.buffers.end()) return;
  // A map request still waiting is answered now. Its entry stays in the queue with an empty
  // callback, and poll drops it without a call.
  for (auto& m : d.maps) {
    if (m.buffer == h.id && m.callback) {
      // The callback is taken out of the entry before it runs, so neither poll nor a destroy made
      // from within it can call it a second time.
      auto cb = std::move(m.callback);
      m.callback = nullptr;
      cb(MapStatus::DestroyedBeforeCallback);
    }
  }
  // A mapped buffer is unmapped in the back end before it is destroyed there.
  if (it->second.map == BufferRec::Map::Mapped) d.backend->unmap(h.id);
  d.backend->destroy_buffer(h.id);
  count_buffer(it->second.size, -1);
  d.buffers.erase(it);
}
// Two steps: the texture is marked as destroyed at once, but leaves the back end, the gauge and
// the table only when no view uses it. With views left, destroy(TextureView) does the rest; a
// second destroy of the same texture returns early.
void Device::destroy(Texture h) {
  if (defer(h)) return;
  auto& d = *st_;
  auto it = d.textures.find(h.id);
  if (it == d.textures.end() || it->second.destroyed) return;
  it->second.destroyed = true;
  if (it->second.views == 0) {
    d.backend->destroy_texture(h.id);
    count_texture(it->second.desc, -1);
    d.textures.erase(it);
  }
}
void Device::destroy(TextureView h) {
  if (defer(h)) return;
  auto& d = *st_;
  auto it = d.views.find(h.id);
  if (it == d.views.end()) return;
  // Copied out because erasing the view ends the life of its record.
  std::uint32_t tex = it->second.texture;
  d.backend->destroy_view(h.id);
  d.views.erase(it);
  auto t = d.textures.find(tex);
  // The count falls for each view whose texture is found, and only then is the flag looked at. The
  // last view of a texture nobody destroyed leaves that texture in place.
  if (t != d.textures.end() && --t->second.views == 0 && t->second.destroyed) {
    d.backend->destroy_texture(tex);
    count_texture(t->second.desc, -1);
    d.textures.erase(t);
  }
}
void Device::destroy(Sampler h) {
  if (defer(h)) return;
  // erase returns how many records went, so the back end hears only of ids that existed, and of
  // each once. The shader, pipeline and query set versions work the same way.
  if (st_->samplers.erase(h.id)) st_->backend->destroy_sampler(h.id);
}
void Device::destroy(ShaderModule h) {
  if (defer(h)) return;
  if (st_->shaders.erase(h.id)) st_->backend->destroy_shader(h.id);
}
void Device::destroy(BindGroupLayout h) {
  if (defer(h)) return;
  st_->layouts.erase(h.id);
}
void Device::destroy(BindGroup h) {
  if (defer(h)) return;
  st_->bind_groups.erase(h.id);
}
void Device::destroy(RenderPipeline h) {
  if (defer(h)) return;
  if (st_->pipelines.erase(h.id)) {
    st_->backend->destroy_pipeline(h.id);
    pipeline_gauge().add(0, -1);
  }
}
void Device::destroy(QuerySet h) {
  if (defer(h)) return;
  if (st_->query_sets.erase(h.id)) st_->backend->destroy_query_set(h.id);
}

std::uint64_t Device::buffer_size(Buffer h) const {
  auto it = st_->buffers.find(h.id);
  return it == st_->buffers.end() ? 0 : it->second.size;
}
// Points into the device's record, so use it before the texture is destroyed. For an unknown id it
// is null.
const TextureDesc* Device::texture_desc(Texture h) const {
  auto it = st_->textures.find(h.id);
  return it == st_->textures.end() ? nullptr : &it->second.desc;
}
Texture Device::view_texture(TextureView h) const {
  auto it = st_->views.find(h.id);
  return it == st_->views.end() ? Texture{} : Texture{it->second.texture};
}

// ---------------------------------------------------------------- queue

void Device::write_buffer(Buffer buffer, std::uint64_t offset, const void* data, std::size_t size) {
  auto& d = *st_;
  auto it = d.buffers.find(buffer.id);
  if (it == d.buffers.end()) return d.error("write_buffer: the buffer does not exist");
  const auto& b = it->second;
  if (!(b.usage & BufferUsage::CopyDst)) return d.error(fmt::format("write_buffer{}: the buffer lacks CopyDst usage", quoted(b.label)));
  if (offset % 4 != 0 || size % 4 != 0) {
    return d.error(fmt::format("write_buffer{}: offset {} and size {} must be multiples of 4", quoted(b.label), offset, size));
  }
  if (offset + size > b.size) {
    return d.error(fmt::format("write_buffer{}: {} bytes at {} overrun the buffer's {}", quoted(b.label), size, offset, b.size));
  }
  // A pending map counts as mapped here, so from map_async until unmap the contents cannot be
  // changed this way.
  if (b.map != BufferRec::Map::Unmapped) return d.error(fmt::format("write_buffer{}: the buffer is mapped", quoted(b.label)));
  // A write of zero bytes is still checked in full but does not reach the back end, so data may be
  // null then.
  if (size) d.backend->write_buffer(buffer.id, offset, data, size);
}

void Device::write_texture(Texture texture, std::uint32_t mip, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                           std::uint32_t h, const void* data, std::uint32_t bytes_per_row) {
  auto& d = *st_;
  auto it = d.textures.find(texture.id);
  if (it == d.textures.end()) return d.error("write_texture: the texture does not exist");
  const auto& t = it->second;
  if (!(t.desc.usage & TextureUsage::CopyDst)) return d.error(fmt::format("write_texture{}: the texture lacks CopyDst usage", quoted(t.label)));
  if (mip >= t.desc.mip_level_count) return d.error(fmt::format("write_texture{}: mip {} does not exist", quoted(t.label), mip));
  // The rectangle is measured against the mip's own size: mip 2 of 300x100 is 75x25, and mip 8 is
  // 1x1.
  std::uint32_t mw = std::max(1u, t.desc.width >> mip), mh = std::max(1u, t.desc.height >> mip);
  if (x + w > mw || y + h > mh) {
    return d.error(fmt::format("write_texture{}: rect {},{} {}x{} is outside mip {} ({}x{})", quoted(t.label), x, y, w, h, mip, mw, mh));
  }
  // Only the pixels written count: 75 pixels of Rgba8Unorm need at least 300 bytes per row. A
  // longer stride is taken, for data cut out of a wider image.
  if (bytes_per_row < w * bytes_per_pixel(t.desc.format)) return d.error(fmt::format("write_texture{}: bytes_per_row {} is shorter than a row", quoted(t.label), bytes_per_row));
  if (w && h) d.backend->write_texture(texture.id, t, mip, x, y, w, h, data, bytes_per_row);
}

// What an encoder gathers until submit, with the state needed to check a pass as it is recorded.
// Its lifetime is what holds back destroys: the constructor raises open_encoders, the destructor
// lowers it. It also keeps the device state alive, so an encoder may outlast the Device handles.
struct CommandEncoder::Recording {
  explicit Recording(std::shared_ptr<DeviceState> d) : dev(std::move(d)) { ++dev->open_encoders; }
  ~Recording() {
    // Only the last open recording runs the deferred releases, since another one may still name
    // the same ids. The list is moved out first, so that a release whose callback queues something
    // new does not change the list being walked; clear then leaves the moved-from vector in a
    // known state.
    if (--dev->open_encoders == 0) {
      auto pending = std::move(dev->deferred);
      dev->deferred.clear();
      for (auto& release : pending) release();
    }
  }
  std::shared_ptr<DeviceState> dev;
  std::string label;
  std::vector<Cmd> cmds;
  // Goes false at the first error and is not set back; submit then refuses the whole recording.
  bool valid = true;
  bool in_pass = false;
  // pass validation state
  std::vector<TextureFormat> pass_formats;
  std::optional<TextureFormat> pass_depth;
  std::uint32_t pass_samples = 1;
  std::uint32_t pipeline = 0;
  // Kept from begin_render_pass so that end can hand the same writes to the command that closes
  // the pass.
  std::optional<PassTimestampWrites> pass_timestamps;
  std::vector<bool> vb_set;
  std::vector<std::uint32_t> bg_set;  // bind group per group, 0 = none

  // Marks the recording as invalid and reports the error, but does not stop it: later calls are
  // still checked and may report more. None of its commands will run.
  void fail(std::string message) {
    valid = false;
    dev->error(fmt::format("{} (encoder{})", message, quoted(label)));
  }
};

std::uint64_t Device::submit(CommandEncoder&& encoder) {
  auto& d = *st_;
  // The recording now belongs to this call and dies on return, on the refused paths too. Deferred
  // destroys therefore run after the commands have been executed and fenced. The emptied encoder
  // is what the test below recognises at a second submit.
  auto rec = std::move(encoder.rec_);
  if (!rec) {
    d.error("submit: the encoder was already submitted");
    return 0;
  }
  // fail clears valid, so an open pass yields two errors: this one and the refusal just below.
  if (rec->in_pass) rec->fail("submit: a render pass is still open");
  if (!rec->valid) {
    d.error(fmt::format("submit: encoder{} is invalid after an earlier error; nothing ran", quoted(rec->label)));
    return 0;
  }
  d.backend->execute(rec->cmds, d);
  // Serials count submissions from 1, so a returned 0 means that nothing ran. The fence is placed
  // after the commands and carries the new number; map_async and on_submitted_work_done wait on
  // these numbers.
  ++d.serial;
  d.backend->fence(d.serial);
  d.drain_driver_errors();
  return d.serial;
}

void Device::on_submitted_work_done(std::function<void()> callback) {
  // Tied to the latest submission so far. Before the first submission the serial is 0, and the
  // callback runs at the next poll without a wait.
  st_->done.push_back({st_->serial, std::move(callback)});
}

void Device::map_async(Buffer buffer, std::uint64_t offset, std::uint64_t size, MapCallback callback) {
  auto& d = *st_;
  auto it = d.buffers.find(buffer.id);
  // The error is reported at once, but the callback waits for poll, so map_async does not call it
  // from inside itself even on refusal. Serial 0 means there is no work to wait for, and the
  // wrapper answers ValidationError whatever status poll passes to it.
  auto refuse = [&](std::string why) {
    d.error(fmt::format("map_async: {}", why));
    d.maps.push_back({buffer.id, 0, [cb = std::move(callback)](MapStatus) { cb(MapStatus::ValidationError); }});
  };
  if (it == d.buffers.end()) return refuse("the buffer does not exist");
  auto& b = it->second;
  if (!(b.usage & BufferUsage::MapRead)) return refuse(fmt::format("buffer{} lacks MapRead usage", quoted(b.label)));
  if (b.map != BufferRec::Map::Unmapped) return refuse(fmt::format("buffer{} is already mapped or pending", quoted(b.label)));
  if (offset % 8 != 0 || size % 4 != 0 || offset + size > b.size) {
    return refuse(fmt::format("range {}+{} of buffer{} ({} bytes) is not mappable", offset, size, quoted(b.label), b.size));
  }
  // Pending from here on: write_buffer, the copy calls and a second map_async refuse the buffer
  // until the map has failed or unmap is called.
  b.map = BufferRec::Map::Pending;
  b.map_offset = offset;
  b.map_size = size;
  // The map waits for the work submitted up to now. A copy into this buffer must be submitted
  // before this call for its data to be covered.
  d.maps.push_back({buffer.id, d.serial, std::move(callback)});
}

bool Device::poll(bool wait) {
  auto& d = *st_;
  // Serials finish in order, so waiting for the newest one covers all before it. With nothing
  // submitted there is nothing to wait for.
  if (wait && d.serial) d.backend->serial_done(d.serial, true);
  while (!d.maps.empty()) {
    auto& m = d.maps.front();
    // Stops at the first request whose work is still running, so maps are answered in the order
    // they were asked for. Entries with an empty callback, already answered by destroy or unmap,
    // and those with serial 0 do not hold up the queue.
    if (m.callback && m.serial && !d.backend->serial_done(m.serial, false)) break;
    // Moved out and popped before the callback runs, so the callback may itself call map_async or
    // poll without meeting its own entry.
    auto pm = std::move(m);
    d.maps.pop_front();
    if (!pm.callback) continue;
    auto it = d.buffers.find(pm.buffer);
    // The buffer can have gone, or left the pending state, since the request was made; the
    // callback is still called, with a status that says so.
    if (it == d.buffers.end() || it->second.map != BufferRec::Map::Pending) {
      pm.callback(it == d.buffers.end() ? MapStatus::DestroyedBeforeCallback : MapStatus::ValidationError);
      continue;
    }
    auto& b = it->second;
    MapStatus status = MapStatus::Success;
    // Statuses queued in the hooks replace the expected success, one per map, to play through
    // failures. The GL instance has no hooks.
    if (auto h = d.inst->hooks; h && !h->map_results.empty()) {
      status = h->map_results.front();
      h->map_results.pop_front();
    }
    // The back end is asked for the memory only if no failure was queued; a null answer becomes
    // Unknown.
    if (status == MapStatus::Success && !d.backend->map_read(pm.buffer, b.map_offset, b.map_size)) status = MapStatus::Unknown;
    // Set before the callback, which can therefore call mapped_range straight away. After a
    // failure the buffer is free again and can be mapped anew.
    b.map = status == MapStatus::Success ? BufferRec::Map::Mapped : BufferRec::Map::Unmapped;
    pm.callback(status);
  }
  // A queue of its own: a map that is still waiting does not hold these back. They run in order
  // too, after the maps that were ready.
  while (!d.done.empty() && (d.done.front().serial == 0 || d.backend->serial_done(d.done.front().serial, false))) {
    auto cb = std::move(d.done.front().callback);
    d.done.pop_front();
    if (cb) cb();
  }
  d.drain_driver_errors();
  // True when no map or work callback is left waiting, including those the callbacks have just
  // added, so a caller can repeat poll until it is true.
  return d.maps.empty() && d.done.empty();
}

std::expected<std::span<const std::uint8_t>, Error> Device::mapped_range(Buffer buffer, std::uint64_t offset,
                                                                         std::uint64_t size) {
  auto& d = *st_;
  auto it = d.buffers.find(buffer.id);
  if (it == d.buffers.end()) return std::unexpected(Error{"mapped_range: the buffer does not exist"});
  auto& b = it->second;
  if (b.map != BufferRec::Map::Mapped) return std::unexpected(Error{fmt::format("mapped_range: buffer{} is not mapped", quoted(b.label))});
  // The range must lie inside the mapped part, not merely inside the buffer.
  if (offset < b.map_offset || offset + size > b.map_offset + b.map_size) {
    return std::unexpected(Error{fmt::format("mapped_range: {}+{} is outside the mapped {}+{}", offset, size, b.map_offset, b.map_size)});
  }
  // Each call takes one entry. An empty entry lets the read succeed, so a test can make the third
  // read fail by queueing two empty ones first.
  if (auto h = d.inst->hooks; h && !h->read_failures.empty()) {
    auto fail = h->read_failures.front();
    h->read_failures.pop_front();
    if (fail) return std::unexpected(Error{*fail});
  }
  const std::uint8_t* p = d.backend->map_read(buffer.id, b.map_offset, b.map_size);
  if (!p) return std::unexpected(Error{"mapped_range: the back end lost the mapping"});
  // The pointer stands for map_offset, not for the start of the buffer: with 256+1024 mapped, a
  // request at 320 starts at p + 64. The span may be used only while the buffer stays mapped.
  return std::span<const std::uint8_t>(p + (offset - b.map_offset), size);
}

void Device::unmap(Buffer buffer) {
  auto& d = *st_;
  auto it = d.buffers.find(buffer.id);
  if (it == d.buffers.end()) return;
  auto& b = it->second;
  // Unmapping before the map is ready cancels it: the callback hears of it now, and the emptied
  // entry is dropped by poll.
  if (b.map == BufferRec::Map::Pending) {
    for (auto& m : d.maps) {
      if (m.buffer == buffer.id && m.callback) {
        auto cb = std::move(m.callback);
        m.callback = nullptr;
        cb(MapStatus::UnmappedBeforeCallback);
      }
    }
  } else if (b.map == BufferRec::Map::Mapped) {
    d.backend->unmap(buffer.id);
  }
  b.map = BufferRec::Map::Unmapped;
}

// ---------------------------------------------------------------- encoders

CommandEncoder Device::create_command_encoder(const char* label) {
  CommandEncoder e;
  // From here until the encoder is submitted or dropped, destroys on this device are deferred. An
  // encoder kept around for long therefore delays the release of memory.
  e.rec_ = std::make_unique<CommandEncoder::Recording>(st_);
  e.rec_->label = label ? label : "";
  return e;
}

// These three are defaulted here and not in the class, because the unique_ptr needs the full
// Recording type to destroy it.
CommandEncoder::CommandEncoder(CommandEncoder&&) noexcept = default;
CommandEncoder& CommandEncoder::operator=(CommandEncoder&&) noexcept = default;
CommandEncoder::~CommandEncoder() = default;
// False after a move or a submit as well, since the recording is then gone.
bool CommandEncoder::valid() const { return rec_ && rec_->valid; }

RenderPass CommandEncoder::begin_render_pass(const RenderPassDesc& desc) {
  RenderPass p;
  auto& r = *rec_;
  // The pass points to the recording, which lives on the heap: moving the encoder does not disturb
  // the pass, but the pass must not be used after the encoder is submitted or dropped.
  p.rec_ = &r;
  auto& d = *r.dev;
  std::string call = fmt::format("begin_render_pass{}", quoted(desc.label));
  if (r.in_pass) {
    r.fail(call + ": another pass is open");
    return p;
  }
  // Set before the attachments are checked. If one is refused, the calls that follow do not report
  // a missing pass on top of it, and end can still close the pass.
  r.in_pass = true;
  // A pass starts with nothing bound; pipeline, buffers and groups of an earlier pass do not carry
  // over.
  r.pipeline = 0;
  r.pass_formats.clear();
  r.pass_depth.reset();
  r.vb_set.assign(8, false);
  r.bg_set.assign(4, 0);
  r.pass_timestamps = desc.timestamp_writes;
  CmdBeginPass cmd;
  cmd.label = desc.label ? desc.label : "";
  std::optional<std::uint32_t> samples;
  // Checks one attachment and returns its texture's record, or null after reporting why not. The
  // first attachment sets the size of the pass, and the others must equal it.
  auto check_view = [&](TextureView v, const char* what) -> const TextureRec* {
    auto vi = d.views.find(v.id);
    if (vi == d.views.end()) {
      r.fail(fmt::format("{}: {} view does not exist", call, what));
      return nullptr;
    }
    // The lookup cannot miss: a texture's record stays in the table as long as a view of it does.
    const auto& t = d.textures.at(vi->second.texture);
    if (!(t.desc.usage & TextureUsage::RenderAttachment)) {
      r.fail(fmt::format("{}: {} texture{} lacks RenderAttachment usage", call, what, quoted(t.label)));
      return nullptr;
    }
    // The size is that of the view's first level: a view at mip 1 of a 300x100 texture makes a
    // pass of 150x50.
    std::uint32_t w = std::max(1u, t.desc.width >> vi->second.base_mip), h = std::max(1u, t.desc.height >> vi->second.base_mip);
    // Width 0 stands for "not set yet"; a real attachment is at least 1 wide.
    if (cmd.width == 0) {
      cmd.width = w;
      cmd.height = h;
    } else if (cmd.width != w || cmd.height != h) {
      r.fail(fmt::format("{}: {} texture{} is {}x{}, the pass is {}x{}", call, what, quoted(t.label), w, h, cmd.width, cmd.height));
      return nullptr;
    }
    return &t;
  };
  if (desc.color_attachments.size() > 4) r.fail(call + ": more than 4 colour attachments");
  for (const auto& ca : desc.color_attachments) {
    const TextureRec* t = check_view(ca.view, "colour");
    // The begin command is not recorded on this path, which does no harm to playback because the
    // recording is already invalid.
    if (!t) return p;
    if (samples && *samples != t->desc.sample_count) r.fail(call + ": attachments differ in sample count");
    samples = t->desc.sample_count;
    r.pass_formats.push_back(t->desc.format);
    if (ca.resolve_target) {
      auto vi = d.views.find(ca.resolve_target.id);
      if (vi == d.views.end()) {
        r.fail(call + ": resolve target view does not exist");
        return p;
      }
      const auto& rt = d.textures.at(vi->second.texture);
      std::uint32_t rw = std::max(1u, rt.desc.width >> vi->second.base_mip), rh = std::max(1u, rt.desc.height >> vi->second.base_mip);
      // The tests form one chain, so a resolve target is reported for its first mismatch only. It
      // must be single-sampled, with the format and size of the multisampled attachment it is
      // resolved from.
      if (t->desc.sample_count == 1) r.fail(fmt::format("{}: resolve target{} given for a single-sampled attachment", call, quoted(rt.label)));
      else if (rt.desc.sample_count != 1) r.fail(fmt::format("{}: resolve target{} is multisampled", call, quoted(rt.label)));
      else if (rt.desc.format != t->desc.format) {
        r.fail(fmt::format("{}: resolve target{} is {}, the attachment {}", call, quoted(rt.label), format_name(rt.desc.format), format_name(t->desc.format)));
      } else if (rw != cmd.width || rh != cmd.height) {
        r.fail(fmt::format("{}: resolve target{} is {}x{}, the pass is {}x{}", call, quoted(rt.label), rw, rh, cmd.width, cmd.height));
      } else if (!(rt.desc.usage & TextureUsage::RenderAttachment)) {
        r.fail(fmt::format("{}: resolve target{} lacks RenderAttachment usage", call, quoted(rt.label)));
      }
    }
    cmd.colors.push_back(ca);
  }
  if (desc.depth_attachment) {
    const TextureRec* t = check_view(desc.depth_attachment->view, "depth");
    if (!t) return p;
    if (!is_depth(t->desc.format)) r.fail(fmt::format("{}: depth texture{} has colour format {}", call, quoted(t->label), format_name(t->desc.format)));
    // Depth and colour share one sample count. In a pass with depth alone, samples is still empty
    // here and the depth texture sets it.
    if (samples && *samples != t->desc.sample_count) r.fail(call + ": the depth attachment's sample count differs from the colour's");
    samples = t->desc.sample_count;
    r.pass_depth = t->desc.format;
    cmd.depth = desc.depth_attachment;
  }
  // Still empty means there was neither a colour nor a depth attachment, so the pass has no size
  // either.
  if (!samples) r.fail(call + ": no attachment");
  r.pass_samples = samples.value_or(1);
  if (desc.timestamp_writes) {
    auto q = d.query_sets.find(desc.timestamp_writes->query_set.id);
    if (q == d.query_sets.end()) r.fail(call + ": the timestamp query set does not exist");
    else {
      // Either index may be left out; only those given are checked against the set.
      for (auto idx : {desc.timestamp_writes->beginning_index, desc.timestamp_writes->end_index})
        if (idx && *idx >= q->second.count) r.fail(fmt::format("{}: timestamp index {} is past the set's {}", call, *idx, q->second.count));
    }
    cmd.timestamps = desc.timestamp_writes;
  }
  r.cmds.emplace_back(std::move(cmd));
  return p;
}

void RenderPass::set_pipeline(RenderPipeline pipeline) {
  auto& r = *rec_;
  auto& d = *r.dev;
  auto it = d.pipelines.find(pipeline.id);
  if (!r.in_pass) return r.fail("set_pipeline: no pass is open");
  if (it == d.pipelines.end()) return r.fail("set_pipeline: the pipeline does not exist");
  const auto& p = it->second;
  // A pipeline fits only the attachments it was made for: same sample count, same colour formats
  // in the same order, same depth format. This is checked here and not at the draw, since the
  // attachments are fixed once the pass has begun.
  if (p.sample_count != r.pass_samples) {
    return r.fail(fmt::format("set_pipeline{}: pipeline sample count {} differs from the pass's {}", quoted(p.label), p.sample_count, r.pass_samples));
  }
  if (p.targets.size() != r.pass_formats.size()) {
    return r.fail(fmt::format("set_pipeline{}: {} colour targets for a pass with {}", quoted(p.label), p.targets.size(), r.pass_formats.size()));
  }
  for (std::size_t i = 0; i < p.targets.size(); ++i) {
    if (p.targets[i].format != r.pass_formats[i]) {
      return r.fail(fmt::format("set_pipeline{}: target {} is {}, the pass attachment {}", quoted(p.label), i,
                                format_name(p.targets[i].format), format_name(r.pass_formats[i])));
    }
  }
  // Either both have depth or neither does. The formats are compared only after the first half has
  // shown that both exist.
  if (p.depth.has_value() != r.pass_depth.has_value() || (p.depth && p.depth->format != *r.pass_depth)) {
    return r.fail(fmt::format("set_pipeline{}: depth format does not match the pass", quoted(p.label)));
  }
  r.pipeline = pipeline.id;
  r.cmds.emplace_back(CmdSetPipeline{pipeline.id});
}

void RenderPass::set_bind_group(std::uint32_t group, BindGroup bind_group) {
  auto& r = *rec_;
  if (!r.in_pass) return r.fail("set_bind_group: no pass is open");
  if (group >= 4) return r.fail(fmt::format("set_bind_group: group {} is past 3", group));
  // Only existence is checked here. Whether the group suits the pipeline is left to ready_to_draw,
  // so the group may be set before the pipeline.
  if (!r.dev->bind_groups.count(bind_group.id)) return r.fail(fmt::format("set_bind_group({}): the bind group does not exist", group));
  r.bg_set[group] = bind_group.id;
  r.cmds.emplace_back(CmdSetBindGroup{group, bind_group.id});
}

void RenderPass::set_vertex_buffer(std::uint32_t slot, Buffer buffer, std::uint64_t offset, std::uint64_t) {
  auto& r = *rec_;
  if (!r.in_pass) return r.fail("set_vertex_buffer: no pass is open");
  auto it = r.dev->buffers.find(buffer.id);
  if (it == r.dev->buffers.end()) return r.fail(fmt::format("set_vertex_buffer({}): the buffer does not exist", slot));
  if (!(it->second.usage & BufferUsage::Vertex)) {
    return r.fail(fmt::format("set_vertex_buffer({}): buffer{} lacks Vertex usage", slot, quoted(it->second.label)));
  }
  if (slot >= 8) return r.fail(fmt::format("set_vertex_buffer({}): slot is past 7", slot));
  // The flag says that the slot was set in this pass; ready_to_draw looks only at the slots the
  // pipeline reads.
  r.vb_set[slot] = true;
  r.cmds.emplace_back(CmdSetVertexBuffer{slot, buffer.id, offset});
}

void RenderPass::set_index_buffer(Buffer buffer, IndexFormat format, std::uint64_t offset) {
  auto& r = *rec_;
  auto it = r.dev->buffers.find(buffer.id);
  if (!r.in_pass) return r.fail("set_index_buffer: no pass is open");
  if (it == r.dev->buffers.end() || !(it->second.usage & BufferUsage::Index)) {
    return r.fail("set_index_buffer: the buffer does not exist or lacks Index usage");
  }
  r.cmds.emplace_back(CmdSetIndexBuffer{buffer.id, format, offset});
}

void RenderPass::set_viewport(float x, float y, float w, float h, float mn, float mx) {
  auto& r = *rec_;
  if (!r.in_pass) return r.fail("set_viewport: no pass is open");
  // Depth bounds must lie in 0..1 and in order; equal bounds are accepted, and so is a viewport of
  // zero size.
  if (w < 0 || h < 0 || mn < 0 || mx > 1 || mn > mx) return r.fail("set_viewport: negative size or depth outside 0..1");
  r.cmds.emplace_back(CmdViewport{x, y, w, h, mn, mx});
}

void RenderPass::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  auto& r = *rec_;
  if (!r.in_pass) return r.fail("set_scissor_rect: no pass is open");
  r.cmds.emplace_back(CmdScissor{x, y, w, h});
}

namespace {
// Layouts made from the same entries are interchangeable (WebGPU's
// group-equivalence), not only the same object.
bool group_equivalent(const DeviceState& d, std::uint32_t a, std::uint32_t b) {
  // The same id matches without a lookup, even if the layout was destroyed after the group and the
  // pipeline were made. Two different ids need both records.
  if (a == b) return true;
  auto la = d.layouts.find(a), lb = d.layouts.find(b);
  if (la == d.layouts.end() || lb == d.layouts.end()) return false;
  const auto& ea = la->second.entries;
  const auto& eb = lb->second.entries;
  if (ea.size() != eb.size()) return false;
  // Entries are compared by position, so two layouts with the same bindings listed in another
  // order do not match.
  for (std::size_t i = 0; i < ea.size(); ++i) {
    if (ea[i].binding != eb[i].binding || ea[i].visibility != eb[i].visibility || ea[i].type != eb[i].type ||
        ea[i].sampler_binding != eb[i].sampler_binding) {
      return false;
    }
  }
  return true;
}

// The common gate of both draw calls: a pipeline is set, and each vertex buffer and bind group it
// uses is there. It runs at each draw because these may be set in any order before it.
bool ready_to_draw(CommandEncoder::Recording& r, const char* call) {
  if (!r.in_pass) {
    r.fail(fmt::format("{}: no pass is open", call));
    return false;
  }
  if (!r.pipeline) {
    r.fail(fmt::format("{}: no pipeline is set", call));
    return false;
  }
  // set_pipeline found this id, and destroys wait while the recording is open, so the record is
  // still there.
  const auto& p = r.dev->pipelines.at(r.pipeline);
  for (std::size_t i = 0; i < p.buffers.size(); ++i) {
    if (!r.vb_set[i]) {
      r.fail(fmt::format("{}: pipeline{} reads vertex buffer {}, which is not set", call, quoted(p.label), i));
      return false;
    }
  }
  for (std::size_t g = 0; g < p.layouts.size(); ++g) {
    if (!r.bg_set[g]) {
      r.fail(fmt::format("{}: pipeline{} uses bind group {}, which is not set", call, quoted(p.label), g));
      return false;
    }
    // Looked up by layout equivalence, not by id, so one group serves all pipelines whose layout
    // has the same entries. The message names the group only if its record is still there.
    auto bg = r.dev->bind_groups.find(r.bg_set[g]);
    if (bg == r.dev->bind_groups.end() || !group_equivalent(*r.dev, bg->second.layout, p.layouts[g])) {
      r.fail(fmt::format("{}: bind group {}{} was made for another layout than pipeline{}'s", call, g,
                         bg == r.dev->bind_groups.end() ? std::string() : quoted(bg->second.label), quoted(p.label)));
      return false;
    }
  }
  return true;
}
}  // namespace

void RenderPass::draw(std::uint32_t vc, std::uint32_t ic, std::uint32_t fv, std::uint32_t fi) {
  if (!ready_to_draw(*rec_, "draw")) return;
  rec_->cmds.emplace_back(CmdDraw{vc, ic, fv, fi});
}
void RenderPass::draw_indexed(std::uint32_t n, std::uint32_t ic, std::uint32_t first, std::int32_t base, std::uint32_t fi) {
  if (!ready_to_draw(*rec_, "draw_indexed")) return;
  rec_->cmds.emplace_back(CmdDrawIndexed{n, ic, first, base, fi});
}
void RenderPass::end() {
  auto& r = *rec_;
  if (!r.in_pass) return r.fail("end: no pass is open");
  // Cleared so that copies and query resolves, which are refused inside a pass, are allowed again,
  // and so is the next pass.
  r.in_pass = false;
  r.cmds.emplace_back(CmdEndPass{r.pass_timestamps});
}

void CommandEncoder::copy_buffer_to_buffer(Buffer src, std::uint64_t so, Buffer dst, std::uint64_t dof, std::uint64_t size) {
  auto& r = *rec_;
  auto& d = *r.dev;
  auto s = d.buffers.find(src.id), t = d.buffers.find(dst.id);
  if (r.in_pass) return r.fail("copy_buffer_to_buffer: a pass is open");
  if (s == d.buffers.end() || t == d.buffers.end()) return r.fail("copy_buffer_to_buffer: a buffer does not exist");
  if (!(s->second.usage & BufferUsage::CopySrc) || !(t->second.usage & BufferUsage::CopyDst)) {
    return r.fail("copy_buffer_to_buffer: source needs CopySrc and destination CopyDst");
  }
  // This is the state while recording. To read the result, submit first and call map_async on the
  // destination afterwards.
  if (s->second.map != BufferRec::Map::Unmapped || t->second.map != BufferRec::Map::Unmapped) {
    return r.fail("copy_buffer_to_buffer: a buffer is mapped");
  }
  if (so + size > s->second.size || dof + size > t->second.size || size % 4 != 0) {
    return r.fail("copy_buffer_to_buffer: range outside a buffer or not a multiple of 4");
  }
  r.cmds.emplace_back(CmdCopyBufferToBuffer{src.id, so, dst.id, dof, size});
}

void CommandEncoder::copy_texture_to_buffer(Texture src, std::uint32_t mip, std::uint32_t w, std::uint32_t h, Buffer dst,
                                            std::uint64_t offset, std::uint32_t bytes_per_row) {
  auto& r = *rec_;
  auto& d = *r.dev;
  if (r.in_pass) return r.fail("copy_texture_to_buffer: a pass is open");
  auto t = d.textures.find(src.id);
  auto b = d.buffers.find(dst.id);
  if (t == d.textures.end() || b == d.buffers.end()) return r.fail("copy_texture_to_buffer: the texture or buffer does not exist");
  const auto& td = t->second.desc;
  std::string call = fmt::format("copy_texture_to_buffer{} ->{}", quoted(t->second.label), quoted(b->second.label));
  if (!(td.usage & TextureUsage::CopySrc)) return r.fail(call + ": the texture lacks CopySrc usage");
  if (!(b->second.usage & BufferUsage::CopyDst)) return r.fail(call + ": the buffer lacks CopyDst usage");
  if (b->second.map != BufferRec::Map::Unmapped) return r.fail(call + ": the buffer is mapped");
  if (td.sample_count != 1) return r.fail(call + ": a multisampled texture cannot be copied");
  if (is_depth(td.format)) return r.fail(call + ": depth textures are not copied");
  if (bytes_per_row % 256 != 0) return r.fail(fmt::format("{}: bytes_per_row {} is not a multiple of 256", call, bytes_per_row));
  // Together with the rule above this fixes the stride: 100 pixels of Rgba8Unorm take 400 bytes,
  // so the smallest bytes_per_row is 512.
  if (bytes_per_row < w * bytes_per_pixel(td.format)) return r.fail(fmt::format("{}: bytes_per_row {} is shorter than a row", call, bytes_per_row));
  if (mip >= td.mip_level_count || w > std::max(1u, td.width >> mip) || h > std::max(1u, td.height >> mip)) {
    return r.fail(call + ": the copy extent is outside the texture");
  }
  // The last row needs only its pixels, not the full stride: 100x50 at 512 bytes per row takes 512
  // * 49 + 400 = 25488 bytes. The test for h keeps h - 1 from wrapping when there are no rows.
  if (h && offset + std::uint64_t(bytes_per_row) * (h - 1) + w * bytes_per_pixel(td.format) > b->second.size) {
    return r.fail(fmt::format("{}: {} rows of {} bytes overrun the buffer's {}", call, h, bytes_per_row, b->second.size));
  }
  r.cmds.emplace_back(CmdCopyTextureToBuffer{src.id, mip, w, h, dst.id, offset, bytes_per_row});
}

void CommandEncoder::copy_texture_to_texture(Texture src, std::uint32_t sm, Texture dst, std::uint32_t dm, std::uint32_t x,
                                             std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  auto& r = *rec_;
  auto& d = *r.dev;
  if (r.in_pass) return r.fail("copy_texture_to_texture: a pass is open");
  auto s = d.textures.find(src.id), t = d.textures.find(dst.id);
  if (s == d.textures.end() || t == d.textures.end()) return r.fail("copy_texture_to_texture: a texture does not exist");
  if (s->second.desc.format != t->second.desc.format) return r.fail("copy_texture_to_texture: formats differ");
  if (!(s->second.desc.usage & TextureUsage::CopySrc) || !(t->second.desc.usage & TextureUsage::CopyDst)) {
    return r.fail("copy_texture_to_texture: source needs CopySrc and destination CopyDst");
  }
  // The copy has a single x, y for both sides, so the same rectangle has to fit the source mip and
  // the destination mip.
  auto fits = [&](const TextureDesc& td, std::uint32_t m) {
    return m < td.mip_level_count && x + w <= std::max(1u, td.width >> m) && y + h <= std::max(1u, td.height >> m);
  };
  if (!fits(s->second.desc, sm) || !fits(t->second.desc, dm)) return r.fail("copy_texture_to_texture: the region is outside a texture");
  r.cmds.emplace_back(CmdCopyTextureToTexture{src.id, sm, dst.id, dm, x, y, w, h});
}

void CommandEncoder::resolve_query_set(QuerySet set, std::uint32_t first, std::uint32_t count, Buffer dst, std::uint64_t offset) {
  auto& r = *rec_;
  auto& d = *r.dev;
  auto q = d.query_sets.find(set.id);
  auto b = d.buffers.find(dst.id);
  if (r.in_pass) return r.fail("resolve_query_set: a pass is open");
  if (q == d.query_sets.end() || first + count > q->second.count) return r.fail("resolve_query_set: queries outside the set");
  if (b == d.buffers.end() || !(b->second.usage & BufferUsage::QueryResolve)) return r.fail("resolve_query_set: the buffer lacks QueryResolve usage");
  // Each query takes 8 bytes: two queries at offset 256 need a buffer of 272 bytes.
  if (offset % 256 != 0 || offset + 8ull * count > b->second.size) return r.fail("resolve_query_set: offset not 256-aligned or the buffer is too small");
  r.cmds.emplace_back(CmdResolveQuerySet{set.id, first, count, dst.id, offset});
}

// The label is copied into the command, since the text behind the view need not last until submit.
// Groups may be opened inside a pass or outside one.
void CommandEncoder::push_debug_group(std::string_view label) { rec_->cmds.emplace_back(CmdPushDebugGroup{std::string(label)}); }
void CommandEncoder::pop_debug_group() { rec_->cmds.emplace_back(CmdPopDebugGroup{}); }

}  // namespace gpu
