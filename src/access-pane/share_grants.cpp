// The share dialog's refresh from the access model: the team copy, the
// access info of the target, the grant rows (holders in grant order, with
// the members of expanded teams), the empty text, the admins line, the
// option cards' state, the notice and the search candidates.
#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "access-pane/option_rows.hpp"
#include "access-pane/share_dialog.hpp"
#include "access-pane/teams_pane.hpp"

namespace access_pane {

namespace {

std::unique_ptr<table::Tree<GrantRow>> tree_of_rows(const std::vector<GrantRow>& rows) {
  auto tree = std::make_unique<table::Tree<GrantRow>>();
  table::TreeColumn<GrantRow> id;
  id.title = "id";
  id.hidden = true;
  id.width = 110;
  id.value_of = [](const GrantRow& r) { return table::CellValue::text(r.key); };
  tree->value_columns.push_back(std::move(id));
  for (const GrantRow& r : rows) tree->push_row(0, r);
  return tree;
}

const Team* team_of(std::span<const Team> teams, TeamId id) {
  for (const Team& t : teams)
    if (t.id == id) return &t;
  return nullptr;
}

}  // namespace

void ShareDialog::clear_rows() {
  rows_.clear();
  zones_.clear();
  admins_.reset();
  empty_lines_.clear();
  hovered_action_.reset();
  pressed_action_.reset();
}

void ShareDialog::refresh(const AccessAdapter& model, const identity_core::Directory& directory, FontSystem& fonts) {
  // 1. Teams.
  if (!teams_memo_valid_ || teams_memo_ != model.teams_revision) {
    teams_ = model.teams;
    teams_memo_ = model.teams_revision;
    teams_memo_valid_ = true;
  }
  // 2. Access info: only a report on this very resource counts, so a late
  // report for the resource of an earlier opening is ignored.
  if (!info_memo_valid_ || info_memo_ != model.grants_revision) {
    info_memo_ = model.grants_revision;
    info_memo_valid_ = true;
    info_.reset();
    if (target_ && model.grants_info && model.grants_info->resource == target_->resource) info_ = model.grants_info;
    loading_ = target_ && !info_;
    dirty_ = true;
  }
  // 3. Rows.
  // The fingerprint walks the whole directory: taken again only when its
  // revision moved, not on every keystroke.
  if (!fingerprint_valid_ || fingerprint_revision_ != directory.revision()) {
    fingerprint_ = directory_fingerprint(directory);
    fingerprint_revision_ = directory.revision();
    fingerprint_valid_ = true;
  }
  const std::uint64_t fingerprint = fingerprint_;
  const RowsMemo now{true, model.grants_revision, model.pending_revision, model.teams_revision, fingerprint,
                     expansion_};
  if (!rows_memo_.valid || rows_memo_.grants != now.grants || rows_memo_.pending != now.pending ||
      rows_memo_.teams != now.teams || rows_memo_.fingerprint != now.fingerprint ||
      rows_memo_.expansion != now.expansion) {
    rows_memo_ = now;
    build_rows(model, directory, fonts);
  }
  // 4. Notice: only a refusal of what this dialog asked for. The model
  // holds one failure for every pane, so a refused team change, or a
  // refusal from before the dialog opened, is not this dialog's to say; its
  // own notice goes when it asks again (`queue_change`).
  if (!notice_memo_valid_ || notice_memo_ != model.failure_revision) {
    notice_memo_ = model.failure_revision;
    notice_memo_valid_ = true;
    if (own_refusal(model) && notice_ != model.failure) {
      notice_ = model.failure;
      texts_stale_ = true;
      dirty_ = true;
    }
  }
  // 5. Candidates: when a query was posted, or when who is left out moved.
  candidate_step(model, directory);
}

bool ShareDialog::own_refusal(const AccessAdapter& model) const {
  if (!sent_change_ || !target_ || !model.failure || !model.failure_change) return false;
  if (const auto* g = std::get_if<pending::Grant>(&*model.failure_change)) return g->resource == target_->resource;
  if (const auto* g = std::get_if<pending::GeneralAccess>(&*model.failure_change))
    return g->resource == target_->resource;
  return false;
}

void ShareDialog::build_rows(const AccessAdapter& model, const identity_core::Directory& directory,
                             FontSystem& fonts) {
  using namespace share_size;
  me_ = directory.me();
  clear_rows();
  ++row_builds_;
  if (target_) {
    search_enabled_ = info_ && info_->can_edit;
    if (!search_enabled_) {
      search.set_focus(false);
      search.suggestions.reset();
      search.query.reset();
    }
    if (info_) {
      const bool can_edit = info_->can_edit;
      std::optional<Principal> me;
      if (me_) me = Principal::of_person(access_core::PersonKey::of(me_->principal));
      const access_core::HolderOrder order{me, teams_, &directory};
      const std::vector<AccessHolder> holders = access_core::sorted_holders(info_->holders, order);
      auto push = [&](const AccessHolder& h, const Team* via) {
        GrantRow row;
        row.principal = h.principal;
        row.face = avatar_face(h.principal, teams_, directory);
        row.role = h.role;
        row.via_team = via != nullptr;
        const std::string key = access_core::principal_row_key(h.principal);
        row.key = via ? fmt::format("v:{}:{}", via->id, key) : key;
        row.name = access_core::holder_display_name(h.principal, teams_, directory);
        const Team* own = h.principal.is_team() ? team_of(teams_, h.principal.team) : nullptr;
        if (h.principal.is_team())
          row.secondary = own ? "Team \xC2\xB7 " + team_count_text(*own) : std::string();
        else
          row.secondary = h.principal.text;
        if (h.role != access_core::kNoRole) row.role_text = role_name(*target_, h.role);
        if (via) {
          row.via_text = fmt::format("via {}", via->name);
          ui_core::Label l = ui_core::Label::make(*row.via_text, kPrimarySize, kPrimaryLine, fonts);
          row.via_width = l.width(fonts) + 16;
        }
        row.has_team = h.principal.is_team() || via != nullptr;
        row.team = via ? via->id : h.principal.team;
        row.is_me = h.principal.is_person() && me && *me == h.principal;
        row.role_editable = h.role != access_core::kNoRole && !via && can_edit && !row.is_me;
        row.custom_role = h.role == access_core::kNoRole && !via;
        row.pending = model.grant_pending(info_->resource, h.principal);
        row.expandable = !via && own && !own->members.empty();
        row.expanded = !via && h.principal.is_team() &&
                       std::find(expanded_.begin(), expanded_.end(), h.principal.team) != expanded_.end();
        row.removable = via && can_edit;
        rows_.push_back(std::move(row));
      };
      for (const AccessHolder& h : holders) {
        push(h, nullptr);
        if (!h.principal.is_team()) continue;
        if (std::find(expanded_.begin(), expanded_.end(), h.principal.team) == expanded_.end()) continue;
        const Team* team = team_of(teams_, h.principal.team);
        if (!team) continue;
        for (const AccessHolder& m : access_core::team_member_holders(*team, h)) push(m, team);
      }
      // A grant still on its way to the service is listed where the holders
      // are, as pending ("saving…", dimmed) with the role it asks for; one
      // the service refused stays there as "not added" (the notice says
      // why) until the next change. Neither is a holder yet.
      const auto holds = [&](const Principal& p) {
        return std::any_of(holders.begin(), holders.end(), [&](const AccessHolder& h) { return h.principal == p; });
      };
      std::vector<Principal> listed;
      const auto push_asked = [&](const Principal& p, RoleByte role, bool refused) {
        if (holds(p) || std::find(listed.begin(), listed.end(), p) != listed.end()) return;
        listed.push_back(p);
        push(AccessHolder{p, std::nullopt, role}, nullptr);
        GrantRow& row = rows_.back();
        row.role_editable = false;
        row.removable = false;
        row.expandable = false;
        row.pending = !refused;
        row.refused = refused;
        // A refused grant holds no role: none is shown.
        if (refused) {
          row.role_text.reset();
          row.custom_role = false;
        }
      };
      for (const PendingChange& c : model.pending)
        if (const auto* g = std::get_if<pending::Grant>(&c);
            g && g->resource == info_->resource && g->role != access_core::kNoRole)
          push_asked(g->principal, g->role, false);
      if (own_refusal(model))
        if (const auto* g = std::get_if<pending::Grant>(&*model.failure_change);
            g && g->resource == info_->resource && g->role != access_core::kNoRole)
          push_asked(g->principal, g->role, true);
      if (holders.empty())
        empty_lines_ = wrap_lines(can_edit ? kEmptyManaging : kEmptyReadOnly, kSecondarySize, kSecondaryLine,
                                  kTextWidth, fonts);
      const std::size_t admins = access_core::admins_member_count(teams_);
      if (admins > 0) admins_ = fmt::format("Admins always have access \xC2\xB7 {}", admins);
      for (OptionRow& card : cards_) {
        card.selected = card.value && *card.value == (info_->organisation_wide ? 1u : 0u);
        card.enabled = can_edit;
      }
    }
    if (const bool shown = !note_hidden_for_owner(); shown != note_shown_) {
      note_shown_ = shown;
      load_note(fonts);
    }
  }
  install_rows();
  texts_stale_ = true;
  dirty_ = true;
}

void ShareDialog::install_rows() {
  ++grid_model_;
  grid.set_model(tree_of_rows(rows_));
  grid.view.select_row(std::nullopt);
}

void ShareDialog::candidate_step(const AccessAdapter& model, const identity_core::Directory& directory) {
  if (!search_enabled_) return;
  // Left out: who holds a grant, and who has one on its way (a pick just
  // made is not offered again while the service takes it; a second pick
  // would send nothing).
  std::vector<AccessHolder> holders = info_ ? info_->holders : std::vector<AccessHolder>{};
  for (const PendingChange& p : model.pending)
    if (const auto* g = std::get_if<pending::Grant>(&p); g && target_ && g->resource == target_->resource)
      holders.push_back(AccessHolder{g->principal, std::nullopt, access_core::kNoRole});
  std::vector<Principal> excluded;
  excluded.reserve(holders.size());
  for (const AccessHolder& h : holders) excluded.push_back(h.principal);
  std::optional<std::string> query = search.take_query();
  if (query) {
    last_query_ = query;
  } else if (search.suggestions && last_query_ && excluded != excluded_) {
    // The list stands while a grant lands, is refused or is revoked: it is
    // searched again for the same text.
    query = last_query_;
  }
  if (!search.suggestions && !query) last_query_.reset();
  if (query) {
    excluded_ = std::move(excluded);
    const std::uint64_t fingerprint = rows_memo_.fingerprint;
    if (!people_valid_ || people_fingerprint_ != fingerprint) {
      people_ = access_core::PeopleIndex::build(directory);
      people_fingerprint_ = fingerprint;
      people_valid_ = true;
    }
    // The list shows at most six rows and marks that more exist, so one
    // past six is all it can use; the field is cleared and asked again after
    // every pick, so nothing beyond those is ever reached.
    search.suggestions =
        access_core::search_candidates(*query, true, true, teams_, people_, holders, share_size::kMaxSuggestions + 1);
    search.hovered.reset();
    search.cursor_row.reset();
    search.action_row.reset();
    search.action_hot = search.action_armed = false;
    ++candidate_searches_;
    dirty_ = true;
  }
  if (!search.suggestions) {
    if (candidate_cache_) candidates_stale_ = true;
    candidate_cache_.reset();
    candidate_rows_.clear();
    return;
  }
  const std::vector<Principal>& now = *search.suggestions;
  const bool same = candidate_cache_ && candidate_cache_->size() == now.size() &&
                    std::equal(now.begin(), now.end(), candidate_cache_->begin());
  if (same) return;
  candidate_cache_ = now;
  candidates_stale_ = true;
  candidate_rows_.clear();
  // Rows only for what the list can show (never more than six); a search
  // over a large directory may suggest thousands.
  const std::size_t shown = std::min<std::size_t>(now.size(), share_size::kMaxSuggestions);
  for (std::size_t i = 0; i < shown; ++i) {
    const Principal& p = now[i];
    CandidateRow row;
    row.face = avatar_face(p, teams_, directory);
    if (p.is_team()) {
      // A team missing from the copy shows an empty name and line.
      if (const Team* t = team_of(teams_, p.team)) {
        row.name = t->name;
        row.secondary = "Team \xC2\xB7 " + team_count_text(*t);
      }
    } else {
      row.name = directory.display_name(p.person());
      row.secondary = p.text;
    }
    candidate_rows_.push_back(std::move(row));
  }
}

}  // namespace access_pane
