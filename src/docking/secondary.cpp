#include "docking/secondary.hpp"

namespace docking {

namespace {

// The tab box runs the front change whenever its selection is set: select
// the active tab again after a change the box made itself.
void front_change(tabpane::TabBox& box, const PanelCtx& ctx) {
  if (box.state.tabs.selected) box.select_tab(*box.state.tabs.selected, ctx);
}

}  // namespace

std::size_t SecondaryTabs::push_tab(tabpane::TabBox& box, tabpane::TabEntry tab, const PanelCtx& ctx) {
  box.push_tab(std::move(tab), ctx);
  front_change(box, ctx);
  return box.state.tabs.size() - 1;
}

tabpane::HeaderHit SecondaryTabs::press(tabpane::TabBox& box, float x, float y, const PanelCtx& ctx) {
  const ui_core::TabMetrics m = box.look(ctx);
  box.layout(m, *ctx.fonts);
  tabpane::HeaderHit hit = tabpane::header::hit_test(box.state, x, y, m, *ctx.fonts);
  box.pointer_down_mods(x, y, 0, ctx);
  front_change(box, ctx);
  if (hit.code == tabpane::HeaderHit::kBlank) hit = tabpane::HeaderHit{};
  return hit;
}

std::optional<std::pair<float, float>> SecondaryTabs::tab_span(tabpane::TabBox& box, std::uint64_t tab_id,
                                                               const PanelCtx& ctx) {
  const std::optional<std::size_t> i = box.state.tabs.index_of(tab_id);
  if (!i) return std::nullopt;
  box.layout(box.look(ctx), *ctx.fonts);
  const Rect r = box.state.tabs.item_rects(*i, *i + 1).front();
  return std::pair{r.x, r.width};
}

std::optional<std::size_t> SecondaryTabs::active_index(const tabpane::TabBox& box) {
  if (!box.state.tabs.selected || box.state.tabs.empty()) return std::nullopt;
  return box.state.tabs.index_of(*box.state.tabs.selected);
}

std::unique_ptr<PanelContent> new_panel(const std::shared_ptr<const tabpane::TabBoxTemplate>& kit, const PanelCtx& ctx) {
  return tabpane::TabBox::make(1, kit, ctx);
}

PanelFactory panel_factory(std::shared_ptr<const tabpane::TabBoxTemplate> kit) {
  return std::make_shared<const std::function<std::unique_ptr<PanelContent>(std::uint64_t, const DockLook&, const PanelCtx&)>>(
      [kit = std::move(kit)](std::uint64_t, const DockLook&, const PanelCtx& ctx) { return new_panel(kit, ctx); });
}

}  // namespace docking
