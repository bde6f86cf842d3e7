/*
 * Ranks holders, names principals and answers text searches over teams and users. Searching starts
 * with fold_query, whose result a QueryMatcher looks for either in single folded texts or, through
 * each_matching, in the joined buffer that PeopleIndex::build prepares. Both search_candidates and
 * people_rows go through each_matching, so they agree on which users match and list them in index
 * order. The offsets stored in the entries, the buffer and the order of the users depend on each
 * other, so an index must be rebuilt rather than edited in place.
 */
#include "access-core/lookups.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include <fmt/format.h>

#include "text-engine/unicode.hpp"

namespace access_core {

bool matches_query(std::string_view text, std::string_view folded_query) {
  if (folded_query.empty()) return true;
  // Only the text is folded here, so a query passed in with capitals, such as "Ann", finds nothing
  // even in "Ann Lee".
  return fold(text).find(folded_query) != std::string::npos;
}

// A query of nothing but white space becomes empty here, and so matches everything.
std::string fold_query(std::string_view query) { return fold(text_engine::trim(query)); }

RoleByte default_grant_role(std::span<const RoleByte> roles) {
  // With the roles Viewer, Editor, Owner this gives Editor; with Owner alone the next line gives
  // Owner.
  if (roles.size() >= 2) return roles[1];
  if (roles.size() == 1) return roles[0];
  return kNoRole;
}

std::string holder_display_name(const Principal& holder, std::span<const Team> teams,
                                const identity_core::Directory& directory) {
  if (holder.is_team()) {
    for (const Team& t : teams)
      if (t.id == holder.team) return t.name;
    return {};
  }
  return directory.display_name(holder.person());
}

const Team* admins_team(std::span<const Team> teams) {
  for (const Team& t : teams)
    if (t.admins) return &t;
  return nullptr;
}

std::size_t admins_member_count(std::span<const Team> teams) {
  const Team* a = admins_team(teams);
  // Zero can mean no administrators team, an empty one, or one whose members could not be read
  // yet.
  return a ? a->members.size() : 0;
}

bool is_admins_member(const Principal& p, std::span<const Team> teams) {
  return std::any_of(teams.begin(), teams.end(), [&](const Team& t) { return t.admins && t.has_member(p); });
}

std::vector<AccessHolder> team_member_holders(const Team& team, const AccessHolder& team_holder) {
  std::vector<AccessHolder> out;
  out.reserve(team.members.size());
  // The team id comes from `team` and the role from `team_holder`; nothing checks that the two
  // belong together, so the caller must pass a matching pair.
  for (const Principal& m : team.members) out.push_back({m, team.id, team_holder.role});
  return out;
}

namespace {

// The rank of a role: Owner 0, Editor 1, Viewer 2, no role last.
int role_rank(RoleByte r) { return is_grantable_role(r) ? kOwner - r : 3; }

// Rules 1 to 3 of the holder order: <0 a first, >0 b first, 0 undecided.
int holder_rank_cmp(const AccessHolder& a, const AccessHolder& b, const std::optional<Principal>& me) {
  // Without a signed-in principal both flags are false and this rule decides nothing. Both are
  // true when the list holds that principal twice, say directly and through a team; the role then
  // decides.
  const bool a_me = me && a.principal == *me;
  const bool b_me = me && b.principal == *me;
  if (a_me != b_me) return a_me ? -1 : 1;
  const int ra = role_rank(a.role), rb = role_rank(b.role);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (a.principal.is_team() != b.principal.is_team()) return a.principal.is_team() ? -1 : 1;
  return 0;
}

}  // namespace

std::vector<AccessHolder> sorted_holders(std::vector<AccessHolder> holders, const HolderOrder& ctx) {
  // The folded names once per holder, not once per comparison.
  static const identity_core::Directory kEmpty;
  // A missing directory is replaced by an empty one, so people can still be ordered by whatever
  // name it gives for an unknown key.
  const identity_core::Directory& dir = ctx.directory ? *ctx.directory : kEmpty;
  struct Keyed {
    AccessHolder holder;
    std::string name;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(holders.size());
  for (AccessHolder& h : holders) {
    // The name has to be worked out before the next line moves the holder away, since it reads the
    // holder's principal.
    std::string name = fold(holder_display_name(h.principal, ctx.teams, dir));
    keyed.push_back({std::move(h), std::move(name)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    // Names count only between holders that tie on the first three rules: an Editor called "zed"
    // still comes before a Viewer called "amy".
    const int c = holder_rank_cmp(a.holder, b.holder, ctx.me);
    if (c != 0) return c < 0;
    return a.name < b.name;
  });
  std::vector<AccessHolder> out;
  out.reserve(keyed.size());
  for (Keyed& k : keyed) out.push_back(std::move(k.holder));
  return out;
}

std::string principal_row_key(const Principal& p) {
  switch (p.variant) {
    // The prefix keeps a user whose id is "7" ("user:7") apart from team 7 ("team:7").
    case Principal::Variant::User: return "user:" + p.text;
    case Principal::Variant::Agent: return "agent:" + p.text;
    case Principal::Variant::Team: return fmt::format("team:{}", p.team);
  }
  return {};
}

PeopleIndex PeopleIndex::build(const identity_core::Directory& directory) {
  PeopleIndex index;
  index.revision = directory.revision();
  for (const identity_core::User& u : directory.people()) {
    if (u.principal.kind != identity_core::Principal::Kind::User) continue;
    Entry e;
    e.principal = Principal::user(u.principal.text);
    e.label = u.display;
    e.folded_label = fold(u.display);
    e.folded_name = fold(u.name);
    e.folded_id = fold(u.principal.text);
    index.users.push_back(std::move(e));
  }
  // The sort must come before the loop below, because that loop hands out rising offsets in this
  // order and each_matching runs a binary search on them.
  std::stable_sort(index.users.begin(), index.users.end(),
                   [](const Entry& a, const Entry& b) { return a.folded_label < b.folded_label; });
  // The haystacks in the final order, so a search walks memory forwards.
  for (Entry& e : index.users) {
    // The first entry gets no separator. Later ones do, even when all texts are empty, because
    // each entry adds at least its two inner separators to the buffer.
    if (!index.haystacks.empty()) index.haystacks.push_back('\x1e');
    // Taken after the separator is added, so the offset points at the label's first byte. An
    // offset, unlike a view, stays right when the buffer grows and reallocates.
    e.hay_at = static_cast<std::uint32_t>(index.haystacks.size());
    index.haystacks.append(e.folded_label).append(1, '\x1f').append(e.folded_name).append(1, '\x1f').append(e.folded_id);
    e.hay_size = static_cast<std::uint32_t>(index.haystacks.size() - e.hay_at);
  }
  return index;
}

bool PeopleIndex::matches(const Entry& e, std::string_view q) const {
  if (q.empty()) return true;
  // The three texts are tried one by one, so a query cannot match the end of one together with the
  // start of the next.
  return e.folded_label.find(q) != std::string::npos || e.folded_name.find(q) != std::string::npos ||
         e.folded_id.find(q) != std::string::npos;
}

namespace {

// One query matched against many folded texts, its searcher built once per
// keystroke.
class QueryMatcher {
 public:
  // Both the view and the searcher point into the caller's text, which must outlive the matcher.
  // `q_` is declared before `searcher_`, so it is already set when the searcher reads it.
  explicit QueryMatcher(std::string_view q) : q_(q), searcher_(q_.begin(), q_.end()) {}
  bool empty() const { return q_.empty(); }
  // The first match at or after `from`, or npos.
  std::size_t find(std::string_view text, std::size_t from = 0) const {
    if (q_.empty()) return from <= text.size() ? from : std::string_view::npos;
    // Stepping past the last entry gives a start one beyond the buffer's end; without this check
    // the subtraction below would wrap round to a huge length.
    if (from >= text.size()) return std::string_view::npos;
    if (q_.size() == 1) return text.find(q_.front(), from);
#if defined(__GLIBC__)
    // glibc's two-way search scans a long buffer several times faster.
    const void* hit = ::memmem(text.data() + from, text.size() - from, q_.data(), q_.size());
    // The position is counted from the start of the text, not from `from`, as in the other
    // branches.
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
#else
    const auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), searcher_);
    return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
#endif
  }
  bool in(std::string_view text) const { return q_.empty() || find(text) != std::string_view::npos; }
  // Whether the query could run across the separators of the joined texts.
  bool crosses() const { return q_.find_first_of("\x1e\x1f") != std::string_view::npos; }

 private:
  std::string_view q_;
  std::boyer_moore_horspool_searcher<std::string_view::const_iterator> searcher_;
};

// Calls `f` for every entry of the index that matches, in index order: one
// search over the joined texts, jumping past each matching entry.
// `f` answers whether to go on.
template <class F>
void each_matching(const PeopleIndex& index, const QueryMatcher& match, F&& f) {
  if (match.empty()) {
    for (const PeopleIndex::Entry& e : index.users)
      if (!f(e)) return;
    return;
  }
  // A query holding a separator byte could match across two texts or two entries in the joined
  // buffer, so it is tried on each text alone.
  if (match.crosses()) {
    for (const PeopleIndex::Entry& e : index.users)
      if (match.in(e.folded_label) || match.in(e.folded_name) || match.in(e.folded_id))
        if (!f(e)) return;
    return;
  }
  const std::string_view all = index.haystacks;
  std::size_t from = 0;
  auto next = index.users.begin();
  while (true) {
    const std::size_t hit = match.find(all, from);
    if (hit == std::string_view::npos) return;
    // Finds the first entry that starts after the hit; the one before it contains the hit. Since
    // `from` is where the entry at `next` starts, the search can resume there, and std::prev
    // always has an entry to return.
    next = std::upper_bound(next, index.users.end(), hit,
                            [](std::size_t at, const PeopleIndex::Entry& e) { return at < e.hay_at; });
    const PeopleIndex::Entry& e = *std::prev(next);
    if (!f(e)) return;
    // Skips the rest of this entry, so a user matching in both label and id is reported once. An
    // entry at 0 of size 8 has its separator at 8, and the search goes on at 9.
    from = e.hay_at + e.hay_size + 1;
  }
}

}  // namespace

std::vector<Principal> search_candidates(std::string_view query, bool include_teams, bool include_people,
                                         std::span<const Team> teams, const PeopleIndex& people,
                                         std::span<const AccessHolder> holders, std::size_t limit) {
  // Kept in a named local because the matcher only views it.
  const std::string q = fold_query(query);
  const QueryMatcher match(q);
  std::vector<Principal> out;
  if (include_teams) {
    struct Named {
      std::string folded;
      TeamId id;
    };
    std::vector<Named> found;
    for (const Team& t : teams) {
      if (t.admins) continue;
      std::string folded = fold(t.name);
      if (!match.in(folded)) continue;
      const Principal p = Principal::of_team(t.id);
      // Holders are compared by principal alone, whatever their role or `via`, so someone listed
      // only through a team also counts as holding access.
      if (std::any_of(holders.begin(), holders.end(), [&](const AccessHolder& h) { return h.principal == p; }))
        continue;
      found.push_back({std::move(folded), t.id});
    }
    std::stable_sort(found.begin(), found.end(), [](const Named& a, const Named& b) { return a.folded < b.folded; });
    for (const Named& n : found) {
      if (out.size() >= limit) return out;
      out.push_back(Principal::of_team(n.id));
    }
  }
  // The callback checks the limit only after adding, so without this test a list already filled by
  // six teams under a limit of six would get a seventh candidate.
  if (include_people && out.size() < limit) {
    each_matching(people, match, [&](const PeopleIndex::Entry& e) {  // already by folded label
      if (std::none_of(holders.begin(), holders.end(), [&](const AccessHolder& h) { return h.principal == e.principal; }))
        out.push_back(e.principal);
      // Users who already hold access are passed over without using up the limit.
      return out.size() < limit;
    });
  }
  return out;
}

std::vector<Principal> search_candidates(std::string_view query, bool include_teams, bool include_people,
                                         std::span<const Team> teams, const identity_core::Directory& directory,
                                         std::span<const AccessHolder> holders) {
  // Folds and sorts the whole directory on each call; repeated searches are cheaper with a kept
  // index.
  return search_candidates(query, include_teams, include_people, teams, PeopleIndex::build(directory), holders);
}

std::vector<PersonRow> people_rows(std::string_view query, std::span<const Team> teams, const PeopleIndex& people) {
  const std::string q = fold_query(query);
  const QueryMatcher match(q);
  // Sorting pointers leaves the caller's list unmoved and copies no team.
  std::vector<const Team*> ordered;
  ordered.reserve(teams.size());
  for (const Team& t : teams) ordered.push_back(&t);
  std::stable_sort(ordered.begin(), ordered.end(), [](const Team* a, const Team* b) { return team_less(*a, *b); });
  // Each user's teams in team order, and the administrators' membership,
  // gathered once over the teams rather than once per person.
  std::size_t memberships = 0;
  // An upper bound for the map's size: a person in three teams is counted three times.
  for (const Team* t : ordered) memberships += t->members.size();
  // The keys view the member texts inside `teams`, which stays unchanged during the call.
  std::unordered_map<std::string_view, std::vector<TeamId>> teams_of;
  std::unordered_map<std::string_view, bool> admins_of;
  teams_of.reserve(memberships);
  for (const Team* t : ordered) {
    for (const Principal& m : t->members) {
      // The maps are keyed by text alone, so an agent whose text equals a user's id would
      // otherwise lend that user its teams.
      if (m.variant != Principal::Variant::User) continue;
      if (t->admins) {
        admins_of[m.text] = true;
      } else {
        std::vector<TeamId>& ids = teams_of[m.text];
        // Teams are handled one after another, so a member listed twice in team 3 finds 3 already
        // last and is not given it again.
        if (ids.empty() || ids.back() != t->id) ids.push_back(t->id);
      }
    }
  }
  std::vector<PersonRow> out;
  // Only an empty query is known beforehand to return every user.
  if (q.empty()) out.reserve(people.users.size());
  each_matching(people, match, [&](const PeopleIndex::Entry& e) {  // already by folded label
    PersonRow row;
    row.variant = 0;
    row.id = e.principal.text;
    row.label = e.label;
    row.secondary = e.principal.text;
    if (auto it = teams_of.find(e.principal.text); it != teams_of.end()) row.teams = it->second;
    row.is_admin = admins_of.contains(e.principal.text);
    out.push_back(std::move(row));
    return true;
  });
  return out;
}

std::vector<PersonRow> people_rows(std::string_view query, std::span<const Team> teams,
                                   const identity_core::Directory& directory) {
  return people_rows(query, teams, PeopleIndex::build(directory));
}

}  // namespace access_core
