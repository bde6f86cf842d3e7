// The card canvas. Sections:
//   life       construction, teardown, settings
//   pipeline   content, update, the layout job, adoption, restyle
//   motion     tick and fit
//   pointer    press, move, release, hit test
#include "explorer/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "base/debug.hpp"
#include "base/float_text.hpp"

namespace explorer {

// Eases in and out between 0 and 1: 0.25 gives about 0.156 and 0.5 gives 0.5. It does not limit
// its input, and 2 would give -4, so callers clamp first.
float smoothstep(float s) { return (3 - 2 * s) * s * s; }

// ---- life -------------------------------------------------------------------------

Canvas::Canvas()
    : current_(CanvasLayout::make_empty()),
      revision_(std::make_shared<std::atomic<std::uint64_t>>(0)),
      mailbox_(std::make_shared<Mailbox>()) {}

Canvas::~Canvas() {
  // A job still running finds itself superseded and throws its result
  // away; the mailbox it holds weakly dies here, so it cannot post either.
  revision_->store(~0ull, std::memory_order_release);
  // Everything costly travels in one value, so a single retire call drops it all away from the
  // frame thread. Without a pool it is destroyed here.
  struct Bundle {
    std::shared_ptr<const CanvasLayout> current, next;
    std::shared_ptr<const CardContent> pending;
    std::shared_ptr<Mailbox> mailbox;
    std::shared_ptr<CanvasTextContext> text_context;
  };
  Bundle bundle{std::move(current_), std::move(next_), std::move(pending_), std::move(mailbox_),
                std::move(text_context_)};
  if (pool_) ui_shell::retire_value(*pool_, std::move(bundle));
}

// Takes the value over, so callers move into it. Without a pool the value is destroyed on return,
// on the calling thread.
template <class T>
void Canvas::retire(T value) {
  if (pool_) ui_shell::retire_value(*pool_, std::move(value));
}

void Canvas::set_pool(std::optional<ui_shell::WorkerPool> pool, std::string lane) {
  pool_ = std::move(pool);
  lane_ = std::move(lane);
}

void Canvas::set_view_size(float w, float h) {
  view_w_ = w;
  view_h_ = h;
}

// The option is an input of the layout, so a change outdates any running job. The shown content is
// queued again unless newer content already waits; update then lays it out.
void Canvas::set_layout_option(std::uint8_t option) {
  if (option == option_) return;
  option_ = option;
  bump();
  if (!pending_) requeue_current();
}

// Only differences between two readings are used, for the double click, so the clock's starting
// point does not matter.
double Canvas::now() const {
  if (clock_) return clock_();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- pipeline ---------------------------------------------------------------------

void Canvas::bump() {
  // generation_ is the frame thread's own count, and revision_ is the copy that jobs read. They
  // must move together: update judges results by the first, jobs judge themselves by the second.
  ++generation_;
  revision_->store(generation_, std::memory_order_release);
}

void Canvas::requeue_current() {
  // A layout that carries no input leaves nothing to lay out again, and pending_ stays as it was.
  if (current_ && current_->input) pending_ = current_->input;
}

// Content that was still waiting is replaced without ever being shown. From here until the new
// content is adopted or fails, input_current is false and card_at finds no card.
void Canvas::set_content(std::shared_ptr<const CardContent> content) {
  if (pending_) retire(std::move(pending_));
  pending_ = std::move(content);
  bump();
}

// Only looks at the slot; update is what empties it. tick uses this to ask for another frame.
bool Canvas::mailbox_waiting() const {
  std::lock_guard lock(mailbox_->mu);
  return mailbox_->slot.has_value();
}

namespace {

// One layout, inline or in a job: any exception becomes the failure marker
// (the layout is the job's boundary; nothing above it may see a throw).
LayoutResult run_layout(const Canvas::LayoutFn& fn, text_engine::FontSystem& fonts, const CanvasLook& look,
                        std::shared_ptr<const CardContent> content, const std::shared_ptr<const CanvasLayout>& current,
                        std::uint8_t option, bool relayout, std::uint64_t generation) {
  LayoutResult result;
  try {
    result = fn(fonts, look, std::move(content), current, option, relayout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "explorer: canvas layout failed -- %s\n", base::log_safe(e.what(), 300).c_str());
    result = LayoutResult{};
    result.outcome = LayoutResult::kFailed;
  } catch (...) {
    std::fprintf(stderr, "explorer: canvas layout failed -- unknown exception\n");
    result = LayoutResult{};
    result.outcome = LayoutResult::kFailed;
  }
  // Stamped after the try block so that a failure carries its generation too. Otherwise update
  // would take it for a stale result and never report it.
  result.generation = generation;
  return result;
}

}  // namespace

// The order matters. The look is compared before the mailbox is read, so a result made with the
// old look is already stale when it is examined. Adopting a result may start a transition, which
// then holds back the next layout.
void Canvas::update(text_engine::FontSystem& fonts, const CanvasLook& incoming) {
  // Unusable card widths would make every measurement meaningless: keep the
  // look we have, and say so once per refused record.
  const CanvasLook* chosen = &incoming;
  if (!incoming.card_widths_valid()) {
    if (!refused_look_ || !ExplorerMetrics::eq(*refused_look_, incoming)) {
      std::fprintf(stderr,
                   "explorer: metrics refused -- smallest card width %s above largest %s, or not a number; "
                   "keeping the previous metrics\n",
                   base::debug_float_text(incoming[12]).c_str(), base::debug_float_text(incoming[13]).c_str());
      refused_look_ = incoming;
    }
    // No usable look has arrived yet, so there is nothing to lay cards out with.
    if (!look_) return;
    chosen = &*look_;
  }
  // A copy, because the pointer may lead into look_ and the job needs a value of its own.
  const CanvasLook look = *chosen;

  // 1. A new look lays the picture out again.
  if (!look_ || !ExplorerMetrics::eq(*look_, look)) {
    look_ = look;
    bump();
    if (!pending_) requeue_current();
  }

  // 2. Finished results.
  std::optional<LayoutResult> result;
  {
    std::lock_guard lock(mailbox_->mu);
    // The swap takes the result and empties the slot in one step, so adopting or retiring it
    // happens outside the lock.
    result.swap(mailbox_->slot);
  }
  if (result) {
    if (result->generation == generation_) {
      // Cleared only by a result of the current generation. An overtaken job may leave it set,
      // which does no harm: step 4 also compares job_generation_ and starts a new job anyway.
      job_running_ = false;
      if (result->outcome == LayoutResult::kFailed) {
        layout_failed = true;
        // The failed content is dropped, or the same layout would be tried again on every frame.
        // The layout on screen stays.
        retire(std::move(pending_));
        pending_.reset();
      } else {
        adopt_layout(std::move(*result), look);
      }
    } else {
      retire(std::move(*result));
    }
  }

  // 3. New layouts wait for the running transition.
  if (transition_running_) return;

  // 4. Lay the pending content out.
  if (!pending_ || (job_running_ && job_generation_ == generation_)) return;
  // False only if the adopted layout was made with this same look and these same fonts. The first
  // layout has no adopted look, so it is always true there.
  const bool relayout = !(adopted_look_ && ExplorerMetrics::eq(*adopted_look_, look) &&
                          adopted_font_generation_ == font_generation_);
  // Without a pool the layout runs on this thread with the caller's own fonts and is adopted
  // within the same call.
  if (!pool_) {
    LayoutResult r = run_layout(layout_fn_, fonts, look, pending_, current_, option_, relayout, generation_);
    if (r.outcome == LayoutResult::kFailed) {
      layout_failed = true;
      pending_.reset();
    } else {
      adopt_layout(std::move(r), look);
    }
    return;
  }
  // Built from the current font setup at the first job and shared by later ones, until restyle
  // drops it.
  if (!text_context_) text_context_ = std::make_shared<CanvasTextContext>(fonts.setup());
  job_running_ = true;
  job_generation_ = generation_;
  ++jobs_submitted_;
  const std::uint64_t generation = generation_;
  std::weak_ptr<Mailbox> weak_box = mailbox_;
  // The job captures copies and shared pointers and never the canvas itself, so it can outlive the
  // canvas. It reads no member directly, as those belong to the frame thread.
  pool_->submit_lane(
      lane_, kLayoutJobLabel,
      [generation, look, revision = revision_, context = text_context_, content = pending_, current = current_,
       weak_box, option = option_, relayout, fn = layout_fn_](const ui_shell::Waker& wake) {
        if (revision->load(std::memory_order_acquire) != generation) return;
        LayoutResult r;
        {
          std::lock_guard lock(context->mu);
          r = run_layout(fn, context->fonts, look, content, current, option, relayout, generation);
        }
        if (revision->load(std::memory_order_acquire) != generation) return;
        auto box = weak_box.lock();
        if (!box) return;
        // Declared outside the lock, so a replaced result is destroyed after the mutex is released
        // and the frame thread is not kept waiting for it.
        std::optional<LayoutResult> old;
        bool was_empty;
        {
          std::lock_guard lock(box->mu);
          was_empty = !box->slot.has_value();
          old.swap(box->slot);
          box->slot = std::move(r);
        }
        // If the slot was already full, the wake for that result has been sent, and update will
        // find the newer one in its place.
        if (was_empty) wake();
      });
}

void Canvas::adopt_layout(LayoutResult result, const CanvasLook& look) {
  struct Old {
    std::shared_ptr<const CanvasLayout> current, next;
    std::shared_ptr<const CardContent> pending;
  };
  // The members are moved out before being overwritten, so the old layouts are not torn down on
  // the frame thread when a pool is set.
  retire(Old{std::move(current_), std::move(next_), std::move(pending_)});
  current_ = std::move(result.layout);
  next_ = std::move(result.next);
  pending_.reset();
  content_size_ = result.extent;
  adopted_look_ = look;
  adopted_font_generation_ = font_generation_;
  // Both may name cards of the old layout. Clearing them ends a drag in progress and keeps a
  // double click from spanning two layouts.
  press_.reset();
  last_click_.reset();
  // While this is set, update starts no new layout; tick clears it and moves next_ into current_.
  transition_running_ = result.outcome == LayoutResult::kAnimate;
  transition_elapsed_ = 0;
  if (result.outcome == LayoutResult::kShowAtOnce) return;
  // The first layout to get this far jumps straight to its fit, as there is no earlier view to
  // move from.
  if (!placed_) {
    view_ = fit();
    view_anim_running_ = false;
    placed_ = true;
    return;
  }
  // Auto-fit fits every new layout; otherwise the view moves only when the
  // content no longer fits at the current scale.
  const bool fits = content_size_.x * view_.scale <= view_w_ + 0.5f && content_size_.y * view_.scale <= view_h_ + 0.5f;
  // Only size counts, not the pan: content 1000 wide at scale 0.5 fits a 500 px view wherever it
  // has been dragged.
  if (fits && !auto_fit) return;
  if (fit() == view_) return;
  animate_to_fit();
}

void Canvas::restyle() {
  // This count makes the next update ask for a full relayout although the look itself has not
  // changed.
  ++font_generation_;
  bump();
  // A running job keeps the old context alive through its own pointer. The next job builds a new
  // one, so it neither measures with the old fonts nor waits for the old lock.
  retire(std::move(text_context_));
  text_context_.reset();
  if (!pending_) requeue_current();
}

// ---- motion -----------------------------------------------------------------------

bool Canvas::tick(float dt) {
  // The result tells the caller whether another frame is needed.
  bool more = mailbox_waiting();
  if (transition_running_) {
    transition_elapsed_ += dt;
    more = true;
    if (transition_elapsed_ >= canvas_timing::kTransition) {
      transition_running_ = false;
      if (next_) {
        retire(std::move(current_));
        current_ = std::move(next_);
        next_.reset();
      }
      // Content that arrived during the transition was held back by update, so one more frame is
      // requested to let it start.
      more = mailbox_waiting() || pending_ != nullptr;
    }
  }
  if (view_anim_running_) {
    view_anim_elapsed_ += dt;
    // The clamp matters on a long frame, where the elapsed time can pass the end and the easing
    // would run beyond 1.
    const float e = smoothstep(std::clamp(view_anim_elapsed_ / canvas_timing::kViewAnimation, 0.0f, 1.0f));
    view_.scale = view_from_.scale + (view_to_.scale - view_from_.scale) * e;
    view_.pan_x = view_from_.pan_x + (view_to_.pan_x - view_from_.pan_x) * e;
    view_.pan_y = view_from_.pan_y + (view_to_.pan_y - view_from_.pan_y) * e;
    if (view_anim_elapsed_ >= canvas_timing::kViewAnimation) {
      // Sets the exact target instead of a rounded blend, since adopt_layout compares the view
      // with fit() for equality.
      view_ = view_to_;
      view_anim_running_ = false;
    } else {
      more = true;
    }
  }
  return more;
}

ViewTransform Canvas::fit() const {
  const float cw = content_size_.x, ch = content_size_.y;
  // Either side of the content or the view at 0 or less (or not a number)
  // keeps the view: no NaN or infinite zoom from an empty layout.
  if (!(cw > 0) || !(ch > 0) || !(view_w_ > 0) || !(view_h_ > 0)) return view_;
  // Content of 2000 by 500 in a 1000 by 600 view gives min(0.5, 1.2) * 0.95 = 0.475, with pans of
  // 25 and 181.25. The upper limit of 1 keeps small content from being enlarged.
  float scale = std::min(view_w_ / cw, view_h_ / ch) * canvas_timing::kFitMargin;
  scale = std::max(std::min(scale, canvas_timing::kMaxScale), canvas_timing::kMinScale);
  // If the minimum scale leaves the content larger than the view, the pan stops at 0 and the top
  // left corner stays visible.
  return ViewTransform{scale, std::max(0.0f, (view_w_ - cw * scale) / 2), std::max(0.0f, (view_h_ - ch * scale) / 2)};
}

// ---- pointer ----------------------------------------------------------------------

void Canvas::zoom_at(float px, float py, float delta) {
  const float old = view_.scale;
  // The old scale is a divisor below, so 0, a negative value or NaN ends the call.
  if (!(old > 0)) return;
  const float factor = delta < 0 ? 1.1f : 1.0f / 1.1f;
  const float scale = std::clamp(old * factor, 0.1f, 5.0f);
  // Uses the clamped scale, so at a limit the pan does not move either. Zooming from 1 to 1.1 at x
  // 100 with pan 20 gives pan 12: content point 80 lands on 12 + 88 = 100 again.
  view_.pan_x = px - scale * (px - view_.pan_x) / old;
  view_.pan_y = py - scale * (py - view_.pan_y) / old;
  view_.scale = scale;
  // A running animation would overwrite the zoom on the next tick.
  view_anim_running_ = false;
}

void Canvas::set_view(ViewTransform v) {
  view_ = v;
  view_anim_running_ = false;
}

void Canvas::animate_to_fit() {
  // Starts from the view as it stands, even in the middle of another animation, so the picture
  // does not jump.
  view_from_ = view_;
  view_to_ = fit();
  view_anim_elapsed_ = 0;
  view_anim_running_ = true;
}

// Forgetting the press also cancels a drag: the release that follows finds no press and reports no
// click.
void Canvas::clear_pointer() {
  hovered_.reset();
  press_.reset();
}

std::optional<std::string> Canvas::card_at(double x, double y) const {
  if (!current_ || !(view_.scale > 0) || !input_current()) return std::nullopt;
  // Undoes the view transform: with pan 20 and scale 0.5, a pointer at 120 is at 200 in content
  // coordinates.
  const double cx = (x - view_.pan_x) / view_.scale;
  const double cy = (y - view_.pan_y) / view_.scale;
  float e = 1.0f;
  if (transition_running_) {
    // Cards are hit where they are during the move, which ends after 0.52 s of the 0.88 s
    // transition.
    e = smoothstep(std::clamp(transition_elapsed_ / canvas_timing::kCardMove, 0.0f, 1.0f));
  }
  const auto& places = current_->places;
  // Searched from the back, so the later of two overlapping cards wins.
  for (auto it = places.rbegin(); it != places.rend(); ++it) {
    if (it->state == PlaceState::Leaving) continue;
    auto text = current_->texts.find(it->id);
    if (text == current_->texts.end()) continue;
    const double px = it->from.x + (it->to.x - it->from.x) * e;
    const double py = it->from.y + (it->to.y - it->from.y) * e;
    if (cx >= px && cx <= px + text->second->width && cy >= py && cy <= py + text->second->height) return it->id;
  }
  return std::nullopt;
}

void Canvas::press(double x, double y) {
  Press p;
  if (auto id = card_at(x, y)) {
    p.target = PressTarget::Card;
    p.id = std::move(*id);
  }
  p.x = x;
  p.y = y;
  // The pan at the press is kept because pointer_move adds the whole distance from there, which
  // avoids adding up rounding errors.
  p.pan_x = view_.pan_x;
  p.pan_y = view_.pan_y;
  press_ = std::move(p);
}

// A drag begins only on the background: moving 2 and 2 is not enough, 3 and 2 is. Once begun, it
// continues even back near the start. True means the view or the hovered card changed.
bool Canvas::pointer_move(double x, double y) {
  if (press_ && press_->target == PressTarget::Background &&
      (std::fabs(x - press_->x) + std::fabs(y - press_->y) > canvas_timing::kDragThreshold || press_->dragging)) {
    press_->dragging = true;
    view_anim_running_ = false;
    view_.pan_x = press_->pan_x + static_cast<float>(x - press_->x);
    view_.pan_y = press_->pan_y + static_cast<float>(y - press_->y);
    return true;
  }
  auto id = card_at(x, y);
  if (id == hovered_) return false;
  hovered_ = std::move(id);
  return true;
}

std::optional<CanvasClick> Canvas::release(double x, double y) {
  std::optional<Press> p = std::move(press_);
  press_.reset();
  if (!p || p->dragging) return std::nullopt;
  const auto over = card_at(x, y);
  // A click needs press and release on the same target: the same card, or the background both
  // times.
  if (p->target == PressTarget::Card ? over != p->id : over.has_value()) return std::nullopt;
  const double t = now();
  bool is_double = false;
  if (last_click_ && t - last_click_->at < canvas_timing::kDoubleClick) {
    is_double = last_click_->target == p->target &&
                (p->target == PressTarget::Background || last_click_->id == p->id);
  }
  // The id is copied here because the card click below moves it out of the press.
  last_click_ = LastClick{t, p->target, p->id};
  if (p->target == PressTarget::Card) {
    return CanvasClick{is_double ? CanvasClick::Kind::Double : CanvasClick::Kind::Single, std::move(p->id)};
  }
  // A double click on the background is handled here by moving to the fit, so the caller only ever
  // receives card clicks.
  if (is_double) {
    view_from_ = view_;
    view_to_ = fit();
    view_anim_elapsed_ = 0;
    view_anim_running_ = true;
  }
  return std::nullopt;
}

}  // namespace explorer
