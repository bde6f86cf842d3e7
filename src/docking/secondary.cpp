/*
 * Wraps new_panel in a shared callable whose captured kit keeps the template alive as long as the
 * factory, and which passes on only the PanelCtx it receives.
 */
#include "docking/secondary.hpp"

namespace docking {

std::unique_ptr<PanelContent> new_panel(const std::shared_ptr<const tabpane::TabBoxTemplate>& kit, const PanelCtx& ctx) {
  return tabpane::TabBox::make(1, kit, ctx);
}

PanelFactory panel_factory(std::shared_ptr<const tabpane::TabBoxTemplate> kit) {
  return std::make_shared<const std::function<std::unique_ptr<PanelContent>(std::uint64_t, const DockLook&, const PanelCtx&)>>(
      [kit = std::move(kit)](std::uint64_t, const DockLook&, const PanelCtx& ctx) { return new_panel(kit, ctx); });
}

}  // namespace docking
