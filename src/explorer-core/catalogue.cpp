// The built-in catalogue's entries and relations. Sections:
//   titles     the title rules per kind
//   entries    the 136 entries in catalogue order
//   relations  the 261 relations in catalogue order
#include "explorer-core/catalogue.hpp"

#include <cctype>
#include <string>

namespace explorer_core::catalogue {

namespace {

// ---- titles -----------------------------------------------------------------------

std::string_view last_segment(std::string_view id) {
  // Ids are slash-separated paths, and the part after the last slash serves as the short name:
  // "agent/SYSTEM/wiring" gives "wiring". An id without a slash is returned whole, and one that
  // ends in a slash gives an empty view. The result points into the caller's text, so it must not
  // outlive the id it was cut from.
  const auto slash = id.rfind('/');
  return slash == std::string_view::npos ? id : id.substr(slash + 1);
}

// "dataview-handover" -> "Dataview Handover".
std::string agent_title(std::string_view id) {
  std::string out;
  // True at the beginning and after each hyphen, so that the next ordinary character is
  // upper-cased. Each hyphen becomes exactly one space; an id with "a--b" would therefore come out
  // as "A  B" with two spaces.
  bool start = true;
  for (char c : last_segment(id)) {
    if (c == '-') {
      out += ' ';
      start = true;
      continue;
    }
    // toupper is defined for values that fit an unsigned char (or EOF), while a plain char can be
    // negative, hence the inner cast. The outer cast turns the returned int back into a character.
    // Letters inside a word are copied unchanged, so capitals already in the id survive.
    out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    start = false;
  }
  return out;
}

// "system/dataview/knowledge" -> "dataview / knowledge"; "Library/..." keeps
// its whole path.
std::string skill_title(std::string_view id) {
  // The 7 is the length of "system/", and the test in front guarantees that many characters are
  // present; removing more than the view holds would be undefined behaviour. The view was passed
  // by value, so shortening it here leaves the caller's id intact.
  if (id.starts_with("system/")) id.remove_prefix(7);
  std::string out;
  // Hyphens are copied as they are, unlike in agent_title: "system/vask/spec-contract" becomes
  // "vask / spec-contract".
  for (char c : id) {
    if (c == '/') {
      out += " / ";
    } else {
      out += c;
    }
  }
  return out;
}

// ---- entries ----------------------------------------------------------------------

struct SkillRow {
  // The views point at string literals, which live as long as the program, so a row owns nothing.
  // The id is what the relations refer to and what the title is made from. The folder and tag are
  // written out per row and not derived from the id: "system/vask/design" is tagged "framework"
  // although its neighbours are tagged "knowledge" and "spec-contract".
  std::string_view id, folder, tag, summary;
};

// These 42 rows become entries in the order written here, so inserting or moving a row shifts the
// entries after it. The ids are repeated as plain text in add_relations and nothing in this code
// compares the two places, so a renamed id has to be changed in both.
const SkillRow kSkills[] = {
    {"system/orientation", "System/Skills", "framework",
     "Agentic context: where to start on the platform: what it is, the road from a goal to running machinery "
     "(views, agents, channels and signals), and how the assistants fit together around the user."},
    {"system/glossary", "System/Skills", "framework",
     "Agentic context: one-line definitions of every platform term: the platform, Area, Dashboard, Hub, "
     "Studio, Channel, Event, Mailbox channel, Trigger, Signal and Subscription; the file to fix when "
     "definitions disagree."},
    {"system/dataview/knowledge", "System/Skills/dataview", "knowledge",
     "Agentic context: data-view domain knowledge, linking the business-context primer and the guidance stub "
     "that routes to each data area."},
    {"system/dataview/guidance", "System/Skills/dataview", "knowledge",
     "Agentic context: the rule that the guidance of the matching data area is loaded before a data type or "
     "any field is chosen, so that a view is built from the area's own vocabulary, its preferred measures and "
     "its known traps rather than from field names that merely look right."},
    {"system/dataview/spec-contract", "System/Skills/dataview", "spec-contract",
     "Agentic context: the view-specification construction contract: which fields a spec needs, the rules of "
     "each field collection, the closed vocabularies of types and roles, how filters are written, and the "
     "validation a spec must pass before it is applied to a dashboard."},
    {"system/dataview/workflows", "System/Skills/dataview", "knowledge",
     "Agentic context: a worked recurring-report example from brief to delivery: a view is designed and "
     "saved, a subscription publishes it on a schedule to a channel, and a report agent that listens on that "
     "channel receives the period's data as an event, summarises it and posts the result; it also explains how "
     "the period's data reaches the agent and what the agent must not assume about it."},
    {"system/dataview/pivoting", "System/Skills/dataview", "knowledge",
     "Agentic context: tree versus pivot views: when a tree of groups answers the question and when a cross "
     "tab is needed, the four field collections (rows, columns, values and filters) and their roles, how "
     "generated cross-tab columns are named and ordered, and how totals behave on either axis of a pivot."},
    {"system/dataview/custom-code-columns", "System/Skills/dataview", "knowledge",
     "Agentic context: custom code columns: when a derived column is needed at all, the difference between "
     "CODE columns (evaluated per row over the source fields) and CALCULATE columns (evaluated over grouped "
     "values), their naming rules, the functions available, and the common mistakes that make a column fail."},
    {"system/dataview/charts", "System/Skills/dataview", "knowledge",
     "Agentic context: the chart part of a view specification: the LINE and BAR chart types, which fields "
     "make the axis, the series and the values, how a chart follows the view's grouping and filters, sensible "
     "defaults for titles and legends, and the question of when a chart helps the user at all and when a plain "
     "table answers better; with a short checklist before a chart is proposed."},
    {"system/dataview/examples", "System/Skills/dataview", "knowledge",
     "Agentic context: worked view-specification examples, each with the brief it answers, the data type "
     "chosen, the field collections, the filters and the reasoning behind every choice: a positions tree by "
     "fund and strategy, a trades blotter for one day, and a P&L pivot by month and desk."},
    {"system/dataview/validation", "System/Skills/dataview", "knowledge",
     "Agentic context: the structural checks to run on a view specification before it is applied (known "
     "data type, fields that exist for that type, roles allowed per collection, filters that parse and name "
     "real fields) and the triage of a view that runs but returns nothing: filters too narrow, a date outside "
     "the data's range, a field with no values for the chosen type, or a pivot whose columns are empty."},
    {"system/vask/knowledge", "System/Skills/vask", "knowledge",
     "Agentic context: the structured record store (the vask): collections declared by record specs, the "
     "record tools that list, read, write and query them, how records reference each other, the projections "
     "that expose a collection as a data type, and the data-view twins through which the same records appear "
     "in views; with guidance on when an agent should persist something there rather than in a channel."},
    {"system/vask/spec-contract", "System/Skills/vask", "spec-contract",
     "Agentic context: the record-spec authoring contract: the summary every spec carries, the shape "
     "object with its type, required list and properties, how a property refers to another record, the "
     "projections that make a collection visible to data views, and the versioning rules that keep existing "
     "records readable when a spec changes."},
    {"system/vask/design", "System/Skills/vask", "framework",
     "Agentic context (framework): the record store's design rationale: why structured records live apart "
     "from channels and assets, why collections are declared before they are written, how projections keep "
     "the store and the data views in step, and which trade-offs were made between flexibility of shape, "
     "safety of existing records and the cost of queries."},
    {"system/platform/model", "System/Skills/platform", "knowledge",
     "Agentic context: the core model of the platform: its three areas and the shapes in which data flows "
     "between triggers, agents and channels."},
    {"system/platform/integrations", "System/Skills/platform", "framework",
     "Agentic context: how the platform reaches other systems: the tool services agents call, which of them "
     "read the firm's data and which act, how credentials stay with the services and never with an agent, and "
     "where a new integration belongs."},
    {"system/platform/python-integrations", "System/Skills/platform", "framework",
     "Agentic context: running the firm's own scripts through the python tools: how an integration is "
     "registered from a repository, how pythonListIntegrations shows what is available, how pythonExecute "
     "passes arguments and returns results, and the limits on time, output size and side effects that every "
     "script must respect."},
    {"system/agent/knowledge", "System/Skills/agent", "knowledge",
     "Agentic context: the Agent Creator's construction knowledge: how an agent is assembled from a "
     "configuration, roles, skills and tools, and deployed."},
    {"system/agent/flow-control", "System/Skills/agent", "knowledge",
     "Agentic context: input flow control for agents fed by bursty sources, and conflation of feeds so that "
     "an agent sees the newest state."},
    {"system/agent/spec-contract", "System/Skills/agent", "spec-contract",
     "Agentic context: the agent authoring and deployment contract: the fields of an agent spec and the steps "
     "that bring it to life."},
    {"system/agent/authoring-roles-skills", "System/Skills/agent", "spec-contract",
     "Agentic context: how reusable roles and skills are authored, versioned and linked, and the roads by "
     "which they reach a running agent: composition, hard links drawn on at start and soft pointers loaded on "
     "demand."},
    {"system/orchestration/knowledge", "System/Skills/orchestration", "knowledge",
     "Agentic context: the orchestrator's capability map and the knowledge it needs to coordinate specialists."},
    {"system/framework/operating-model", "System/Skills/framework", "framework",
     "Agentic context (framework): the operating model of the platform's assistants: who owns which "
     "decision, how knowledge is kept in versioned skills and roles rather than in prompts, how changes are "
     "reviewed and promoted, and how the user stays in control of what the agents do."},
    {"system/framework/composition-model", "System/Skills/framework", "framework",
     "Agentic context (framework): how assistants are layered from configurations, templates, roles and "
     "skills, and how knowledge reaches a session at its start or on demand."},
    {"system/framework/prompt-model", "System/Skills/framework", "framework",
     "Agentic context (framework): the prompt model: which parts make up an agent's prompt (the playbook, "
     "the composed roles, the skills drawn on, the tool descriptions and the response envelope), the order in "
     "which they are assembled, how placeholders are substituted, how the assembled prompt is kept within the "
     "model's budget, and which parts a user may change; with the rules that keep the assembly deterministic "
     "so that the same assets always give the same prompt, and the traps of duplicated or contradictory "
     "instructions across layers."},
    {"system/framework/execution-model", "System/Skills/framework", "framework",
     "Agentic context (framework): how a single agent runs: its inputs and events, the turn loop of model "
     "calls and tool calls, how a turn ends, what state survives between turns, and how errors and time-outs "
     "are reported back to the caller."},
    {"system/framework/sub-tasks", "System/Skills/framework", "framework",
     "Agentic context (framework): the headless delegation pattern."},
    {"system/framework/handover", "System/Skills/framework", "framework",
     "Agentic context (framework): the interactive conversation-handover pattern."},
    {"system/framework/agent-spec", "System/Skills/framework", "framework",
     "Agentic context (framework): the unified agent-spec reference: every field of an agent or specialist "
     "spec, its type and default, which fields are inherited from the configuration, and how the spec is "
     "validated when the agent is created or a new version is added."},
    {"system/framework/asset-versioning-and-locks", "System/Skills/framework", "framework",
     "Agentic context (framework): asset versioning: every asset keeps numbered versions, a commit is made "
     "on top of the newest one and refused on a stale base, and the current version is the newest unless a "
     "composition lock pins an older one for the agents that compose it; how locks are set, lifted and "
     "reviewed, and why an agent never edits a locked version in place."},
    {"system/framework/mapping-domain-knowledge", "System/Skills/framework", "framework",
     "Agentic context (framework): mapping a manual process to the system: which steps become skills, which "
     "become roles, which stay with the user, and how the pieces are linked with hard and soft links so that "
     "each agent loads only what its task needs."},
    {"system/user-guide-exercises-draft", "System/Skills", "framework",
     "Agentic context (framework): three worked getting-started examples for a new user: building a first "
     "data view and putting it on a dashboard, publishing that view to a channel on a schedule, and asking "
     "the orchestrator to delegate a question to the data analyst; each with the steps, the expected result "
     "and what to try next."},
    {"system/framework/capability-graph", "System/Skills/framework", "framework",
     "Agentic context (framework): the capability graph: its node kinds (agents, specialists, roles, "
     "skills, playbooks, configurations, templates, record specs and tools), its edge types (composes, draws "
     "on, may load, uses, inherits, grants, can delegate, references), how each relation is derived from the "
     "assets' payloads rather than stored, and how to read the graph when asking what an agent can know or "
     "do."},
    {"system/framework/hard-and-soft-links", "System/Skills/framework", "framework",
     "Agentic context (framework): hard links versus soft load pointers: a solid DRAWS_ON link puts a skill "
     "into the agent's context at the start of every session, while a dashed MAY_LOAD pointer only tells the "
     "agent that the skill exists and may be loaded when the task calls for it; when to use each, what each "
     "costs in context, and how the graph shows them so that an author can see at a glance what an agent "
     "always knows and what it can look up."},
    {"system/framework/response-envelope", "System/Skills/framework", "framework",
     "Agentic context (framework): the universal response envelope every agent answers in: the status, the "
     "message for the user, the structured payload for the caller, and the placeholders the template fills."},
    {"system/framework/mcp-tool-contract", "System/Skills/framework", "framework",
     "Agentic context (framework): the tool-calling wire contract: how a tool is named and called, the shape "
     "of its parameters and of its reply, and how errors come back."},
    {"Library/Ostrane/organisation", "Library/Skills/Ostrane", "knowledge",
     "Firm reference data: the firm's organisation directory: its funds, desks, strategies and the people "
     "who run them, with the names the data uses for each, so that an agent can map a user's words to the "
     "right codes."},
    {"Library/Ostrane/Data/business-context", "Library/Skills/Ostrane/Data", "knowledge",
     "Firm data guidance: the business context for data-view design: what the firm does, which questions its "
     "people ask of positions, trades and P&L every day, and which answers they expect to see first, so that a "
     "view starts from the user's question."},
    {"Library/Ostrane/Data/index", "Library/Skills/Ostrane/Data", "knowledge",
     "Firm data guidance: the routing table of the per-area guidance skills: which skill to load for "
     "positions, trades or P&L before a view of that area is designed."},
    {"Library/Ostrane/Data/positions", "Library/Skills/Ostrane/Data", "knowledge",
     "Firm data guidance: positions: what a position record holds, the difference between quantity, market "
     "value and exposure, how positions roll up by fund, strategy and instrument, which date a positions "
     "view is as of, and the fields users reach for first when they ask what the firm holds."},
    {"Library/Ostrane/Data/trades", "Library/Skills/Ostrane/Data", "knowledge",
     "Firm data guidance: trades: what each field of a trade record means (trade and settlement dates, side, "
     "quantity, price, notional, counterparty, book and status), which fields identify a trade and which "
     "describe it, how amendments and cancellations appear, which measures may be summed and which must not, "
     "and the views users ask for most: a day's blotter, a counterparty's activity and the trades behind a "
     "position change; with the traps of mixing trade and settlement dates in one filter and of summing prices."},
    {"Library/Ostrane/Data/pnl", "Library/Skills/Ostrane/Data", "knowledge",
     "Firm data guidance: P&L: the flavours of profit and loss the firm reports (daily, month to date, year "
     "to date, realised and unrealised), the data types that carry each, why flavours must never be mixed in "
     "one measure, how P&L rolls up by fund, desk and strategy, and which comparisons users expect when "
     "they ask how a book is doing."},
};

struct RoleRow {
  // There is no folder or tag here because add_entries gives all roles of this table the folder
  // "System/Roles" and no tag.
  std::string_view id, summary;
};

// Each of these ten roles is composed by exactly one agent in add_relations. A role added here
// without such a relation would be in the same position as the demo role at the end of
// add_entries, which no agent composes.
const RoleRow kRoles[] = {
    {"system/role/dataview-headless",
     "Agentic context: headless data-view specialist that builds a DataViewSpec from a brief and returns it, "
     "invoked through runSpecialist."},
    {"system/role/dataview-handover",
     "Agentic context: interactive data-view specialist that interviews the user and creates or updates "
     "views on the dashboard, invoked through handOverToSpecialist."},
    {"system/role/dataview-analyst",
     "Agentic context: headless analyst that fetches the data of one or several views into its own context, "
     "reads it with the view's grouping and filters in mind, answers the caller's question about it with the "
     "figures that support the answer, and returns only the answer, never the raw rows, so that the calling "
     "agent's context stays small and the data stays with the service that owns it."},
    {"system/role/chart-designer-headless",
     "Agentic context: headless chart designer that completes the chart part of a view specification from a "
     "brief, choosing the chart type, the axis and the series, and returns the completed specification."},
    {"system/role/agent-creator-interactive",
     "Agentic context: the Agent Creator's interactive role."},
    {"system/role/agent-creator-review", "Agentic context: review-mode overrides of the creator."},
    {"system/role/agent-creator-handover",
     "Agentic context: handover-delivery overrides of the Agent Creator, for use inside a live conversation."},
    {"system/role/orchestrator",
     "Agentic context: the single interactive orchestrator that talks to the user and delegates to the "
     "specialists."},
    {"system/role/wiring-headless",
     "Agentic context: headless wiring specialist that creates channels, subscriptions and signals on request."},
    {"system/role/handover-test",
     "Agentic context: test and reference specialist for the conversation-handover loop, used to check the "
     "round trip."},
};

// The 60 names are stored without the "tool/" prefix, because add_entries and Relations::grants
// each put it in front; a name written here with the prefix would get it twice. The colons in
// names such as "Keld:dataview:requestData" are part of the name. A grant has to spell a name
// exactly as it stands here to end at an existing entry.
constexpr std::string_view kTools[] = {
    "Keld:dataview:availableFields", "Keld:dataview:availableProperties", "Keld:dataview:availableRoles",
    "Keld:dataview:availableTypes", "Keld:dataview:defaultDataViewSpecs", "Keld:dataview:requestData",
    "addAgentVersion", "addRecordSpecVersion", "addRoleVersion", "addSkillVersion", "addSpecialistVersion",
    "applyDataViewToDashboard", "commitAssetVersion", "createAgent", "createChannel", "createDashboardView",
    "createPrompt", "createRecordSpec", "createRole", "createSignal", "createSkill", "createSpecialist",
    "createSubscription", "deployAgent", "describeCollection", "discoverTools", "distinctValues", "exportData",
    "findAsset", "getCollectionSpec", "getDashboardView", "getSessionData", "handOverToSpecialist",
    "listAgentAssets", "listAgents", "listChannels", "listCollections", "listDashboardViews", "listDataTypes",
    "listLlmModels", "listPrompts", "listRoles", "listSessionConfigurations", "listSkills", "listSpecialists",
    "loadRole", "loadSkill", "pythonExecute", "pythonListIntegrations", "queryDataView", "renderChart",
    "replaceSession", "requestDataBatch", "runSpecialist", "vaskAvailableFields", "vaskAvailableTypes",
    "vaskRequestData", "subAgentResult", "userSelection", "whoAmI"};

// Entries are appended in fixed groups: 11 specialists, 1 agent, 10 roles, 42 skills, 1 prompt, 3
// configurations, 2 templates, 61 tools with the wildcard, 3 record specs and 2 demo entries,
// which makes 136. Anything added or removed changes that total, which is also stated at the head
// of the file.
void add_entries(std::vector<AssetNode>& out) {
  // The last two arguments of make_entry are the tag and the owner. In this function a tag is
  // given just for skills and an owner just for the twelve agent entries, so the other calls pass
  // this empty value for one or both.
  const std::optional<std::string> none;
  const std::optional<std::string> system_owner = std::string("SYSTEM");
  struct Agent {
    // The mode is handed to make_entry in the position where roles and skills pass their summary,
    // so for an agent entry that field holds a word such as "headless" and not a sentence. For
    // agent-creator-base it is empty.
    std::string_view id, mode;
  };
  // The part of an id after "agent/SYSTEM/" is also the name by which Relations::delegates refers
  // to a specialist, so "wiring" there and "agent/SYSTEM/wiring" here have to stay in step.
  constexpr Agent kSpecialists[] = {
      {"agent/SYSTEM/wiring", "headless"},
      {"agent/SYSTEM/dataview", "headless"},
      {"agent/SYSTEM/test", "handover"},
      {"agent/SYSTEM/dataview-handover", "handover"},
      {"agent/SYSTEM/data-analyst", "headless"},
      {"agent/SYSTEM/agent-creator-base", ""},
      {"agent/SYSTEM/agent-creator", "handover"},
      {"agent/SYSTEM/orchestrator", "dialog"},
      {"agent/SYSTEM/agent-creator-dialog-create", "dialog"},
      {"agent/SYSTEM/agent-creator-dialog-review", "dialog"},
      {"agent/SYSTEM/chart-designer", "headless"},
  };
  // Titles are derived from the id, for example "agent/SYSTEM/agent-creator-dialog-review" becomes
  // "Agent Creator Dialog Review". Changing an id therefore changes the displayed title as well.
  for (const Agent& a : kSpecialists) {
    out.push_back(make_entry(a.id, agent_title(a.id), a.mode, kind::kSpecialist, "System/Specialists", none,
                             system_owner));
  }
  // This entry stays outside the table because its kind and folder differ from those of the
  // specialists. Its id also has the extra segment "demo", so a delegation to it would have to
  // name "demo/hello-world"; no agent here delegates to it.
  out.push_back(make_entry("agent/SYSTEM/demo/hello-world", "Hello World", "worker", kind::kAgent, "System/Agents",
                           none, system_owner));
  // The short name is used as the title without change, hyphens included, so
  // "system/role/dataview-headless" is titled "dataview-headless" and not "Dataview Headless".
  for (const RoleRow& r : kRoles) {
    out.push_back(make_entry(r.id, last_segment(r.id), r.summary, kind::kRole, "System/Roles", none, none));
  }
  // The tag is wrapped in std::string explicitly because a string_view does not convert to a
  // string by itself.
  for (const SkillRow& s : kSkills) {
    // The framework prefix is written into the texts; the four framework
    // skills that keep the plain prefix are spelled out in the table.
    out.push_back(make_entry(s.id, skill_title(s.id), s.summary, kind::kSkill, s.folder, std::string(s.tag), none));
  }
  // The kUsesPrompt relations of all three configurations end at this id, so it has to be changed
  // together with them.
  out.push_back(make_entry("prompt/System/Default/Empty", "Empty",
                           "Well known asset: the empty prompt, which leaves every part of the session to the user.",
                           kind::kPrompt, "System/Playbooks/System/Default", none, none));
  // The three configurations share this one summary; they differ just in id and title.
  constexpr std::string_view kConfigSummary =
      "An agent that uses no tools and turns a model result into an event for a downstream agent to act upon.";
  // The last segment may contain spaces, and they are kept: "config/System/Default/Hub Agent"
  // gives the title "Hub Agent".
  for (std::string_view id : {"config/System/Default/Hub Agent", "config/System/Default/Multi Action",
                              "config/System/Default/Single Action"}) {
    out.push_back(make_entry(id, last_segment(id), kConfigSummary, kind::kConfiguration,
                             "System/Configurations/System/Default", none, none));
  }
  // A configuration has the same title, "Multi Action". The id prefix and the kind tell the two
  // apart, so an entry cannot be identified by its title alone.
  out.push_back(make_entry("template/System/Default/Multi Action", "Multi Action",
                           "An agent that supports tools, can optionally forget its history between inputs, and "
                           "turns a model result into an event for a downstream agent.",
                           kind::kTemplate, "System/Templates/System/Default", none, none));
  out.push_back(make_entry("template/System/Default/Single Action", "Single Action",
                           "Handles one input message with an optional tool action, then discards its history so "
                           "that every event stays isolated from the ones before it and no context leaks between "
                           "runs.",
                           kind::kTemplate, "System/Templates/System/Default", none, none));
  // The id carries the prefix and the title does not: "whoAmI" becomes the entry "tool/whoAmI"
  // with the title "whoAmI".
  for (std::string_view t : kTools) {
    const std::string id = "tool/" + std::string(t);
    out.push_back(make_entry(id, t, "tool", kind::kTool, "System/Tools", none, none));
  }
  out.push_back(make_entry("tool/*all*", "All tools", "unrestricted grant", kind::kTool, "System/Tools", none, none));
  // All three record specs share this folder. Its path differs from the ids, which begin with
  // "recordspec/Ostrane/Data", so neither can be computed from the other by cutting a common
  // prefix.
  constexpr std::string_view kSpecFolder = "Library/Data/Ostrane/Data";
  out.push_back(make_entry("recordspec/Ostrane/Data/trades", "Trades", "trade blotter collection", kind::kRecordSpec,
                           kSpecFolder, none, none));
  out.push_back(make_entry("recordspec/Ostrane/Data/positions", "Positions", "positions collection",
                           kind::kRecordSpec, kSpecFolder, none, none));
  out.push_back(
      make_entry("recordspec/Ostrane/Data/pnl", "Pnl", "P&L collection", kind::kRecordSpec, kSpecFolder, none, none));
  // The id has no "role/" segment, unlike the ids in kRoles, so the kind has to be read from the
  // entry and not guessed from the id. The entry serves its purpose as long as no kComposes
  // relation names it.
  out.push_back(make_entry("system/demo/unused-role", "demo unused role",
                           "Demo-authored: a role no spec composes (exercises the unused-role lint)", kind::kRole,
                           "Users/Roles/demo", none, none));
  // The title is written by hand but equals what skill_title would make of the id. Adding a
  // relation that ends at this id would stop it from being an orphan.
  out.push_back(make_entry("system/demo/orphan-notes", "demo / orphan-notes",
                           "Demo-authored: a knowledge skill nothing composes or points at (exercises the orphan lint)",
                           kind::kSkill, "Users/Skills/demo", std::string("knowledge"), none));
}

// ---- relations --------------------------------------------------------------------

class Relations {
 public:
  // The object keeps a reference to the caller's vector and appends to it directly, so the vector
  // has to outlive it. There is no final step to call; each relation is in the list as soon as its
  // method returns.
  explicit Relations(std::vector<AssetEdge>& out) : out_(out) {}
  // Appends one relation per target, in the order of the list, all with the same source and kind.
  // An empty list adds nothing. The prefix is put before the targets and not before the source,
  // and without one the targets must be full ids. Neither end is looked up among the entries and
  // repeats are not filtered, so a misspelt id silently becomes a relation to something that does
  // not exist.
  void add(std::string_view from, EdgeKindId kind, std::initializer_list<std::string_view> targets,
           std::string_view prefix = {}) {
    for (std::string_view t : targets) {
      std::string to(prefix);
      to += t;
      // The edge owns copies of both ids, so it does not depend on the lifetime of the views
      // passed in. The source comes first and the target second; both are strings, so swapping
      // them would still compile and would reverse the relation.
      out_.push_back(AssetEdge{std::string(from), std::move(to), kind});
    }
  }
  // Takes bare tool names as they stand in kTools. For example, grants("agent/SYSTEM/wiring",
  // {"createChannel"}) appends a relation from "agent/SYSTEM/wiring" to "tool/createChannel".
  void grants(std::string_view from, std::initializer_list<std::string_view> tools) {
    add(from, edge::kGrantsTool, tools, "tool/");
  }
  // Takes the part of the id after "agent/SYSTEM/", so "dataview" becomes "agent/SYSTEM/dataview".
  // The source is still given in full.
  void delegates(std::string_view from, std::initializer_list<std::string_view> agents) {
    add(from, edge::kCanDelegate, agents, "agent/SYSTEM/");
  }
  // The common set of seven delegation targets, kept in one place for the four agents that may
  // reach all of them. Because agent-creator is one of the targets, that agent cannot use this
  // method without delegating to itself.
  void seven(std::string_view from) {
    delegates(from, {"wiring", "dataview", "data-analyst", "chart-designer", "test", "dataview-handover",
                     "agent-creator"});
  }
  // All twelve agents get their configuration through this call, so changing the id here moves all
  // of them at once. An agent that needs another configuration can call add with kInheritsConfig
  // directly.
  void inherits(std::string_view from) { add(from, edge::kInheritsConfig, {"config/System/Default/Multi Action"}); }

 private:
  std::vector<AssetEdge>& out_;
};

// Relations are appended as 2 between record specs, 208 for agents, 21 of kind kDrawsOn, 23 of
// kind kMayLoad, 6 for configurations and 1 last one, which makes 261. The total counts single
// targets, not calls, so one more tool in a grant raises it by one.
void add_relations(std::vector<AssetEdge>& out) {
  Relations r(out);
  using namespace edge;
  // The source is the record spec that refers and the target is the one referred to. The two
  // relations form a chain from pnl over positions to trades, and trades refers to nothing
  // further.
  r.add("recordspec/Ostrane/Data/pnl", kReferences, {"recordspec/Ostrane/Data/positions"});
  r.add("recordspec/Ostrane/Data/positions", kReferences, {"recordspec/Ostrane/Data/trades"});

  // The agent blocks follow one pattern: the composed role if there is one, the granted tools, the
  // delegations if there are any, and the configuration. This block gives 1 + 12 + 1 = 14
  // relations.
  r.add("agent/SYSTEM/wiring", kComposes, {"system/role/wiring-headless"});
  // Every agent that another one can delegate to has subAgentResult, either by name as here or
  // through the wildcard grant. The eight names from listSkills to listSpecialists recur in most
  // of the other named grants, and they are written out each time, so a change to that common part
  // has to be made in each list.
  r.grants("agent/SYSTEM/wiring", {"subAgentResult", "createChannel", "createSubscription", "createSignal",
                                   "listSkills", "loadSkill", "listRoles", "loadRole", "listAgents",
                                   "listAgentAssets", "discoverTools", "listSpecialists"});
  r.inherits("agent/SYSTEM/wiring");

  r.add("agent/SYSTEM/dataview", kComposes, {"system/role/dataview-headless"});
  r.grants("agent/SYSTEM/dataview",
           {"subAgentResult", "distinctValues", "Keld:dataview:availableTypes", "Keld:dataview:availableFields",
            "Keld:dataview:availableProperties", "Keld:dataview:availableRoles", "Keld:dataview:defaultDataViewSpecs",
            "Keld:dataview:requestData", "vaskAvailableTypes", "vaskAvailableFields", "vaskRequestData",
            "listDataTypes", "listSkills", "loadSkill", "listRoles", "loadRole", "listAgents", "listAgentAssets",
            "discoverTools", "listSpecialists"});
  r.inherits("agent/SYSTEM/dataview");

  r.add("agent/SYSTEM/test", kComposes, {"system/role/handover-test"});
  r.grants("agent/SYSTEM/test", {"subAgentResult", "userSelection", "listSkills", "loadSkill", "listRoles",
                                 "loadRole", "listAgents", "listAgentAssets", "discoverTools", "listSpecialists"});
  r.inherits("agent/SYSTEM/test");

  r.add("agent/SYSTEM/dataview-handover", kComposes, {"system/role/dataview-handover"});
  // This list has vaskRequestData but not "Keld:dataview:requestData", which dataview and
  // data-analyst both have; those two are among the agents it can delegate to.
  r.grants("agent/SYSTEM/dataview-handover",
           {"subAgentResult", "userSelection", "distinctValues", "listDashboardViews", "getDashboardView",
            "applyDataViewToDashboard", "createDashboardView", "exportData", "listDataTypes",
            "Keld:dataview:availableTypes", "Keld:dataview:availableFields", "Keld:dataview:availableProperties",
            "Keld:dataview:availableRoles", "Keld:dataview:defaultDataViewSpecs", "vaskAvailableTypes",
            "vaskAvailableFields", "vaskRequestData", "runSpecialist", "listSkills", "loadSkill", "listRoles",
            "loadRole", "listAgents", "listAgentAssets", "discoverTools", "listSpecialists"});
  // The four targets are exactly the specialists marked "headless" in kSpecialists. That matches
  // the grant above, which contains runSpecialist but not handOverToSpecialist.
  r.delegates("agent/SYSTEM/dataview-handover", {"wiring", "dataview", "data-analyst", "chart-designer"});
  r.inherits("agent/SYSTEM/dataview-handover");

  r.add("agent/SYSTEM/data-analyst", kComposes, {"system/role/dataview-analyst"});
  // The same tools as for dataview plus requestDataBatch, 21 in place of 20. The two lists are
  // separate, so a tool meant for both has to be added twice.
  r.grants("agent/SYSTEM/data-analyst",
           {"subAgentResult", "distinctValues", "Keld:dataview:availableTypes", "Keld:dataview:availableFields",
            "Keld:dataview:availableProperties", "Keld:dataview:availableRoles", "Keld:dataview:defaultDataViewSpecs",
            "Keld:dataview:requestData", "requestDataBatch", "vaskAvailableTypes", "vaskAvailableFields",
            "vaskRequestData", "listDataTypes", "listSkills", "loadSkill", "listRoles", "loadRole", "listAgents",
            "listAgentAssets", "discoverTools", "listSpecialists"});
  r.inherits("agent/SYSTEM/data-analyst");

  r.add("agent/SYSTEM/agent-creator-base", kComposes, {"system/role/agent-creator-interactive"});
  // With 33 tools this is the longest grant. The list has no subAgentResult, and no agent
  // delegates to this one, whose mode in kSpecialists is empty.
  r.grants("agent/SYSTEM/agent-creator-base",
           {"userSelection", "createAgent", "deployAgent", "createSpecialist", "addAgentVersion",
            "addSpecialistVersion", "createSkill", "addSkillVersion", "createRole", "addRoleVersion",
            "createRecordSpec", "addRecordSpecVersion", "listCollections", "getCollectionSpec",
            "commitAssetVersion", "createSignal", "createPrompt", "getSessionData", "replaceSession", "findAsset",
            "listSpecialists", "listAgents", "listAgentAssets", "listSessionConfigurations", "listChannels",
            "listPrompts", "listLlmModels", "listSkills", "loadSkill", "listRoles", "loadRole", "discoverTools",
            "whoAmI"});
  r.inherits("agent/SYSTEM/agent-creator-base");

  r.add("agent/SYSTEM/agent-creator", kComposes, {"system/role/agent-creator-handover"});
  r.grants("agent/SYSTEM/agent-creator", {"*all*"});
  // The targets are written out because seven() would add agent-creator itself. These are the same
  // names without that last one, so a new common target has to be added both here and in seven().
  r.delegates("agent/SYSTEM/agent-creator",
              {"wiring", "dataview", "data-analyst", "chart-designer", "test", "dataview-handover"});
  r.inherits("agent/SYSTEM/agent-creator");

  r.add("agent/SYSTEM/orchestrator", kComposes, {"system/role/orchestrator"});
  // Both runSpecialist and handOverToSpecialist are granted, since the seven targets below include
  // headless specialists, such as wiring, as well as handover ones, such as test.
  r.grants("agent/SYSTEM/orchestrator",
           {"runSpecialist", "handOverToSpecialist", "userSelection", "listSpecialists", "listDashboardViews",
            "getDashboardView", "exportData", "discoverTools", "listSkills", "loadSkill", "listRoles", "loadRole",
            "listAgents", "listAgentAssets", "listCollections", "getCollectionSpec", "pythonListIntegrations",
            "pythonExecute"});
  r.seven("agent/SYSTEM/orchestrator");
  r.inherits("agent/SYSTEM/orchestrator");

  // This agent composes no role, so its block starts with the grant and gives 1 + 7 + 1 = 9
  // relations. The review agent below gives 10 because it also composes a role. Code that walks
  // from an agent to its roles has to accept an empty result.
  r.grants("agent/SYSTEM/agent-creator-dialog-create", {"*all*"});
  r.seven("agent/SYSTEM/agent-creator-dialog-create");
  r.inherits("agent/SYSTEM/agent-creator-dialog-create");

  r.add("agent/SYSTEM/agent-creator-dialog-review", kComposes, {"system/role/agent-creator-review"});
  r.grants("agent/SYSTEM/agent-creator-dialog-review", {"*all*"});
  r.seven("agent/SYSTEM/agent-creator-dialog-review");
  r.inherits("agent/SYSTEM/agent-creator-dialog-review");

  r.add("agent/SYSTEM/chart-designer", kComposes, {"system/role/chart-designer-headless"});
  // The shortest grant by name, with four tools. Of the data-view tools it holds just the one that
  // lists fields, and of the common listing and loading tools just the two for skills.
  r.grants("agent/SYSTEM/chart-designer", {"subAgentResult", "Keld:dataview:availableFields", "listSkills",
                                           "loadSkill"});
  r.inherits("agent/SYSTEM/chart-designer");

  // The source has to be the full id here too, because the helpers add their prefixes to targets
  // alone.
  r.grants("agent/SYSTEM/demo/hello-world", {"*all*"});
  r.seven("agent/SYSTEM/demo/hello-world");
  r.inherits("agent/SYSTEM/demo/hello-world");

  // The three roles share the same two skills, and the loop finishes one role before starting the
  // next. The analyst's two relations therefore come after both of the handover role's.
  for (std::string_view role : {"system/role/dataview-headless", "system/role/dataview-handover",
                                "system/role/dataview-analyst"}) {
    r.add(role, kDrawsOn, {"system/dataview/knowledge", "system/dataview/spec-contract"});
  }
  // This role draws on charts in place of the general data-view knowledge, so it does not inherit
  // what that skill draws on in turn, such as the business context.
  r.add("system/role/chart-designer-headless", kDrawsOn, {"system/dataview/charts", "system/dataview/spec-contract"});
  r.add("system/role/agent-creator-interactive", kDrawsOn,
        {"system/platform/model", "system/agent/knowledge", "system/agent/spec-contract"});
  // These two roles lack "system/platform/model", which the interactive role draws on, and so they
  // are kept apart from it.
  for (std::string_view role : {"system/role/agent-creator-review", "system/role/agent-creator-handover"}) {
    r.add(role, kDrawsOn, {"system/agent/knowledge", "system/agent/spec-contract"});
  }
  r.add("system/role/orchestrator", kDrawsOn, {"system/platform/model", "system/orchestration/knowledge"});

  // kDrawsOn relations can be followed from skill to skill. From "system/role/dataview-headless"
  // they lead to knowledge and spec-contract, then from knowledge to business-context and
  // guidance, and from guidance to index, which is five skills although the role names two. Adding
  // a link here therefore affects every role further up the chain.
  r.add("system/dataview/knowledge", kDrawsOn, {"Library/Ostrane/Data/business-context", "system/dataview/guidance"});
  r.add("system/dataview/guidance", kDrawsOn, {"Library/Ostrane/Data/index"});
  r.add("system/agent/knowledge", kDrawsOn, {"system/agent/flow-control"});

  // The same skill already appears above as a source of kDrawsOn. The relations of one source are
  // not next to each other in the list, so a reader has to select by source and kind and not rely
  // on one unbroken run.
  r.add("system/dataview/knowledge", kMayLoad,
        {"system/dataview/pivoting", "Library/Ostrane/Data/trades", "system/dataview/custom-code-columns",
         "system/dataview/charts"});
  r.add("system/dataview/spec-contract", kMayLoad, {"system/dataview/validation"});
  r.add("system/agent/knowledge", kMayLoad,
        {"Library/Ostrane/organisation", "system/vask/knowledge", "system/vask/spec-contract"});
  // No relation ends at this skill; it appears as a source alone. Its three targets are also named
  // by other skills, which is allowed because the list holds pairs and a target may have many
  // sources.
  r.add("system/agent/authoring-roles-skills", kMayLoad,
        {"system/dataview/pivoting", "Library/Ostrane/Data/trades", "system/framework/hard-and-soft-links"});
  r.add("system/orchestration/knowledge", kMayLoad, {"system/vask/knowledge", "Library/Ostrane/organisation"});
  r.add("system/framework/mapping-domain-knowledge", kMayLoad, {"system/framework/hard-and-soft-links"});
  r.add("system/framework/hard-and-soft-links", kMayLoad, {"system/dataview/pivoting", "Library/Ostrane/Data/trades"});
  // The chain of kDrawsOn relations stops at index, and the three data areas hang below it as
  // kMayLoad. A walk that follows kDrawsOn alone thus reaches the index but none of positions,
  // trades or pnl.
  r.add("Library/Ostrane/Data/index", kMayLoad,
        {"Library/Ostrane/Data/positions", "Library/Ostrane/Data/trades", "Library/Ostrane/Data/pnl"});
  r.add("Library/Ostrane/Data/trades", kMayLoad, {"Library/Ostrane/organisation"});
  // Here and in the next call the source is a role and not a skill, so code that reads kMayLoad
  // must not assume that both ends are skills.
  r.add("system/role/dataview-handover", kMayLoad, {"Library/Ostrane/organisation"});
  r.add("system/role/agent-creator-interactive", kMayLoad, {"system/vask/spec-contract", "Library/Ostrane/organisation"});

  // Two configurations share the Multi Action template, and there is no template named after Hub
  // Agent. The template of a configuration therefore has to be found through this relation and not
  // by matching titles.
  for (std::string_view config : {"config/System/Default/Hub Agent", "config/System/Default/Multi Action"}) {
    r.add(config, kUsesTemplate, {"template/System/Default/Multi Action"});
    r.add(config, kUsesPrompt, {"prompt/System/Default/Empty"});
  }
  // Single Action has a template of its own but ends at the same prompt as the other two
  // configurations.
  r.add("config/System/Default/Single Action", kUsesTemplate, {"template/System/Default/Single Action"});
  r.add("config/System/Default/Single Action", kUsesPrompt, {"prompt/System/Default/Empty"});

  // The target has no entry in add_entries, so not every relation ends at a listed node. Code that
  // looks up targets has to cope with a miss. This is also a third kDrawsOn relation for the
  // orchestrator role, far from the two added earlier, and as the last call it leaves the
  // positions of the other relations unchanged.
  r.add("system/role/orchestrator", kDrawsOn, {"system/demo/missing-skill"});
}

}  // namespace

// Builds a new catalogue on each call and keeps no shared state, so callers can change their copy
// without affecting one another. Nodes and edges are filled independently and linked by id text
// alone; no step here checks that they fit together.
AssetCatalogue seed() {
  AssetCatalogue c;
  // Reserving sets the capacity and not the size, so the entries are still appended from index 0.
  // If the constant differed from the real number of entries, the vector would grow or keep spare
  // room, and no entry would be lost.
  c.nodes.reserve(kEntryCount);
  add_entries(c.nodes);
  c.edges.reserve(kRelationCount);
  add_relations(c.edges);
  return c;
}

}  // namespace explorer_core::catalogue
