/*
 * Builds the `ShareTarget` for each kind of resource and holds the rule for which roles a kind
 * takes. Each builder sets the resource before the roles, because `roles_of` reads the kind from
 * it, and passes its organisation-wide sentence to `access_options`. `schema_texts` starts from
 * `default_texts` and then overrides; the others fill a fresh target. `role_allowed` searches the
 * same list that the targets carry, so what is offered and what is accepted can't drift apart.
 */
#include "access-core/sharing.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace access_core::sharing {

std::vector<AccessOption> access_options(std::string_view text) {
  return {AccessOption{std::string(kOnlyAddedText), false}, AccessOption{std::string(text), true}};
}

ShareTarget default_texts(std::string_view kind, std::string_view id, std::string_view title,
                          std::string_view kind_label, std::string_view icon) {
  ShareTarget t;
  t.resource = ResourceRef::asset(std::string(kind), std::string(id), 0);
  t.title = std::string(title);
  t.icon = std::string(icon);
  t.roles = roles_of(t.resource);
  t.access_options = access_options(kViewEditText);
  t.kind_label = std::string(kind_label);
  return t;
}

ShareTarget agent_texts(std::string_view agent_id, std::string_view display_name) {
  ShareTarget t;
  t.resource = ResourceRef::agent(std::string(agent_id));
  t.title = std::string(display_name);
  t.icon = "robot";
  t.roles = roles_of(t.resource);
  t.access_options = access_options("Everyone in the organisation can watch and operate this agent");
  t.kind_label = "Agent";
  t.role1_label = "Operator";
  t.note = "Stopping an agent stays with its owners.";
  return t;
}

ShareTarget schema_texts(std::string_view schema_name, std::string_view title) {
  ShareTarget t = default_texts("DATA_SCHEMA", schema_name, title, "Data schema", "database");
  // Replaces the reference `default_texts` built with 0 as its last argument. That argument takes
  // part in equality, so grants stored under one value are not found under the other. `roles` is
  // not computed again here.
  t.resource = ResourceRef::asset("DATA_SCHEMA", std::string(schema_name), 1);
  t.note = "Sharing the schema shares its data channel too.";
  return t;
}

ShareTarget channel_texts(std::string_view channel_id, std::string_view channel_name) {
  ShareTarget t;
  t.resource = ResourceRef::channel(std::string(channel_id));
  // An empty name still gives a title, "#" alone.
  t.title = fmt::format("#{}", channel_name);
  t.icon = "hash";
  t.roles = roles_of(t.resource);
  t.access_options = access_options("Everyone in the organisation can view and post");
  t.kind_label = "Channel";
  t.role1_label = "Member";
  return t;
}

ShareTarget dashboard_texts(std::string_view dashboard_id, std::string_view name) {
  ShareTarget t;
  t.resource = ResourceRef::asset("DASHBOARD", std::string(dashboard_id), 0);
  t.title = std::string(name);
  t.icon = "squares-four";
  t.roles = roles_of(t.resource);
  t.access_options = access_options("Everyone in the organisation can open this dashboard");
  t.kind_label = "Dashboard";
  t.note = "To change a dashboard, save it as your own.";
  t.note_for_others = true;
  return t;
}

std::vector<RoleByte> roles_of(const ResourceRef& resource) {
  if (resource.is_dashboard()) return {kViewer};
  return {kViewer, kEditor, kOwner};
}

bool role_allowed(const ResourceRef& resource, RoleByte role) {
  // `kNoRole` is in neither list, so asking to grant it fails here like any unknown byte. Role 1
  // passes on a channel and fails on a dashboard.
  const std::vector<RoleByte> roles = roles_of(resource);
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

}  // namespace access_core::sharing
