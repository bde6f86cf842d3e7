// The GL work watch: a second context in the device's share group, so that
// a thread other than the device's can learn when submitted work finished.
//
// What must stay true:
//  - Only sync objects cross between the two contexts (GL shares them within
//    a share group; query objects and vertex arrays it does not share). The
//    fence is made and flushed in the device's context right after the
//    submission, so it signals after that work and no test of it needs the
//    flush bit of the context that tests it.
//  - Fences signal in submission order: a poll stops at the first one that
//    is still pending, and only a poll removes entries, under the poll lock.
//  - The watch's context is current on at most one thread, the attached one;
//    it is released there before that thread ends (a context left current on
//    an ended thread is never freed).
#include <SDL.h>
#include <epoxy/gl.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "gpu/internal.hpp"

namespace gpu {
namespace {

class GlWorkWatch final : public WorkWatch {
 public:
  GlWorkWatch(SDL_Window* window, SDL_GLContext context) : window_(window), ctx_(context) {}
  ~GlWorkWatch() override {
    // The fences can be deleted only where a context of the group is current.
    if (SDL_GL_GetCurrentContext() != nullptr)
      for (Pending& p : queue_)
        if (p.sync) glDeleteSync(p.sync);
    detach_thread();
    SDL_GL_DeleteContext(ctx_);
    after_server_talk();
  }

  void on_submitted_work_done(std::function<void()> callback) override {
    GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    std::lock_guard lock(queue_mu_);
    queue_.push_back({sync, std::move(callback)});
  }

  bool attach_thread() override {
    const std::thread::id me = std::this_thread::get_id();
    if (attached_.load() == me) return true;
    // Without a drawable where the platform allows it; else on the device's
    // window, which this context never draws to.
    const bool made = SDL_GL_MakeCurrent(nullptr, ctx_) == 0 || SDL_GL_MakeCurrent(window_, ctx_) == 0;
    after_server_talk();
    if (!made) return false;
    attached_.store(me);
    return true;
  }

  void detach_thread() override {
    if (attached_.load() != std::this_thread::get_id()) return;
    SDL_GL_MakeCurrent(nullptr, nullptr);
    after_server_talk();
    // The thread's SDL storage (which held the current context) is freed
    // here: SDL frees it only for threads it started itself.
    SDL_TLSCleanup();
    attached_.store(std::thread::id{});
  }

  bool poll() override {
    std::lock_guard poll_lock(poll_mu_);
    for (;;) {
      GLsync sync = nullptr;
      {
        std::lock_guard lock(queue_mu_);
        if (queue_.empty()) return true;
        sync = queue_.front().sync;
      }
      if (sync) {
        const GLenum r = glClientWaitSync(sync, 0, 0);
        if (r == GL_TIMEOUT_EXPIRED) return true;
        if (r == GL_WAIT_FAILED) return false;
        glDeleteSync(sync);
      }
      // A fence the driver could not make is taken as passed: its callback
      // runs at the next poll rather than never.
      std::function<void()> callback;
      {
        std::lock_guard lock(queue_mu_);
        callback = std::move(queue_.front().callback);
        queue_.pop_front();
      }
      if (callback) callback();
    }
  }

  std::size_t pending() const override {
    std::lock_guard lock(queue_mu_);
    return queue_.size();
  }

 private:
  struct Pending {
    GLsync sync = nullptr;
    std::function<void()> callback;
  };
  SDL_Window* window_;
  SDL_GLContext ctx_;
  mutable std::mutex queue_mu_;
  std::deque<Pending> queue_;
  std::mutex poll_mu_;
  std::atomic<std::thread::id> attached_{};
};

}  // namespace

std::shared_ptr<WorkWatch> make_gl_work_watch(void* window, void* device_context) {
  auto* w = static_cast<SDL_Window*>(window);
  SDL_Window* current_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext current = SDL_GL_GetCurrentContext();
  // The new context shares with the current one, which must be the device's.
  if (current == nullptr || current != device_context) return nullptr;
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  SDL_GLContext ctx = SDL_GL_CreateContext(w);  // makes it current here
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  SDL_GL_MakeCurrent(current_window ? current_window : w, current);
  after_server_talk();
  if (ctx == nullptr) return nullptr;
  return std::make_shared<GlWorkWatch>(w, ctx);
}

}  // namespace gpu
