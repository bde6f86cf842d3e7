#pragma once
// The tab box: what one docked panel holds.
//
// A header row of tab captions with an add button, a tab-list button and
// the panel buttons (configure, maximise, pop out, close), and below it the
// selected tab's content. Each tab owns a `TabContent`. The docking layout
// talks to a box only through `PanelContent`; hosts downcast through
// `as_any`. The box forwards input and life-cycle calls to the selected
// content, paints through the tab pane painter, and reports user requests
// (new tab, tab list, panel-button actions, renames) as pending values the
// host takes. A caption dragged out of the header band is torn off into a
// new box that the docking layer carries.
//
// Frame thread only; factories, look providers and contents are called
// synchronously on it. Widgets never read the clock: the time of a press
// comes in through `PanelCtx`.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tabpane/header.hpp"
#include "tabpane/paint.hpp"
#include "ui-core/tab_content.hpp"

namespace ui_icons {
class IconSet;
}

namespace tabpane {

using ui_core::PaintContext;
using ui_core::SharedText;
using ui_core::TabEnv;

// Which look a panel is drawn in; the look provider turns it into metrics.
struct LookContext {
  std::uint32_t size_preset = 1;  // 0 S, 1 M, 2 L
  std::uint32_t theme = 1;        // index of the look (0 Light, 1 Dark, 2 Terminal)
};

// The frame's context of a panel operation.
struct PanelCtx {
  LookContext look;
  FontSystem* fonts = nullptr;
  TabEnv* env = nullptr;
  double now = 0;  // seconds on the process clock (double presses)
};

using ComponentFactory = std::function<TabEntry(TabEnv* env, const TabMetrics& look, FontSystem& fonts)>;
using LookProvider = std::function<TabMetrics(const LookContext&)>;

struct TabBoxTemplate {
  std::shared_ptr<const ComponentFactory> factory;
  std::shared_ptr<const LookProvider> look_provider;
  std::shared_ptr<const std::vector<PanelButton>> buttons;
  std::shared_ptr<const ui_icons::IconSet> icons;
  bool always_list = false;

  // Builds the icon set once.
  static std::shared_ptr<const TabBoxTemplate> make(ComponentFactory factory, LookProvider provider,
                                                    std::vector<PanelButton> buttons, bool always_list);
};

struct TabEvent {
  std::string action;  // "tabpane:new", "tabpane:tabs" or a button's action text
  std::string instance_id;
  friend bool operator==(const TabEvent&, const TabEvent&) = default;
};

struct TabSnapshot {
  std::string title;
  std::optional<std::string> type_id;
  std::optional<std::string> instance_id;
  SharedText config;
  SharedText personal;
};

struct FadeOverlay {
  Rect rect;
  ui_paint::Linear colour{};
  float zero = 0;
  float radius_a = 0, radius_b = 0;
  float alpha = 0;
};

// Answers of `pointer_down_mods`.
enum class PanelRequest : std::uint8_t { None = 0, DragPanel = 1, Close = 3, ToggleMaximize = 4, PopOut = 5 };

class PanelContent;
struct MoveOutcome {
  // Lift: the box's only tab was dragged out of the header band; the box
  // ended its press and its host carries the whole panel, as a drag by a
  // blank point of the header does (a single tab is never torn off, and a
  // drag that took it out of the band would otherwise end in nothing).
  enum class Kind : std::uint8_t { Nothing, Repaint, TornOff, Lift };
  Kind kind = Kind::Nothing;
  std::unique_ptr<PanelContent> torn;  // TornOff only: always a new tab box
};

struct ContentRect {
  bool valid = false;
  Rect rect;
  ui_paint::Linear background{};
  float radius = 0;
};

// The 41-operation interface between a docked panel and its content.
class PanelContent {
 public:
  virtual ~PanelContent() = default;
  virtual void set_bounds(Rect rect) = 0;
  virtual PanelRequest pointer_down(float x, float y, const PanelCtx& ctx) = 0;
  virtual PanelRequest pointer_down_mods(float x, float y, std::uint32_t mods, const PanelCtx& ctx) = 0;
  virtual MoveOutcome pointer_move(float x, float y, const PanelCtx& ctx) = 0;
  virtual void pointer_up(float x, float y) = 0;
  // `zoom`: the wheel turned with the zoom modifier (passed to the content).
  virtual bool wheel(float x, float y, float delta, bool zoom) = 0;
  virtual bool key(const window_loop::KeyEvent& event) = 0;
  virtual void set_fronted(bool fronted) = 0;
  virtual bool wants_frames() = 0;
  virtual bool double_click(float x, float y, const PanelCtx& ctx) = 0;
  virtual std::uint8_t cursor_at(float x, float y) = 0;
  virtual void pointer_release(float x, float y) = 0;
  virtual void set_clip(std::optional<Rect> clip) = 0;
  virtual bool has_popup() = 0;
  virtual bool dismiss_popups() = 0;
  virtual void absorb(std::unique_ptr<PanelContent> other, const PanelCtx& ctx) = 0;
  virtual std::pair<float, float> min_size(const PanelCtx& ctx) = 0;
  virtual void set_scale(float scale) = 0;
  virtual void set_hidden(bool hidden) = 0;
  virtual void set_maximized(bool maximized) = 0;
  virtual std::optional<std::string> active_title() = 0;
  virtual void apply_look(const PanelCtx& ctx) = 0;
  virtual std::pair<std::optional<std::size_t>, std::vector<TabSnapshot>> snapshot() = 0;
  virtual std::optional<std::string> active_instance_id() = 0;
  virtual std::optional<std::uint64_t> revision() = 0;
  // (a tab was found, the content's answer)
  virtual std::pair<bool, bool> restore_personal(std::string_view instance_id, std::string_view data) = 0;
  virtual std::pair<bool, bool> import_foreign_state(std::string_view instance_id, std::string_view data) = 0;
  virtual bool select_instance(std::string_view instance_id, const PanelCtx& ctx) = 0;
  virtual std::optional<std::string> take_rename_request() = 0;
  virtual std::optional<TabEvent> take_event() = 0;
  virtual bool rename_instance(std::string_view instance_id, std::string title, const PanelCtx& ctx) = 0;
  virtual bool tick(float dt, float x, float y, std::string_view pop_out_icon) = 0;
  virtual bool needs_paint() = 0;
  virtual bool has_pending() = 0;
  // When the content wants its next frame with no input (process-clock
  // ms); none when it waits for nothing.
  virtual std::optional<double> next_frame_at() = 0;
  virtual void paint(PaintContext& paint, Rect rect, const PanelCtx& ctx) = 0;
  virtual void paint_overlay(PaintContext& paint, Rect rect, const PanelCtx& ctx) = 0;
  virtual std::optional<FadeOverlay> fade_overlay() = 0;
  // A pointer to the concrete content, for downcasting by type identity;
  // `into_any` is `downcast<T>` below, which keeps ownership.
  virtual std::any as_any() = 0;
  virtual void for_each_component(const std::function<void(std::string_view instance_id, std::any content)>& visit) = 0;
};

// The box as its concrete type, ownership moved; none (and `box` kept)
// when it is another content.
template <class T>
std::unique_ptr<T> downcast(std::unique_ptr<PanelContent>& box) {
  if (!box) return nullptr;
  auto any = box->as_any();
  if (auto** p = std::any_cast<T*>(&any)) {
    box.release();
    return std::unique_ptr<T>(*p);
  }
  return nullptr;
}

class TabBox final : public PanelContent {
 public:
  static std::unique_ptr<TabBox> make(std::size_t initial, std::shared_ptr<const TabBoxTemplate> kit,
                                      const PanelCtx& ctx);

  TabHeaderState state;  // the header part: tabs, fades, buttons, overflow, switch, bounds, dirty
  ui_core::Label empty_label;
  Rect empty_rect;
  std::optional<std::uint64_t> fronted_tab;
  PaintCache paint_cache;
  std::optional<std::string> rename_request;
  std::optional<TabEvent> event;
  ContentRect content_rect;
  std::optional<std::pair<std::uint64_t, double>> last_click;
  std::shared_ptr<const TabBoxTemplate> kit;
  std::pair<double, double> pointer;
  std::optional<Rect> clip;
  float scale = 1;
  bool pressed_header = false;
  bool content_captured = false;
  bool over_header = false;
  bool fronted = false;

  // -- operations beside the interface --
  void push_tab(TabEntry entry, const PanelCtx& ctx);
  bool select_tab(std::uint64_t tab_id, const PanelCtx& ctx);
  bool replace_component(std::string_view instance_id, std::unique_ptr<TabContent> content);
  TabEntry remove_tab(std::size_t index);  // the header's removal (selects the last tab)
  TabMetrics look(const PanelCtx& ctx) const;
  // Layout of the header and content (start of press, move, double click, paint).
  void layout(const TabMetrics& m, FontSystem& fonts);
  TabContent* selected_content();

  // -- PanelContent --
  void set_bounds(Rect rect) override { state.bounds = rect; }
  PanelRequest pointer_down(float x, float y, const PanelCtx& ctx) override { return pointer_down_mods(x, y, 0, ctx); }
  PanelRequest pointer_down_mods(float x, float y, std::uint32_t mods, const PanelCtx& ctx) override;
  MoveOutcome pointer_move(float x, float y, const PanelCtx& ctx) override;
  void pointer_up(float x, float y) override;
  bool wheel(float x, float y, float delta, bool zoom) override;
  bool key(const window_loop::KeyEvent& event) override;
  void set_fronted(bool f) override;
  bool wants_frames() override;
  bool double_click(float x, float y, const PanelCtx& ctx) override;
  std::uint8_t cursor_at(float x, float y) override;
  void pointer_release(float x, float y) override { pointer_up(x, y); }
  void set_clip(std::optional<Rect> c) override;
  bool has_popup() override;
  bool dismiss_popups() override;
  void absorb(std::unique_ptr<PanelContent> other, const PanelCtx& ctx) override;
  std::pair<float, float> min_size(const PanelCtx& ctx) override;
  void set_scale(float s) override { scale = s; }
  void set_hidden(bool hidden) override;
  void set_maximized(bool maximized) override;
  std::optional<std::string> active_title() override;
  void apply_look(const PanelCtx& ctx) override;
  std::pair<std::optional<std::size_t>, std::vector<TabSnapshot>> snapshot() override;
  std::optional<std::string> active_instance_id() override;
  std::optional<std::uint64_t> revision() override;
  std::pair<bool, bool> restore_personal(std::string_view instance_id, std::string_view data) override;
  std::pair<bool, bool> import_foreign_state(std::string_view instance_id, std::string_view data) override;
  bool select_instance(std::string_view instance_id, const PanelCtx& ctx) override;
  std::optional<std::string> take_rename_request() override { return std::exchange(rename_request, std::nullopt); }
  std::optional<TabEvent> take_event() override { return std::exchange(event, std::nullopt); }
  bool rename_instance(std::string_view instance_id, std::string title, const PanelCtx& ctx) override;
  bool tick(float dt, float x, float y, std::string_view pop_out_icon) override;
  bool needs_paint() override;
  bool has_pending() override;
  std::optional<double> next_frame_at() override;
  void paint(PaintContext& paint, Rect rect, const PanelCtx& ctx) override;
  void paint_overlay(PaintContext& paint, Rect rect, const PanelCtx& ctx) override;
  std::optional<FadeOverlay> fade_overlay() override;
  std::any as_any() override { return static_cast<TabBox*>(this); }
  void for_each_component(const std::function<void(std::string_view, std::any)>& visit) override;

 private:
  void bookkeep_transition(const TabMetrics& m);
  void sync_fronting();
  MoveOutcome tear_off(const PanelCtx& ctx);
  std::optional<std::size_t> find_instance(std::string_view instance_id);
  bool on_header(float x, float y) const;
};

}  // namespace tabpane
