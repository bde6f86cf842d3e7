/*
 * Turns what the window library reports into `RunnerInput` values, steps the runner with them in
 * `dispatch`, and carries the step's report out on the real windows. Traffic the other way is
 * queued by the application in `shell_commands` and drained by `apply_commands`, which creates,
 * hides, closes and focuses windows and may itself dispatch redraws. Two tables keyed by window id
 * must stay in step: `windows` here and `records` in the runner. The runner exists from `resumed`
 * on, so the other callbacks test for it first. `run` builds the loop, the pools and the
 * application in that order, then tears the state down before the loop.
 */
#include "ui-shell/wrapper.hpp"

#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/panic.hpp"
#include "os/thread_priority.hpp"
#include "os/timer_period.hpp"
#include "perf/perf.hpp"
#include "ui-shell/close_requests.hpp"
#include "ui-shell/font_cell.hpp"
#include "ui-shell/heap_trim.hpp"
#include "ui-shell/secondary_windows.hpp"
#include "window-loop/window_helpers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

// Index
//   1. Settings and start-up lines
//   2. Translation of window events and user events
//   3. ShellState: the five callbacks, commands, dispatch
//   4. shell::run

namespace ui_shell::shell {
namespace {

using Kind = window_loop::WindowEvent::Kind;

// The text goes out as it stands, so callers put the newline in themselves.
void line(const std::string& text) { std::fputs(text.c_str(), stderr); }

// A set-up failure of the shell: reported and the process ends with 1.
[[noreturn]] void fatal(std::string_view message) {
  // The message goes both to the log and to stderr.
  base::log::error("ui_shell", "{}", message);
  // A string_view need not end in a null byte, hence the explicit length.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  // `_Exit` runs no destructors or exit handlers and need not flush streams, so the flush has to
  // come before it.
  std::fflush(stderr);
  std::_Exit(1);
}

// Unset and empty stay apart: an unset variable gives none, an empty one an empty string. The
// value is copied because the pointer from `getenv` may not outlive a later change of the
// environment.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// A fixed ASCII set: the answer does not depend on the locale, and negative `char` values are
// harmless, which `std::isspace` does not promise.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// ---------------------------------------------------------------------------
// 1. Settings and start-up lines

bool timer_period_off() {
  // Exactly "1" switches the raise off. "true", " 1" or an empty value leave it on.
  auto v = env("DASH_TIMER_PERIOD_OFF");
  return v && *v == "1";
}

// `error()` may be read only when `outcome` holds no value, so the granted case has to return
// first.
std::string timer_period_line(unsigned period_ms, const std::expected<void, int>& outcome) {
  if (outcome) {
    return fmt::format("[shell] timer period of {} ms asked for: {} (the render thread's phase wait follows the "
                       "system's timers; timer.slop max is the witness)\n",
                       period_ms, os::timer_period_effect());
  }
  return fmt::format("[shell] timer period of {} ms refused (rc {}): the render thread's phase wait keeps the "
                     "system's default grain -- timer.slop max will say so\n",
                     period_ms, outcome.error());
}

// The result tells `run` whether there is a period to give back at the end; a refusal is printed
// and start-up goes on.
bool raise_timer_period() {
  constexpr unsigned kPeriod = 1;
  const std::expected<void, int> raised = os::raise_timer_period(kPeriod);
  line(timer_period_line(kPeriod, raised));
  return raised.has_value();
}

// Works on a view into `value`, so trimming copies nothing. " +8 " gives 8; "+", "++8", "+ 8" and
// "-8" give none, since one plus at most is dropped and what remains must be digits throughout.
std::optional<std::uint64_t> parse_thread_count(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string_view s = *value;
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // The empty test is needed on its own: `all_of` is true for an empty range, so "" and "+" would
  // otherwise pass.
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // With digits alone left, the failure still possible is a number above 64 bits, which
  // `from_chars` reports as out of range.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

// A value that does not parse gives way to `fallback`, and the fallback passes through the same
// bounds. "64" gives 32, "0" gives 1, "abc" gives the fallback.
unsigned build_threads(const std::optional<std::string>& value, unsigned fallback) {
  std::uint64_t n = parse_thread_count(value).value_or(fallback);
  // The cap comes before the narrowing to `unsigned`: with a 32-bit `unsigned`, 4294967296 cast
  // first would turn into 0 and end up as 1 thread instead of 32.
  n = std::min<std::uint64_t>(n, 32);
  return n == 0 ? 1u : static_cast<unsigned>(n);
}

// ---------------------------------------------------------------------------
// 2. Translation

std::vector<RunnerInput> map_user_event(App& app, std::uint64_t kind, std::uint64_t payload) {
  // Two sorts of event meet here. Some act on the App at once through its hook and leave `out`
  // empty; others touch nothing and return inputs for the caller to dispatch.
  std::vector<RunnerInput> out;
  auto pump = [&] {
    // Slots are pumped only once `app.init` is set; before that the event passes without effect.
    if (app.init) app.hook().pump_slots(app);
  };
  switch (kind) {
    case user_event::kQuit:
      // The close flow starts whether or not `app.init` is set; only the pump after it depends on
      // that.
      app.hook().begin_close_flow(app);
      pump();
      break;
    case user_event::kData:
      // One wake per root, so new data reaches the main window and the satellites alike; with no
      // roots yet the event gives nothing.
      for (const auto& root : app.roots) {
        RunnerInput in;
        in.kind = RunnerInput::Kind::Wake;
        in.window = root.window_id;
        out.push_back(in);
      }
      break;
    case user_event::kPump:
    case user_event::kRest:
    case user_event::kSocket:
    case user_event::kUsers:
      pump();
      break;
    case user_event::kCut: {
      RunnerInput in;
      in.kind = RunnerInput::Kind::Wake;
      // For this kind the payload is the id of the one window to wake.
      in.window = payload;
      out.push_back(in);
      break;
    }
    case user_event::kNotice: {
      RunnerInput in;
      in.kind = RunnerInput::Kind::Schedule;
      out.push_back(in);
      break;
    }
    default:
      break;
  }
  return out;
}

// The views point at string literals, so they stay valid for as long as the program runs. The
// switch has no default, which lets a compiler warn when a new kind is added; the last return
// covers a value outside the enum.
std::optional<std::string_view> span_name(Kind kind) {
  switch (kind) {
    case Kind::Resized: return "evt.resized";
    case Kind::Moved: return "evt.moved";
    case Kind::CloseRequested: return "evt.close";
    case Kind::Focused: return "evt.focus";
    case Kind::KeyboardInput: return "evt.key";
    case Kind::ModifiersChanged: return "evt.mods";
    case Kind::CursorMoved: return "evt.cursor";
    case Kind::CursorEntered: return "evt.cursor.enter";
    case Kind::CursorLeft: return "evt.cursor.left";
    case Kind::MouseWheel: return "evt.wheel";
    case Kind::MouseInput: return "evt.mouse";
    case Kind::ScaleFactorChanged: return "evt.scale";
    case Kind::ThemeChanged: return "evt.theme";
    case Kind::Occluded: return "evt.occluded";
    case Kind::RedrawRequested: return std::nullopt;
    case Kind::DroppedFile:
    case Kind::Other: return "evt.other";
  }
  return "evt.other";
}

// A pure translation: it reads no shell state, which is why the cursor and the scale are handed
// in. Pointer positions come out in logical units (physical 300 at scale 1.5 becomes 200), while a
// resize keeps the size as the event gave it.
RunnerInput runner_input(const window_loop::WindowEvent& e, WindowId window, std::pair<double, double> cursor,
                         float scale) {
  RunnerInput in;
  in.window = window;
  auto input = [&](ShellInputEvent::Kind k) {
    in.kind = RunnerInput::Kind::Input;
    in.event.kind = k;
  };
  // A zero, negative or NaN scale counts as 1, so the divisions below cannot blow up.
  const double s = scale > 0 ? scale : 1.0;
  switch (e.kind) {
    case Kind::Resized:
      in.kind = RunnerInput::Kind::Resized;
      in.width = e.size.width;
      in.height = e.size.height;
      break;
    case Kind::CloseRequested: in.kind = RunnerInput::Kind::CloseRequested; break;
    case Kind::Focused:
      // Gaining the focus is a runner matter of its own kind, losing it an input event like a key
      // or a pointer move.
      if (e.flag) {
        in.kind = RunnerInput::Kind::Focused;
      } else {
        input(ShellInputEvent::Kind::FocusLost);
      }
      break;
    case Kind::KeyboardInput:
      input(ShellInputEvent::Kind::Key);
      in.event.key = e.key;
      break;
    case Kind::ModifiersChanged:
      in.kind = RunnerInput::Kind::ModifiersChanged;
      in.modifiers = e.modifiers;
      break;
    case Kind::CursorMoved:
      input(ShellInputEvent::Kind::PointerMoved);
      in.event.x = static_cast<float>(e.px / s);
      in.event.y = static_cast<float>(e.py / s);
      break;
    case Kind::CursorLeft: input(ShellInputEvent::Kind::PointerLeft); break;
    case Kind::MouseWheel:
      input(ShellInputEvent::Kind::Wheel);
      // A wheel that reports lines keeps the line counts in `dx` and `dy` and gets a pixel
      // distance of 48 per line with the sign turned: `dy` of 1 gives `py` of -48, at any scale. A
      // wheel that reports pixels is divided by the scale, sign turned as well: 30 at scale 1.5
      // gives -20.
      if (e.lines) {
        in.event.lines = 1;
        in.event.dx = static_cast<float>(e.dx);
        in.event.dy = static_cast<float>(e.dy);
        in.event.px = static_cast<float>(-48.0 * e.dx);
        in.event.py = static_cast<float>(-48.0 * e.dy);
      } else {
        in.event.lines = 0;
        in.event.dx = in.event.px = static_cast<float>(-e.dx / s);
        in.event.dy = in.event.py = static_cast<float>(-e.dy / s);
      }
      break;
    case Kind::MouseInput:
      input(e.flag ? ShellInputEvent::Kind::PointerDown : ShellInputEvent::Kind::PointerUp);
      in.event.button = e.button;
      // The position comes from the `cursor` argument, the last move `window_event` stored for
      // this window, and not from the button event.
      in.event.x = static_cast<float>(cursor.first / s);
      in.event.y = static_cast<float>(cursor.second / s);
      break;
    case Kind::ScaleFactorChanged:
      in.kind = RunnerInput::Kind::ScaleFactorChanged;
      in.scale = static_cast<float>(e.scale);
      break;
    case Kind::Occluded:
      in.kind = RunnerInput::Kind::Occluded;
      in.occluded = e.flag;
      break;
    case Kind::RedrawRequested:
      in.kind = RunnerInput::Kind::Redraw;
      in.pixels_lost = e.flag;
      break;
    case Kind::DroppedFile:
      input(ShellInputEvent::Kind::DroppedFile);
      in.event.path = e.path;
      break;
    case Kind::Moved:
    case Kind::CursorEntered:
    case Kind::ThemeChanged:
    case Kind::Other: in.kind = RunnerInput::Kind::Ignored; break;
  }
  return in;
}

// ---------------------------------------------------------------------------
// 3. ShellState

ShellState::ShellState(window_loop::EventLoop& loop, window_loop::WindowAttributes attributes, NoticeSink sink,
                       std::unique_ptr<App> app, std::function<BootResult(App&, const BootContext&)> boot)
    : root_attributes(std::move(attributes)),
      proxy(loop.proxy()),
      notices(std::move(sink)),
      pending_app(std::move(app)),
      loop_(loop),
      boot_(std::move(boot)) {}

// Only reports the cause; the work of a turn is done in the other callbacks.
void ShellState::new_events(window_loop::StartCause cause) {
  AppNotice n;
  n.tag = AppNotice::Tag::NewEvents;
  n.cause = cause;
  notice(n);
}

void ShellState::resumed() {
  // `pending_app` doubles as the "not yet started" flag. It is moved out on the next line, so a
  // second resume returns here.
  if (!pending_app) return;
  std::unique_ptr<App> app = std::move(pending_app);
  TAVRIN_ASSERT(root_attributes.has_value(), "the root's attributes are taken once, at the one resumed");
  window_loop::WindowAttributes attributes = std::move(*root_attributes);
  root_attributes.reset();

  // The window comes before the boot because `BootContext` hands it over, and the boot comes
  // before the runner because its result supplies the executor and the set-up.
  auto created = loop_.create_window(attributes);
  if (!created) fatal(fmt::format("create window: {}", created.error()));
  std::shared_ptr<window_loop::Window> root = std::move(*created);
  const WindowId id = root->id();

  BootResult booted;
  booted.setup.start = std::chrono::steady_clock::now();
  // The boot's result replaces `booted` as a whole, the start time above included; that time
  // stands only when no boot was given. `*app` must be used here, before the App moves into the
  // runner.
  if (boot_) booted = boot_(*app, BootContext{proxy, &loop_, root});
  if (booted.perf_record && !notices.perf_record) notices.perf_record = booted.perf_record;

  auto r = std::make_unique<Runner>(std::move(app), booted.executor, std::move(booted.setup));
  CreationOptions options = booted.root_options;
  // A size with a zero side means "not chosen", and the window's real inner size is taken. The
  // scale is read from the window in either case.
  if (options.size.width == 0 || options.size.height == 0) options.size = root->inner_size();
  options.scale = static_cast<float>(root->scale_factor());
  r->add_window(id, options, std::chrono::steady_clock::now());
  runner = std::move(r);

  root_id = id;
  windows[id] = WindowEntry{root, {0, 0}, false};
  // Runs what the boot queued. It has to follow `runner`, `root_id` and `windows`, which the
  // commands rely on.
  apply_commands();
}

void ShellState::user_event(std::uint64_t kind, std::uint64_t payload) {
  auto span = perf::span("evt.user");
  // Workers may send events before the first resume; with no runner yet they are dropped, not
  // kept.
  if (!runner) return;
  AppNotice n;
  n.tag = AppNotice::Tag::UserEvent;
  n.text = user_event::label(kind);
  notice(n);
  std::vector<RunnerInput> inputs = map_user_event(runner->app(), kind, payload);
  // One time for the whole event, so the roots woken together are stepped with the same `now`.
  // Commands queued by these steps wait for the next `apply_commands`.
  Instant now = std::chrono::steady_clock::now();
  for (const auto& in : inputs) dispatch(in, now);
}

// The notice goes out before the window is looked up, so an event for a window already closed is
// still counted but goes no further. Close requests, scale changes and modifiers are settled here;
// the remaining inputs, apart from ignored ones, go to `dispatch`.
void ShellState::window_event(std::uint64_t window_id, const window_loop::WindowEvent& event) {
  std::optional<std::string_view> name = span_name(event.kind);
  std::optional<perf::Span> span;
  if (name) {
    span.emplace(*name);
    AppNotice n;
    n.tag = AppNotice::Tag::WindowEvent;
    n.text = *name;
    notice(n);
  }
  auto entry = windows.find(window_id);
  if (entry == windows.end()) return;
  float scale = 1.0f;
  // The runner's recorded scale is preferred to the window's own, so pointer positions use the
  // same scale as the runner's record.
  if (runner && runner->records.contains(window_id)) {
    scale = runner->records.at(window_id).scale;
  } else if (entry->second.window) {
    scale = static_cast<float>(entry->second.window->scale_factor());
  }
  // Kept in physical pixels, so that a later click is converted with the scale in force at that
  // moment.
  if (event.kind == Kind::CursorMoved) entry->second.cursor = {event.px, event.py};
  RunnerInput in = runner_input(event, window_id, entry->second.cursor, scale);
  Instant now = std::chrono::steady_clock::now();
  switch (in.kind) {
    case RunnerInput::Kind::CloseRequested:
      if (runner) on_close_requested(runner->app(), window_id);
      // Applied at once, so a close the application agrees to does not wait for the end of the
      // turn.
      apply_commands();
      break;
    case RunnerInput::Kind::ScaleFactorChanged: {
      if (runner) {
        // The record is updated directly and the runner is not stepped; the redraw requested below
        // brings the new scale to the screen.
        if (auto it = runner->records.find(window_id); it != runner->records.end()) it->second.scale = in.scale;
      }
      AppNotice n;
      n.tag = AppNotice::Tag::RedrawRequest;
      n.window = window_id;
      n.text = "resize";
      notice(n);
      entry->second.window->request_redraw();
      break;
    }
    case RunnerInput::Kind::ModifiersChanged:
      if (runner && runner->app().init) runner->app().modifiers = in.modifiers;
      break;
    case RunnerInput::Kind::Ignored:
      break;
    default:
      dispatch(in, now);
      break;
  }
}

void ShellState::about_to_wait() {
  auto span = perf::span("evt.wait");
  AppNotice n;
  n.tag = AppNotice::Tag::AboutToWait;
  notice(n);
  Instant now = std::chrono::steady_clock::now();
  // Commands are applied twice. This pass carries out what the turn's events queued, so the step
  // sees windows already created or closed; the pass after the step carries out what the step
  // itself queued, before the loop goes to sleep.
  apply_commands();
  RunnerInput in;
  in.kind = RunnerInput::Kind::AboutToWait;
  dispatch(in, now);
  apply_commands();
}

void ShellState::apply_commands() {
  if (!runner) return;
  App& app = runner->app();
  // The queue is emptied before the first command runs. Handlers below call into the application,
  // which may queue more; those land in the fresh queue and wait for the next call, and the loop
  // never walks a vector that is growing.
  std::vector<ShellCommand> commands = std::exchange(app.shell_commands, {});
  for (auto& c : commands) {
    switch (c.kind) {
      case ShellCommand::Kind::CreateWindow: {
        window_loop::WindowAttributes attributes = c.attributes;
        // Such a window stays hidden until a step lists it in `report.show`; `dispatch` then makes
        // it visible.
        if (c.options.show_after_first_present) attributes.visible = false;
        place_on_main_display(attributes, c.options.size);
        auto created = loop_.create_window(attributes);
        if (!created) {
          line(fmt::format("[ui-shell] window refused ({}); the host degrades\n", created.error()));
          // The null window tells the application that this link got none; the remaining commands
          // still run.
          app.hook().ensure_secondary_windows(app, c.link, nullptr);
          break;
        }
        std::shared_ptr<window_loop::Window> w = std::move(*created);
        Instant now = std::chrono::steady_clock::now();
        CreationOptions options = c.options;
        // The size and scale asked for give way to what the platform actually granted.
        options.size = w->inner_size();
        options.scale = static_cast<float>(w->scale_factor());
        runner->add_window(w->id(), options, now);
        // The window is entered in both tables before the application hears of it and before the
        // first redraw, since `dispatch` looks windows up there.
        windows[w->id()] = WindowEntry{w, {0, 0}, c.focus_on_show};
        app.hook().ensure_secondary_windows(app, c.link, w);
        // A satellite root is paced by its own monitor's period.
        if (const WindowKind k = window_kind(app, w->id()); k.kind == window_kinds::kRoot)
          if (auto it = runner->records.find(w->id()); it != runner->records.end())
            it->second.period = app.roots[k.index].period;
        // The first frame is stepped here instead of being left to a redraw event, as the window
        // may still be hidden.
        RunnerInput in;
        in.kind = RunnerInput::Kind::Redraw;
        in.window = w->id();
        dispatch(in, now);
        break;
      }
      case ShellCommand::Kind::Hide: {
        // A hide keeps the entry in `windows`, so the window can be shown again; Close is what
        // erases it.
        if (auto it = windows.find(c.window); it != windows.end()) it->second.window->set_visible(false);
        runner->show_guard.remove(c.window);
        runner->hide(c.window);
        if (root_id) {
          if (auto root = windows.find(*root_id); root != windows.end()) {
            root->second.window->focus();
            AppNotice n;
            n.tag = AppNotice::Tag::RedrawRequest;
            n.window = *root_id;
            n.text = "show";
            notice(n);
            root->second.window->request_redraw();
          }
        }
        break;
      }
      case ShellCommand::Kind::Redraw:
        if (windows.contains(c.window)) {
          RunnerInput in;
          in.kind = RunnerInput::Kind::Redraw;
          in.window = c.window;
          dispatch(in, std::chrono::steady_clock::now());
        }
        break;
      case ShellCommand::Kind::Close: {
        runner->remove_window(c.window);
        runner->show_guard.remove(c.window);
        // A repeated Close erases nothing, and then the focus is left where it is.
        const bool closed = windows.erase(c.window) > 0;
        // The keys go back to the main window with the focus (as after a
        // hide): without a window manager they would go nowhere.
        if (closed && root_id && *root_id != c.window)
          if (auto root = windows.find(*root_id); root != windows.end() && root->second.window)
            root->second.window->focus();
        break;
      }
      case ShellCommand::Kind::Focus:
        if (auto it = windows.find(c.window); it != windows.end()) it->second.window->focus();
        break;
      case ShellCommand::Kind::Exit:
        // The break leaves only the switch: commands queued behind the exit are still carried out.
        loop_.exit(0);
        break;
    }
  }
}

// A window asked for at a position (a satellite beside the pointer, one
// the workspace restores where it stood, a secondary window at its offset
// from the main one) opens wholly on the display that shows the main
// window: an offset that fits is kept, one that does not is pulled in, and
// a stored position from another display arrangement comes back in reach.
void ShellState::place_on_main_display(window_loop::WindowAttributes& attributes, window_loop::PhysicalSize size) {
  // Without a position, a main window or known display bounds, the attributes stay as they were
  // and the platform decides.
  if (!attributes.position || !root_id) return;
  auto root = windows.find(*root_id);
  if (root == windows.end() || !root->second.window) return;
  const std::optional<window_loop::DisplayBounds> bounds = root->second.window->display_usable_bounds();
  if (!bounds) return;
  // The fit needs a physical size. When none was asked for, it is worked out from the logical
  // size, or 800 by 600, at the main window's scale.
  if (size.width == 0 || size.height == 0) {
    const window_loop::LogicalSize logical = attributes.inner_size.value_or(window_loop::LogicalSize{800, 600});
    size = physical_size_for(logical.width, logical.height, root->second.window->scale_factor());
  }
  const std::pair<int, int> asked = *attributes.position;
  attributes.position = window_loop::fit_window_position(asked, size, *bounds);
  if (*attributes.position != asked)
    line(fmt::format("[ui-shell] window \"{}\" placed at {},{} (asked {},{}): kept on the main window's display\n",
                     base::log_safe(attributes.title, 80), attributes.position->first,
                     attributes.position->second, asked.first, asked.second));
}

// One step of the runner and everything that follows from it. Windows are looked up again for each
// entry of the report, because an id in it may no longer have a window here.
void ShellState::dispatch(const RunnerInput& input, Instant now) {
  if (!runner) return;
  App& app = runner->app();
  if (input.kind == RunnerInput::Kind::AboutToWait) {
    const bool threaded = runner->executor().is_threaded();
    for (auto& root : app.roots) {
      auto rec = runner->records.find(root.window_id);
      if (rec == runner->records.end() || !windows.contains(root.window_id)) continue;
      root.repaint_pending = rec->second.repaint_after.has_value();
      // Set before the step, from the records as the last one left them. Without a render thread a
      // root is always ready; with one it must have neither a repaint waiting nor a phase due.
      root.ready_for_frame = !threaded || (!rec->second.repaint_after && !rec->second.phase_due_ms);
    }
  }
  StepReport report = runner->step(input, now);

  for (WindowId w : report.show) {
    auto it = windows.find(w);
    if (it == windows.end()) {
      line(fmt::format("[ui-shell] show for {}: no window to show (hidden meanwhile)\n", w));
      continue;
    }
    it->second.window->set_visible(true);
    if (it->second.focus_on_show) it->second.window->focus();
  }
  for (auto& [w, reason] : report.redraws) {
    auto it = windows.find(w);
    if (it == windows.end()) continue;
    AppNotice n;
    n.tag = AppNotice::Tag::RedrawRequest;
    n.window = w;
    n.text = reason;
    notice(n);
    it->second.window->request_redraw();
  }
  // No value means no change: the loop keeps the control flow it had.
  if (report.control_flow) loop_.set_control_flow(*report.control_flow);
  for (WindowId w : report.forced_show)
    line(fmt::format("[app] show FORCED for {}: no present within {} ms -- read guard.refused beside show.forced\n", w,
                     kShowGuardTimeout.count()));

  auto send = [&](AppNotice n) { notice(n); };
  if (report.deferred != 0) {
    AppNotice n;
    n.tag = AppNotice::Tag::Deferred;
    n.count = report.deferred;
    send(n);
  }
  for (auto& [w, stale] : report.landed) {
    AppNotice n;
    n.tag = AppNotice::Tag::Landed;
    n.window = w;
    n.stale = stale;
    send(n);
  }
  auto per_window = [&](const std::vector<WindowId>& list, AppNotice::Tag tag) {
    for (WindowId w : list) {
      AppNotice n;
      n.tag = tag;
      n.window = w;
      send(n);
    }
  };
  per_window(report.phase_due, AppNotice::Tag::PhaseDue);
  per_window(report.forced_show, AppNotice::Tag::ForcedShow);
  per_window(report.occluded_birth, AppNotice::Tag::OccludedBirth);
  per_window(report.retry_pulse, AppNotice::Tag::RetryPulse);
  // An idle turn is one that is about to wait and in which no animation was asked for.
  if (input.kind == RunnerInput::Kind::AboutToWait && !report.anim_requested) {
    AppNotice n;
    n.tag = AppNotice::Tag::IdleWait;
    send(n);
  }
  for (auto& [w, ms] : report.latency) {
    AppNotice n;
    n.tag = AppNotice::Tag::Latency;
    n.window = w;
    n.ms = ms;
    send(n);
  }
  for (auto& [w, figures] : report.clock_stats) {
    AppNotice n;
    n.tag = AppNotice::Tag::ClockStats;
    n.window = w;
    n.figures = figures;
    n.period = figures.period;
    send(n);
  }
  if (root_id && std::find(report.first_present.begin(), report.first_present.end(), *root_id) !=
                     report.first_present.end()) {
    AppNotice n;
    n.tag = AppNotice::Tag::FirstFrame;
    send(n);
  }
  for (WindowId w : report.vanished) {
    // `insert` reports false for an id already in the set, so a window found vanished on step
    // after step gives a single notice.
    if (!reported_targets.insert(w).second) continue;
    AppNotice n;
    n.tag = AppNotice::Tag::Vanished;
    n.window = w;
    send(n);
  }
}

// ---------------------------------------------------------------------------
// 4. shell::run

void run(RunArgs args) {
  // The heap's thresholds, before the boot allocates (heap_trim.hpp).
  fix_heap_thresholds();

  // 1. Timer period.
  bool raised = false;
  if (timer_period_off()) {
    line("[shell] timer period NOT raised (DASH_TIMER_PERIOD_OFF=1): the default OS grain stands -- the A/B's "
         "'without' leg\n");
  } else {
    raised = raise_timer_period();
  }

  // 2, 3. The event loop, waiting for events, and its proxy.
  auto made = window_loop::EventLoop::create();
  if (!made) fatal(fmt::format("event loop: {}", made.error()));
  std::unique_ptr<window_loop::EventLoop> loop = std::move(*made);
  loop->set_control_flow(std::nullopt);
  window_loop::EventProxy proxy = loop->proxy();
  // The proxy is captured by value, so the pools can hold copies of the waker. A wake reaches the
  // main thread as a `kData` event, which becomes one wake per root.
  auto waker = [proxy] { proxy.send_event(user_event::kData, 0); };

  // 4, 5. The "dataview-pipeline" pool, below normal priority.
  unsigned threads = build_threads(env("DASH_BUILD_THREADS"), worker::default_build_threads());
  line(fmt::format("[pipeline] {} build thread(s)\n", threads));
  WorkerPool pipeline = WorkerPool::create(threads, "dataview-pipeline", waker, [] {
    os::set_thread_priority_below_normal();
    perf::mark_worker_thread();
  });

  // 6. The font warm-up, so the first column fit finds the fonts built.
  pipeline.submit_free("", [](const Waker&) { ensure_font_system(); });

  // 7. The "ctl" pool.
  TAVRIN_ASSERT(static_cast<bool>(args.ctl_pool), "the shell is handed the ctl pool's builder");
  WorkerPool ctl = args.ctl_pool(waker);

  // 8. The application state.
  auto app = std::make_unique<App>();
  app->pipeline_pool = pipeline;
  app->ctl_pool = ctl;
  app->proxy = proxy;

  // 9. Run the pump.
  NoticeSink sink = app_notice_sink(*app, args.perf_record, args.tool_anim_windows);
  int code = 0;
  {
    // The inner scope ends the state while the loop is still there: `ShellState` holds a reference
    // to the loop and owns the window table.
    ShellState state(*loop, std::move(args.root_attributes), std::move(sink), std::move(app), std::move(args.boot));
    code = loop->run(state);
    if (code != 0) fatal("run app");
  }  // the state and the App are dropped here, on the main thread

  // 10. The worker threads are left to the process's end; the period goes back.
  loop.reset();
  // The 1 is the period `raise_timer_period` asked for; the two must change together.
  if (raised) os::restore_timer_period(1);
}

NoticeSink app_notice_sink(App& app, std::shared_ptr<PerfRecord> perf_record,
                           std::shared_ptr<std::set<WindowId>> tool_anim_windows) {
  if (!tool_anim_windows) tool_anim_windows = std::make_shared<std::set<WindowId>>();
  // The ids the App already holds are merged in before its pointer is replaced, or they would be
  // lost. With {3} in the App and {5} handed in, both sides then share {3, 5}, and a later change
  // by either is seen by the other.
  tool_anim_windows->insert(app.secondary_window_ids->begin(), app.secondary_window_ids->end());
  app.secondary_window_ids = tool_anim_windows;
  return NoticeSink{std::move(perf_record), std::move(tool_anim_windows)};
}

}  // namespace ui_shell::shell
