/*
 * Lets window input tests drive an App without real windows: a test feeds in an event and then
 * reads back, as text, what the app asked of its surroundings. World wires an App with fixed
 * window ids to Hooks, which hands out the fakes by root index or window kind. Fakes and Hooks
 * each append to their own Log and answer from plain fields, so a test sets the fields first,
 * sends the event, then checks the logs. World::clear between steps keeps an earlier event's texts
 * out of a later check. The inline builders at the end make the events.
 */
#pragma once
// Fakes of the viewer, deck, prompt and modal of a root window and of the
// secondary window bodies, for the window input tests: each records the
// calls it gets as short texts and answers what the test sets.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fmt/format.h"
#include "ui-shell/app.hpp"
#include "ui-shell/input_ports.hpp"

namespace input_fakes {

using namespace ui_shell;

// Calls stay in order with repeats kept, so a test can compare the whole list as well as look for
// one text.
struct Log {
  std::vector<std::string> calls;
  void add(std::string s) { calls.push_back(std::move(s)); }
  // Matches a whole text, not a part: "cards 1" is not found when only "cards 10" was logged.
  bool has(std::string_view s) const {
    for (const auto& c : calls)
      if (c == s) return true;
    return false;
  }
};

// The const queries cannot log, since log is not mutable, so a test sees their effect only through
// what the app does next. Commands mostly just log and leave the answer fields alone; the few that
// change a field say so below.
struct FakeRoot : RootInput {
  Log log;
  // Answers.
  bool held = false, hover = false, deck = false, deck_hover_changed = false, covers = false, context = false;
  // deck_takes answers the deck's context click, press, release and wheel alike. To have a press
  // taken and its release refused, change it between the two events.
  bool chrome = false, title_strip = false, title_pressed = false, modal = false, deck_in = false, deck_takes = false;
  bool deck_claim = false, pages = false, paste_taken = false, edit_taken = false, prompt = false;
  bool prompt_answer = false;  // an answer waits for the prompt's owner
  // captures starts true, unlike the other flags, so a test of a config that lets keys through
  // must turn it off.
  bool dataview = false, rows = false, frame = false, access = false, share = false, captures = true, drawer = false;
  bool browser_closes = false, labels = false, zoom = false, ids = false, fade = false, focused = false, flat = false;
  // Returned as it is by focus_state; the fake does not tie it to focused, flat or fronted, so a
  // test keeps them consistent itself.
  int focus = 0;
  bool card_hovered = false;  // a card under the pointer
  // release_pane_keys only logs, so keys_held stays as set until the test changes it.
  bool keys_held = false, to_selected = false;
  CursorHit hit;
  // Empty means nothing is hit. The coordinates are ignored, so a value set here answers for every
  // point.
  std::optional<std::uint32_t> zone, divider, pane_divider, deck_divider;
  std::optional<std::size_t> title_button, fronted;
  std::optional<SelectedDashboard> selection;

  bool press_held() const override { return held; }
  bool pointer_move(float x, float y) override { log.add(fmt::format("move {} {}", x, y)); return hover; }
  CursorHit cursor_hit(float, float) const override { return hit; }
  std::optional<std::uint32_t> resize_zone(float, float) const override { return zone; }
  std::optional<std::uint32_t> divider_at(float, float) const override { return divider; }
  std::optional<std::uint32_t> pane_divider_at(float, float) const override { return pane_divider; }
  void pointer_leave() override { log.add("leave"); }
  void focus_lost() override { log.add("focus lost"); }
  void dismiss_popups() override { log.add("dismiss"); }
  bool overlay_covers(float, float) const override { return covers; }
  bool context_click(float x, float y, float s) override { log.add(fmt::format("context {} {} {}", x, y, s)); return context; }
  // Neither the call nor its point is logged; a test sees only what follows from the answer.
  bool chrome_press(float, float) override { return chrome; }
  bool on_title_strip(float, float) const override { return title_strip; }
  // The last value is written in hex with its prefix: m = 16 ends the text with 0x10.
  void pointer_down(float x, float y, float s, std::uint32_t m) override { log.add(fmt::format("down {} {} {} {:#x}", x, y, s, m)); }
  bool title_button_pressed() const override { return title_pressed; }
  std::optional<std::size_t> title_button_at(float, float) const override { return title_button; }
  void pointer_up(float s) override { log.add(fmt::format("up {}", s)); }
  bool modal_active() const override { return modal; }
  // fmt writes a bool as a word, so wheel(1.5, true) logs "wheel 1.5 true".
  void wheel(float lines, bool flag) override { log.add(fmt::format("wheel {} {}", lines, flag)); }

  void focus_pane(int step) override { log.add(fmt::format("focus pane {}", step)); }
  void toggle_auto_rotate() override { log.add("auto rotate"); }
  void sync_view_toggles(bool grid) override { log.add(fmt::format("sync {}", grid)); }
  void vertical_step(int step) override { log.add(fmt::format("vertical {}", step)); }
  int focus_state() const override { return focus; }
  void cycle_selection(int step) override { log.add(fmt::format("cycle {}", step)); }
  bool pane_holds_keys() const override { return keys_held; }
  void release_pane_keys() override { log.add("release pane"); }
  void step_cards(int step) override { log.add(fmt::format("cards {}", step)); }
  bool reorder_hovered(int step) override {
    // Refuses before logging, so with no card under the pointer the log shows no trace of the
    // call.
    if (!card_hovered) return false;
    log.add(fmt::format("reorder {}", step));
    return true;
  }
  void show_notice(std::string_view text) override { log.add(fmt::format("notice {}", text)); }
  void fit() override { log.add("fit"); }
  bool focused_dashboard() const override { return focused; }
  void clear_focus() override { log.add("clear focus"); }
  // Logs even when the answer is false: the text proves that the key was offered, not that it was
  // taken.
  bool send_key_to_selected() override { log.add("to selected"); return to_selected; }
  bool flat_open() const override { return flat; }
  void back_out() override { log.add("back out"); }
  std::optional<std::size_t> last_fronted() const override { return fronted; }
  void select(std::size_t d) override { log.add(fmt::format("select {}", d)); }
  std::optional<SelectedDashboard> settled_selection() const override { return selection; }
  void toggle_curve() override { log.add("curve"); }
  void set_arrangement(bool grid) override { log.add(fmt::format("arrangement {}", grid)); }
  bool ids_overlay() const override { return ids; }
  // Keeps the new state as well as logging it, so a later ids_overlay sees it and two toggles in a
  // row can be tested.
  void set_ids_overlay(bool on) override { ids = on; log.add(fmt::format("ids {}", on)); }
  // Flips the field and returns the new state, without a log text: from the default, the first
  // call returns true and the second false.
  bool toggle_labels() override { labels = !labels; return labels; }
  bool deep_zoom() const override { return zoom; }
  // Not logged; check zoom itself.
  void set_deep_zoom(bool on) override { zoom = on; }

  bool has_deck() const override { return deck; }
  bool deck_shows_pages() const override { return pages; }
  bool deck_hover(float, float) override { return deck_hover_changed; }
  void deck_pointer_left() override { log.add("deck left"); }
  void deck_focus_lost() override { log.add("deck focus lost"); }
  bool deck_contains(float, float) const override { return deck_in; }
  // This and the deck press, release and wheel log before they answer, so a refused call is in the
  // log too.
  bool deck_context_click(float, float) override { log.add("deck context"); return deck_takes; }
  bool deck_claims(float, float) const override { return deck_claim; }
  bool deck_press(float, float) override { log.add("deck press"); return deck_takes; }
  bool deck_release() override { log.add("deck release"); return deck_takes; }
  bool deck_wheel(float, float, float lines, bool flag) override { log.add(fmt::format("deck wheel {} {}", lines, flag)); return deck_takes; }
  std::optional<std::uint32_t> deck_divider_at(float, float) const override { return deck_divider; }
  // The text follows unchanged, so an empty paste logs "paste " with its trailing space.
  bool deck_paste(const std::string& text) override { log.add("paste " + text); return paste_taken; }
  // The text does not say which key came; a test that cares must send one key at a time.
  bool deck_edit_key(const window_loop::KeyEvent&, bool, bool) override { log.add("deck key"); return edit_taken; }
  bool toggle_slide_fade() override { fade = !fade; return fade; }
  void toggle_help() override { log.add("help"); }

  bool prompt_open() const override { return prompt; }
  bool prompt_answered() const override { return prompt_answer; }
  void prompt_enter() override { log.add("prompt enter"); }
  void prompt_escape() override { log.add("prompt escape"); }
  void prompt_edit_key(const window_loop::KeyEvent& k, bool shift, bool ctrl) override {
    // A nonzero named code wins over the character. named 0 with character "a" and ctrl gives
    // "prompt edit a ctrl"; named 5 with shift gives "prompt edit 5 shift".
    log.add(fmt::format("prompt edit {}{}{}", k.named != 0 ? std::to_string(k.named) : k.character,
                        shift ? " shift" : "", ctrl ? " ctrl" : ""));
  }

  bool modal_is_dataview() const override { return dataview; }
  bool modal_rows_shown() const override { return rows; }
  // Only logs: rows stays set, as frame and access do after their own close calls, so
  // modal_rows_shown answers the same until the test changes it.
  void modal_clear_rows() override { log.add("clear rows"); }
  bool modal_frame_open() const override { return frame; }
  void modal_close_frame() override { log.add("close frame"); }
  bool modal_access_prompt_open() const override { return access; }
  void modal_close_prompt() override { log.add("close prompt"); }
  bool modal_share_focused() const override { return share; }
  void modal_share_key(const window_loop::KeyEvent&, bool, bool) override { log.add("share key"); }
  void config_enter() override { log.add("config enter"); }
  bool config_captures_keys() const override { return captures; }
  void config_insert(const std::string& t) override { log.add("config insert " + t); }
  void config_move_caret(std::uint32_t m, bool shift) override { log.add(fmt::format("config caret {} {}", m, shift)); }
  void config_backspace() override { log.add("config backspace"); }
  void config_delete_selected() override { log.add("config delete"); }
  void config_dismiss_popups() override { log.add("config dismiss"); }
  void config_select_all() override { log.add("config select all"); }
  void modal_apply_outcome() override { log.add("apply outcome"); }

  bool browser_drawer_open() const override { return drawer; }
  bool browser_key(const window_loop::KeyEvent&, bool, bool) override { log.add("browser key"); return browser_closes; }
  // Does not touch drawer, so browser_drawer_open keeps the test's answer even after a close.
  void browser_set_open(bool open) override { log.add(fmt::format("browser open {}", open)); }
};

// Stands in for the content of one secondary window. Some answers last until changed, while
// gesture, close and copy are handed over once by their take calls.
struct FakeBody : SecondaryBody {
  Log log;
  // wheel_taken and open start true, so an untouched fake is an open window that takes the wheel.
  bool changed = false, wheel_taken = true, open = true, release_asks = false, close = false;
  std::optional<std::uint32_t> zone;
  WindowGesture gesture;
  std::optional<std::string> copy;

  bool pointer_move(float x, float y) override { log.add(fmt::format("move {} {}", x, y)); return changed; }
  std::optional<std::uint32_t> cursor_zone(float, float) const override { return zone; }
  void pointer_leave() override { log.add("leave"); }
  void focus_lost() override { log.add("focus lost"); }
  void press(float x, float y, bool shift) override { log.add(fmt::format("press {} {} {}", x, y, shift)); }
  // The third argument is left out of the text, so tests need not know its value.
  bool release(float x, float y, std::uint64_t) override { log.add(fmt::format("release {} {}", x, y)); return release_asks; }
  bool wheel(float x, float y, float lines, bool ctrl, bool shift) override {
    // ctrl and shift are not logged; a wheel with or without them gives the same text.
    log.add(fmt::format("wheel {} {} {}", x, y, lines));
    return wheel_taken;
  }
  // Returns close without clearing it, so a take_close after the key still gets true once.
  bool key(const window_loop::KeyEvent& k, bool, bool) override { log.add("key " + k.character); return close; }
  void paste(const std::string& t) override { log.add("paste " + t); }
  // Leaves a default gesture behind, so a second take without a new one set gets nothing to act
  // on.
  WindowGesture take_gesture() override { return std::exchange(gesture, {}); }
  bool take_close() override { return std::exchange(close, false); }
  std::optional<std::string> take_copy_text() override { return std::exchange(copy, std::nullopt); }
  bool is_open() const override { return open; }
};

// Replaces the parts of AppHooks that would reach real windows, the clipboard or other shell
// parts; a hook not overridden here keeps its AppHooks behaviour.
struct Hooks : AppHooks {
  Log log;
  // The pointers are not owned; the fakes they point to belong to World.
  std::map<std::size_t, FakeRoot*> roots;
  std::map<std::int64_t, FakeBody*> bodies;  // by kind (assistants share one)
  std::map<WindowId, bool> maximized;
  // One scale and one size serve every window, whatever id is asked for.
  double scale = 1.0;
  window_loop::LogicalSize size{800, 600};
  // Holds the last icon set for each window; no entry means that no cursor was set.
  std::map<WindowId, std::uint32_t> cursors;
  bool host = false;
  // What a paste reads. set_clipboard_text only logs, so copied text does not come back here.
  std::optional<std::string> clipboard;
  std::uint32_t theme = 0;
  std::uint64_t hub = 0;

  RootInput* root_input(App&, std::size_t i) override {
    // find, unlike the subscript, adds no entry for an unknown index; such a root gets null.
    auto it = roots.find(i);
    return it == roots.end() ? nullptr : it->second;
  }
  SecondaryBody* secondary_body(App&, std::int64_t kind, std::uint64_t) override {
    auto it = bodies.find(kind);
    return it == bodies.end() ? nullptr : it->second;
  }
  double window_scale(App&, WindowId) override { return scale; }
  std::optional<window_loop::LogicalSize> window_logical_size(App&, WindowId) override { return size; }
  // The subscript adds false for a window not seen before, so windows start unmaximised.
  bool window_maximized(App&, WindowId w) override { return maximized[w]; }
  void set_window_maximized(App&, WindowId w, bool m) override {
    // Stored as well as logged, so the next window_maximized answers with the new state.
    maximized[w] = m;
    log.add(fmt::format("maximise {} {}", w, m));
  }
  void set_window_cursor(App&, WindowId w, std::uint32_t icon) override { cursors[w] = icon; }
  void begin_window_move(App&, WindowId w) override { log.add(fmt::format("os move {}", w)); }
  void begin_window_resize(App&, WindowId w, window_loop::ResizeDirection d) override {
    // The direction is logged as its enumerator's integer value, so reordering ResizeDirection
    // changes the expected texts.
    log.add(fmt::format("os resize {} {}", w, static_cast<int>(d)));
  }
  // A list and not a map, so that the order of captures and releases, and any repeat, can be
  // checked.
  std::vector<std::pair<WindowId, bool>> captures;
  void set_pointer_capture(App&, WindowId w, bool on) override { captures.emplace_back(w, on); }
  void after_input(App&, std::size_t i) override { log.add(fmt::format("after input {}", i)); }
  void on_drag(App&, std::size_t i) override { log.add(fmt::format("on drag {}", i)); }
  void end_drag(App& app) override {
    // Logged first, then the real AppHooks step runs, because the tests need its effect on the
    // app's drag state and not just the text. Any hook it calls logs after this entry.
    log.add("end drag");
    AppHooks::end_drag(app);
  }
  void drag_over(App& app) override {
    log.add("drag over");
    AppHooks::drag_over(app);
  }
  void run_titlebar_button(App&, std::size_t i, std::size_t b) override { log.add(fmt::format("title button {} {}", i, b)); }
  bool has_document_host(const App&) const override { return host; }
  void host_set_browser_open(App&, bool open) override { log.add(fmt::format("host browser {}", open)); }
  std::uint32_t main_theme_index(const App&) const override { return theme; }
  // Leaves theme as it was; a test that needs the new index afterwards sets it.
  void toggle_theme(App&, std::uint32_t t, Reason r) override { log.add(fmt::format("theme {} {}", t, r)); }
  void seed_mock_dashboards(App&, std::size_t i) override { log.add(fmt::format("seed {}", i)); }
  void toggle_browser(App&, std::size_t i) override { log.add(fmt::format("toggle browser {}", i)); }
  void start_tour(App&) override { log.add("tour"); }
  void build_docked_browser(App&) override { log.add("docked browser"); }
  std::optional<std::string> clipboard_text(App&) override { return clipboard; }
  void set_clipboard_text(App&, std::string t) override { log.add("copy " + t); }
  // Never empty: a hub of 0 is returned as revision 0, not as a missing one.
  std::optional<std::uint64_t> hub_revision(const App&) const override { return hub; }
  void sync_browser_window(App&) override { log.add("sync browser"); }
  void sync_assistant_window(App&, std::size_t i) override { log.add(fmt::format("sync assistant {}", i)); }
  void sync_inspector_window(App&, bool) override { log.add("sync inspector"); }
  void sync_editor_window(App&) override { log.add("sync editor"); }
  void sync_teams_window(App&) override { log.add("sync teams"); }
};

// An executor that does nothing but note vsync changes: it never has a deadline, is never due,
// gives no notices and drops published packets, so no frame work mixes into an input test.
struct VsyncExecutor : ExecutorHandle {
  // Every call is kept in order, so setting the same value twice shows as two entries.
  std::vector<bool> vsync;
  void remove_window(WindowId) override {}
  void resize(WindowId, std::uint32_t, std::uint32_t) override {}
  void set_occluded(WindowId, bool) override {}
  bool has_deadline(WindowId) override { return false; }
  bool is_due(WindowId, bool) override { return false; }
  std::optional<Instant> next_deadline(WindowId) override { return std::nullopt; }
  void publish(WindowId, PacketBox) override {}
  std::vector<std::pair<WindowId, NoticeBox>> take_notices() override { return {}; }
  bool is_threaded() override { return false; }
  void set_vsync(bool on) override { vsync.push_back(on); }
};

// An initialised App with two root windows (ids 100 and 200) and every
// secondary window (browser 300, assistants 310 and 311, inspector 320,
// editor 330, Teams 340), all visible.
struct World {
  App app;
  // A view into app.hooks, which owns the object; replacing app.hooks leaves this pointer
  // dangling.
  Hooks* hooks = nullptr;
  FakeRoot main, extra;
  FakeBody browser, assistant, inspector, editor, teams;
  std::shared_ptr<VsyncExecutor> executor = std::make_shared<VsyncExecutor>();
  std::string printed;
  // Starts an hour after a default Instant, so a time that was never set lies well in the past. It
  // moves only when the test changes it.
  Instant now = Instant{} + std::chrono::hours(1);

  World() {
    auto h = std::make_unique<Hooks>();
    // Taken before the move below, which leaves h empty.
    hooks = h.get();
    app.hooks = std::move(h);
    // This callback and the clock capture this, and the hooks hold the addresses of members, so a
    // World must stay where it was built.
    app.print = [this](std::string_view t) { printed += t; };
    app.clocks.now = [this] { return now; };
    app.init = std::make_unique<AppInit>();
    app.init->executor = executor;
    // Position matters: 100 becomes root 0 and 200 root 1, matching the keys of hooks->roots
    // below.
    for (WindowId id : {100u, 200u}) {
      RootWindow r;
      r.window_id = id;
      app.roots.push_back(std::move(r));
    }
    auto sec = [](WindowId id) {
      SecondaryWindow w;
      w.window_id = id;
      w.visible = true;
      return w;
    };
    app.browser = sec(300);
    app.assistants[0] = sec(310);
    app.assistants[1] = sec(311);
    app.inspector = sec(320);
    app.editor = sec(330);
    app.teams = sec(340);
    hooks->roots = {{0, &main}, {1, &extra}};
    // Five bodies serve six windows, as the lookup goes by kind alone; texts from 310 and 311 land
    // in the same log.
    hooks->bodies = {{window_kinds::kBrowser, &browser}, {window_kinds::kAssistant, &assistant},
                     {window_kinds::kInspector, &inspector}, {window_kinds::kEditor, &editor},
                     {window_kinds::kTeams, &teams}};
  }
  // Searches the roots first and otherwise resolves the id to a kind and index. Pass only ids of
  // windows that exist, since the secondary lookup is dereferenced directly. A reference to a
  // root's reasons ends when app.roots grows.
  std::vector<Reason>& reasons(WindowId id) {
    for (auto& r : app.roots)
      if (r.window_id == id) return r.redraw_reasons;
    const WindowKind k = window_kind(app, id);
    return secondary(app, k.kind, k.index)->redraw_reasons;
  }
  // Empties what was recorded and leaves the answers alone. The cursors, captures, maximized
  // states and vsync list also stay, so a test that checks those across steps must allow for
  // earlier entries.
  void clear() {
    for (auto& r : app.roots) r.redraw_reasons.clear();
    // A secondary window may have been closed by the test, so empty ones are skipped.
    for (auto* w : {&app.browser, &app.assistants[0], &app.assistants[1], &app.inspector, &app.editor, &app.teams})
      if (*w) (*w)->redraw_reasons.clear();
    hooks->log.calls.clear();
    main.log.calls.clear();
    extra.log.calls.clear();
    for (FakeBody* b : {&browser, &assistant, &inspector, &editor, &teams}) b->log.calls.clear();
    printed.clear();
  }
};

inline ShellInputEvent moved(float x, float y) {
  ShellInputEvent e;
  e.kind = ShellInputEvent::Kind::PointerMoved;
  e.x = x;
  e.y = y;
  return e;
}
inline ShellInputEvent button(ShellInputEvent::Kind kind, std::uint32_t b = 0) {
  ShellInputEvent e;
  e.kind = kind;
  e.button = b;
  return e;
}
inline ShellInputEvent simple(ShellInputEvent::Kind kind) {
  ShellInputEvent e;
  e.kind = kind;
  return e;
}
inline ShellInputEvent wheel_lines_event(float lines) {
  ShellInputEvent e;
  e.kind = ShellInputEvent::Kind::Wheel;
  e.lines = 1;
  e.dy = lines;
  return e;
}
// A pixel wheel as the shell hands it: py = -physical pixels / scale.
inline ShellInputEvent wheel_pixels_event(float physical, float scale) {
  ShellInputEvent e;
  e.kind = ShellInputEvent::Kind::Wheel;
  e.lines = 0;
  // 30 physical pixels at scale 2 give -15 in both fields. The scale must not be zero.
  e.py = e.dy = -physical / scale;
  return e;
}
// Leaves character and text at their defaults, so the key is known by its code alone.
inline window_loop::KeyEvent named_key(std::uint32_t code, bool pressed = true, bool repeat = false) {
  window_loop::KeyEvent k;
  k.named = code;
  k.pressed = pressed;
  k.repeat = repeat;
  return k;
}
// The reverse of named_key: named keeps its default, and the string serves as both the key's
// character and the text it types.
inline window_loop::KeyEvent char_key(std::string c, bool pressed = true, bool repeat = false) {
  window_loop::KeyEvent k;
  k.character = c;
  k.text = c;
  k.pressed = pressed;
  k.repeat = repeat;
  return k;
}
inline ShellInputEvent key_event(window_loop::KeyEvent k) {
  ShellInputEvent e;
  e.kind = ShellInputEvent::Kind::Key;
  e.key = std::move(k);
  return e;
}

}  // namespace input_fakes
