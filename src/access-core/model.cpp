/*
 * Defines the folding, orderings, membership tests and log texts of the access records. team_less
 * compares names through fold, the same folding the searches use, so order and search treat letter
 * case alike. The text of an event is built from the texts of the principals, resources and
 * outcomes inside it.
 */
#include "access-core/model.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "text-engine/unicode.hpp"

namespace access_core {

std::string fold(std::string_view text) {
  // The cast matters where char is signed: the byte 0xC3 would read as -61, pass as below 0x80 and
  // send non-ASCII text down the ASCII path.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return lower_ascii(text);
  return text_engine::fold_case(text);
}

bool principal_less(const Principal& a, const Principal& b) {
  // Users come before agents and agents before teams, following the enumerators' values.
  if (a.variant != b.variant) return a.variant < b.variant;
  if (a.variant == Principal::Variant::Team) return a.team < b.team;
  return a.text < b.text;  // bytewise; a proper prefix sorts first
}

std::string debug_text(const Principal& p) {
  switch (p.variant) {
    case Principal::Variant::User: return "User(" + base::debug_quote(p.text) + ")";
    case Principal::Variant::Agent: return "Agent(" + base::debug_quote(p.text) + ")";
    case Principal::Variant::Team: return fmt::format("Team({})", p.team);
  }
  return "?";
}

std::string debug_text(const ResourceRef& r) {
  switch (r.kind) {
    case ResourceRef::Kind::Channel: return "Channel(" + base::debug_quote(r.id) + ")";
    case ResourceRef::Kind::Agent: return "Agent(" + base::debug_quote(r.id) + ")";
    case ResourceRef::Kind::Asset:
      return fmt::format("Asset({}, {}, {})", base::debug_quote(r.asset_kind), base::debug_quote(r.id), r.flag);
  }
  return "?";
}

// Compares variant as well as key, so an agent never passes for a user with the same text. Also
// false while the member list is unread, since it is then empty.
bool Team::has_member(const Principal& p) const { return std::find(members.begin(), members.end(), p) != members.end(); }
bool Team::is_manager(const Principal& p) const {
  return std::find(managers.begin(), managers.end(), p) != managers.end();
}

bool team_less(const Team& a, const Team& b) {
  if (a.admins != b.admins) return a.admins;
  const std::string fa = fold(a.name);
  const std::string fb = fold(b.name);
  if (fa != fb) return fa < fb;
  // "Quant" and "quant" fold to the same name, so the id settles their order.
  return a.id < b.id;
}

namespace {

std::string outcome_text(const Outcome& o) { return o ? std::string("Ok") : o.error().debug(); }

}  // namespace

std::string debug_text(const AccessEvent& e) {
  struct V {
    std::string operator()(const event::Teams& t) const {
      std::string out = "Teams([";
      for (std::size_t i = 0; i < t.teams.size(); ++i) {
        if (i) out += ", ";
        out += fmt::format("{}#{}", base::log_safe(t.teams[i].name, 64), t.teams[i].id);
      }
      return out + fmt::format("], is_admin={})", t.is_admin);
    }
    std::string operator()(const event::Grants& g) const {
      return fmt::format("Grants({}, {} holders, organisation_wide={}, can_edit={})", debug_text(g.resource),
                         g.holders.size(), g.organisation_wide, g.can_edit);
    }
    std::string operator()(const event::Created& c) const {
      return fmt::format("Created({}, {}, team {})", c.request, outcome_text(c.outcome), c.team);
    }
    std::string operator()(const event::Done& d) const {
      return fmt::format("Done({}, {})", d.request, outcome_text(d.outcome));
    }
    std::string operator()(const event::Flag& f) const { return fmt::format("Flag({})", f.flag); }
  };
  // Each alternative of the variant needs its own overload in V; adding an event without one stops
  // the build here.
  return std::visit(V{}, e);
}

}  // namespace access_core
