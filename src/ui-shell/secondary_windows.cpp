/*
 * Carries a window request from queueing to an installed or refused window. Each request is stored
 * as pending and paired with a CreateWindow command through a shared id, and the shell's report
 * brings that id back to be matched. A match with a window fills a secondary slot or appends a
 * root; a match without one prints a message and degrades the feature. Once a secondary window is
 * installed, the sync step compares its visible flag with the state of its pane and queues only
 * the difference. Pending requests, slots, roots and the command queue all live in the App.
 */
#include "ui-shell/secondary_windows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/panic.hpp"
#include "fmt/format.h"
#include "ui-shell/input_ports.hpp"
#include "window-loop/window_helpers.hpp"

namespace ui_shell {

namespace {

// Converting a double outside the target range to an integer is undefined in C++, so both ends are
// settled before the cast. What remains is truncated: 499.5 gives 499, and 5e9 gives 4294967295.
std::uint32_t clamp_u32(double v) {
  if (!(v > 0)) return 0;  // NaN and negatives
  if (v >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

// The main window's scale and refresh period, used to size and pace a window that does not exist
// yet. The defaults stand when there is no root.
struct MainMetrics {
  double scale = 1.0;
  float period = 1.0f / 60.0f;
};

// The two values fall back separately: a root without a window still supplies its scale through
// the hook, while the period stays at 1/60 s.
MainMetrics main_metrics(App& app) {
  MainMetrics m;
  if (app.roots.empty()) return m;
  m.scale = app.hook().window_scale(app, app.roots[0].window_id);
  if (app.roots[0].window) m.period = window_loop::refresh_period(*app.roots[0].window);
  return m;
}

// Points at the App's own optional, so the caller can test, reset or fill it in place. The
// assertion guards the two-element assistant array; a kind without a slot gives null.
std::optional<SecondaryWindow>* slot_for(App& app, const WindowRequest& r) {
  switch (r.kind) {
    case request_kinds::kBrowser: return &app.browser;
    case request_kinds::kAssistant:
      TAVRIN_ASSERT(r.index < 2, "an assistant index is 0 or 1, not {}", r.index);
      return &app.assistants[r.index];
    case request_kinds::kInspector: return &app.inspector;
    case request_kinds::kEditor: return &app.editor;
    case request_kinds::kTeams: return &app.teams;
    default: return nullptr;
  }
}

std::string_view assistant_name(std::uint64_t index) { return index == 0 ? "assistant" : "agent creator"; }

// Registers the window with the executor, releases an earlier occupant of the slot, then stores
// the new record and announces it. The window stays hidden here; showing it is left to the sync
// step.
void install_secondary(App& app, const WindowRequest& r, std::shared_ptr<window_loop::Window> window) {
  TAVRIN_ASSERT(app.init != nullptr, "a secondary window is installed after init");
  std::optional<SecondaryWindow>* slot = slot_for(app, r);
  if (app.init->executor) app.init->executor->add_window(window);
  if (*slot) {  // a second installation of one kind releases the earlier window first
    // The id is copied out because the steps below still need it and the reset destroys the record
    // that holds it.
    const WindowId old = (*slot)->window_id;
    app.secondary_window_ids->erase(old);
    if (app.init->executor) app.init->executor->remove_window(old);
    app.hook().forget_window(app, old);
    app.queue_command(ShellCommand::simple(ShellCommand::Kind::Close, old));
    slot->reset();
  }
  SecondaryWindow w;
  // The id has to be read before the move on the next line, which leaves the pointer null.
  w.window_id = window->id();
  w.window = std::move(window);
  *slot = std::move(w);
  app.secondary_window_ids->insert((*slot)->window_id);
  switch (r.kind) {
    case request_kinds::kBrowser:
      // Tells the main window's content that the browser now has its own window, if a main root
      // with content exists.
      if (!app.roots.empty() && app.roots[0].content) app.roots[0].content->set_browser_popped_out(true);
      app.print("[app] browser window ready (hidden until [B])\n");
      break;
    case request_kinds::kAssistant:
      app.print(fmt::format("[app] {} window ready (hidden until its verb)\n", assistant_name(r.index)));
      break;
    case request_kinds::kInspector:
      app.print("[app] inspector window ready (hidden until a Hub channel's \"Show changes\" opens it)\n");
      break;
    case request_kinds::kEditor:
      app.print("[app] editor window ready (hidden until an asset's Edit or View)\n");
      break;
    case request_kinds::kTeams:
      app.print("[app] teams window ready (hidden until Settings -> Teams & people…)\n");
      break;
    default: break;
  }
}

// The browser returns early, so its refusal prints nothing and never reaches the hook. Every other
// kind falls out of the switch to the hook call at the end.
void refuse_secondary(App& app, const WindowRequest& r) {
  switch (r.kind) {
    case request_kinds::kBrowser: return;  // the browser stays a drawer of the main window
    case request_kinds::kAssistant: {
      const std::string_view name = assistant_name(r.index);
      app.print(fmt::format("[app] {} window refused — this session has no {} (the layer arm is owed)\n", name, name));
      break;
    }
    case request_kinds::kInspector:
      app.print("[app] inspector window refused — event inspection is off this session (the layer arm is owed)\n");
      break;
    case request_kinds::kEditor:
      app.print(
          "[app] editor window refused — asset editing is off this session (the honest degrade: the pencil derives "
          "away)\n");
      break;
    case request_kinds::kTeams:
      app.print("[app] teams window refused — Teams & people is off this session (the layer arm is owed)\n");
      break;
    default: break;
  }
  app.hook().secondary_refused(app, r);
}

// Unlike a secondary window, a satellite becomes a root with its own content. The pointer is
// copied rather than moved into the root, since the period lookup and the content hook still use
// it.
void install_satellite(App& app, const WindowRequest& r, std::shared_ptr<window_loop::Window> window) {
  TAVRIN_ASSERT(app.init != nullptr, "spawn after init");
  if (app.init->executor) app.init->executor->add_window(window);
  RootWindow root;
  root.window_id = window->id();
  root.window = window;
  root.maximized = window->is_maximized();
  // Paced by its own monitor, which need not be the main window's.
  root.period = window_loop::refresh_period(*window);
  root.created = app.clocks.now();
  // Built before the root is appended, so during this call the hook sees the list of roots without
  // the new window.
  root.content = app.hook().build_satellite(app, r, window);
  app.roots.push_back(std::move(root));
}

void refuse_satellite(App& app, const WindowRequest& r) {
  if (r.kind == request_kinds::kRestoredSatellite) {
    app.print("[app] restored satellite window refused; the dashboard joins the cylinder\n");
  } else {
    app.print("[app] satellite window refused; sending the panel home instead\n");
  }
  app.hook().satellite_refused(app, r);
}

}  // namespace

// Fractions are dropped, not rounded: a width of 333 at scale 1.5 is 499.5 and becomes 499.
window_loop::PhysicalSize physical_size_for(double width, double height, double scale) {
  return {clamp_u32(width * scale), clamp_u32(height * scale)};
}

// The environment pointer is tested for null before a view is made from it, because a view of a
// null pointer is undefined. The answers are views of string literals and stay valid after the
// call.
std::optional<std::string_view> browser_stays_layer(const char* layer_env, std::optional<std::string_view> golden_scene) {
  if (golden_scene && *golden_scene == "browser-row") return "DASH_GOLDEN=browser-row";
  if (layer_env != nullptr && std::string_view(layer_env) == "1") return "DASH_BROWSER_LAYER=1";
  return std::nullopt;
}

std::uint64_t request_window(App& app, std::uint64_t kind, std::uint64_t index, std::shared_ptr<void> payload,
                             const WindowSpec& spec, std::optional<std::pair<int, int>> parent_position) {
  // The same id goes into the pending request and into the command's link; that equality is how
  // adopt_requested_window later finds the request.
  const std::uint64_t id = ++app.window_request_counter;
  app.pending_window_requests.push_back(WindowRequest{id, index, kind, std::move(payload)});
  const MainMetrics m = main_metrics(app);
  ShellCommand c;
  c.kind = ShellCommand::Kind::CreateWindow;
  c.link = id;
  c.attributes.title = std::string(spec.title);
  c.attributes.inner_size = window_loop::LogicalSize{spec.width, spec.height};
  c.attributes.min_inner_size = window_loop::LogicalSize{spec.min_width, spec.min_height};
  if (parent_position) {
    // Widening to 64 bits keeps the sum signed when the main window lies left of or above the
    // origin: a parent x of -1920 with an offset of 120 gives -1800.
    c.attributes.position = std::pair<int, int>{
        static_cast<int>(static_cast<std::int64_t>(parent_position->first) + spec.dx),
        static_cast<int>(static_cast<std::int64_t>(parent_position->second) + spec.dy)};
  }
  c.attributes.visible = false;
  c.attributes.decorations = false;
  c.options.pacing = 0;
  c.options.fixed_step = 1.0f / 60.0f;
  // The new window has no scale of its own yet, so the main window's is used: 1000 x 800 at 1.5
  // starts as 1500 x 1200.
  c.options.size = physical_size_for(spec.width, spec.height, m.scale);
  c.options.scale = static_cast<float>(m.scale);
  c.options.period = m.period;
  c.options.show_after_first_present = true;
  c.options.stay_hidden = true;
  c.focus_on_show = true;
  app.queue_command(std::move(c));
  return id;
}

// Visibility comes from the caller's attributes here, and focus_on_show and stay_hidden keep their
// false defaults, unlike in request_window.
std::uint64_t request_window_with_attrs(App& app, std::uint64_t kind, std::uint64_t index,
                                        std::shared_ptr<void> payload, window_loop::WindowAttributes attributes,
                                        bool scripted) {
  const std::uint64_t id = ++app.window_request_counter;
  app.pending_window_requests.push_back(WindowRequest{id, index, kind, std::move(payload)});
  const MainMetrics m = main_metrics(app);
  ShellCommand c;
  c.kind = ShellCommand::Kind::CreateWindow;
  c.link = id;
  // The size must be taken before the attributes are moved into the command below. Rounding makes
  // 333 at scale 1.5 come out as 500, where physical_size_for would give 499.
  if (attributes.inner_size) {
    c.options.size = {clamp_u32(std::round(attributes.inner_size->width * m.scale)),
                      clamp_u32(std::round(attributes.inner_size->height * m.scale))};
  } else {
    // Already physical pixels, so the scale is not applied.
    c.options.size = {1100, 700};
  }
  c.attributes = std::move(attributes);
  c.options.pacing = scripted ? 2 : 0;
  c.options.fixed_step = 1.0f / 60.0f;
  c.options.scale = static_cast<float>(m.scale);
  c.options.period = m.period;
  // Only the command is held back; the request is already pending, so the link can be matched
  // whenever the report arrives.
  if (kind <= 2) {
    app.deferred_commands.push_back(std::move(c));
  } else {
    app.queue_command(std::move(c));
  }
  return id;
}

void request_secondary_windows(App& app, const BootWindows& which) {
  std::optional<std::pair<int, int>> parent;
  // Without a main window the parent stays empty and the requests carry no position.
  if (!app.roots.empty() && app.roots[0].window) parent = app.roots[0].window->outer_position();
  for (const SecondarySpec& s : kSecondarySpecs) {
    bool built = false;
    switch (s.kind) {
      case request_kinds::kBrowser: built = which.browser; break;
      case request_kinds::kAssistant: built = which.assistants[s.index]; break;
      case request_kinds::kInspector: built = which.inspector; break;
      case request_kinds::kEditor: built = which.editor; break;
      case request_kinds::kTeams: built = which.teams; break;
      default: break;
    }
    if (!built) continue;
    if (s.kind == request_kinds::kBrowser) {
      // Skipping here leaves no pending request, so neither installation nor refusal follows for
      // the browser.
      if (const auto why = browser_stays_layer(which.browser_layer_env, which.golden_scene)) {
        app.print(fmt::format("[app] {} — the browser stays the in-scene layer\n", *why));
        continue;
      }
    }
    request_window(app, s.kind, s.index, nullptr, s.spec, parent);
    if (s.kind == request_kinds::kTeams) {
      app.print(fmt::format("[access] the team feed is the {} arm (Settings -> Teams & people… opens the window)\n",
                            which.teams_live ? "live" : "mock"));
    }
  }
}

void adopt_requested_window(App& app, std::uint64_t link, std::shared_ptr<window_loop::Window> window) {
  auto it = std::find_if(app.pending_window_requests.begin(), app.pending_window_requests.end(),
                         [&](const WindowRequest& r) { return r.id == link; });
  if (it == app.pending_window_requests.end()) {
    // A window nobody is waiting for is closed; a failed creation with an unknown link needs no
    // action.
    if (window) app.queue_command(ShellCommand::simple(ShellCommand::Kind::Close, window->id()));
    return;
  }
  // Taken out of the list before any hook runs. A hook may then queue further requests without
  // disturbing this one, and a repeated report for the same link finds no match.
  WindowRequest request = std::move(*it);
  app.pending_window_requests.erase(it);
  // Relies on the numbering of kinds: satellites are those up to kRestoredSatellite, so a new
  // secondary kind needs a larger value.
  const bool satellite = request.kind <= request_kinds::kRestoredSatellite;
  if (window) {
    if (satellite) {
      install_satellite(app, request, std::move(window));
    } else {
      install_secondary(app, request, std::move(window));
    }
  } else if (satellite) {
    refuse_satellite(app, request);
  } else {
    refuse_secondary(app, request);
  }
}

void AppHooks::ensure_secondary_windows(App& app, std::uint64_t link, std::shared_ptr<window_loop::Window> window) {
  adopt_requested_window(app, link, std::move(window));
}

// ---------------------------------------------------------------------------
// Keeping a window in step with its pane

void sync_secondary_window(App& app, SecondaryWindow& w, bool own_window, bool open, bool raise) {
  // The flag drops at once although the command is only queued, so the next call finds the window
  // hidden and does not queue a second Hide.
  const auto hide = [&] {
    w.visible = false;
    w.built = false;
    app.queue_command(ShellCommand::simple(ShellCommand::Kind::Hide, w.window_id));
  };
  if (!own_window) {
    if (w.visible) hide();
    return;
  }
  // Runs before the show step and tests the visible flag as earlier calls left it. A window shown
  // by this call can therefore trigger the main window's raise only on a later call.
  raise_main_for_prompt(app, w);
  if (!w.visible && open) {
    w.visible = true;
    w.built = false;  // the first frame after showing is drawn afresh
    // The shell has no show command: the window shows itself, and its
    // redraw reason asks for its first frame.
    if (w.window) w.window->set_visible(true);
    w.push_reason("show");
    return;
  }
  if (w.visible && open) {
    // Reached only when the window was already visible; the call that first shows it returns above
    // and ignores `raise`.
    if (raise) {
      app.queue_command(ShellCommand::simple(ShellCommand::Kind::Focus, w.window_id));
      w.push_reason("show");
    }
    return;
  }
  if (w.visible) hide();
}

void raise_main_for_prompt(App& app, const SecondaryWindow& w) {
  if (!w.visible || app.main_refocused || app.roots.empty()) return;
  RootInput* main = app.hook().root_input(app, 0);
  if (main == nullptr || !main->prompt_open()) return;
  // Set only after an open prompt was found, so calls made without a prompt do not use up the
  // single raise.
  app.main_refocused = true;
  app.queue_command(ShellCommand::simple(ShellCommand::Kind::Focus, app.roots[0].window_id));
  app.roots[0].push_reason("show");
}

// The pointers refer to records inside the App's slots, which install_secondary may reset, so
// fetch them afresh rather than keep them.
std::vector<SecondaryWindow*> secondary_window_records(App& app) {
  std::vector<SecondaryWindow*> out;
  // Empty slots are skipped, which shifts the positions: without a browser, the first entry is
  // assistant 0.
  for (std::optional<SecondaryWindow>* w : {&app.browser, &app.assistants[0], &app.assistants[1], &app.inspector, &app.teams})
    if (*w) out.push_back(&**w);
  return out;
}

}  // namespace ui_shell
