/*
 * Turns the control and document records into one-line texts, and persistence errors also into
 * fixed user sentences. Rendering is nested: an outer record asks each inner one for its debug
 * text and hands the finished pieces to the base::debug helpers, so an address inside an event
 * reads just as it does alone. Outside strings are quoted once, at the level that holds them.
 * PanePath::parse goes the other way, from text to a checked value.
 */
#include "document-host/records.hpp"

#include <fmt/format.h>

#include "base/debug.hpp"

namespace document_host {

namespace {

// Keeps the vector's order. The parts reach debug_list as finished texts, so render must do any
// quoting itself.
template <class T, class F>
std::string render_list(const std::vector<T>& items, F&& render) {
  std::vector<std::string> parts;
  parts.reserve(items.size());
  for (const auto& it : items) parts.push_back(render(it));
  return base::debug_list(parts);
}

// Quotes a present text and keeps absence as nullopt, so a missing value stays distinct from an
// empty string, which comes back as a present, quoted text.
std::optional<std::string> opt_text(const std::optional<std::string>& t) {
  if (!t) return std::nullopt;
  return base::debug_quote(*t);
}

}  // namespace

std::string RequestId::debug() const { return fmt::format("RequestId({})", value); }

std::string DashboardDocId::debug() const { return base::debug_tuple("DashboardDocId", {base::debug_quote(text)}); }

// Checks the characters before building anything, so one bad letter rejects the whole text: "ab"
// is the second child of the root's first child, while "aB" gives nullopt. The constructor from
// text is private, so this check is what keeps text_ to a and b.
std::optional<PanePath> PanePath::parse(std::string_view text) {
  for (char c : text) {
    if (c != 'a' && c != 'b') return std::nullopt;
  }
  return PanePath(std::string(text));
}

std::string PanePath::debug() const { return base::debug_tuple("PanePath", {base::debug_quote(text_)}); }

std::string DashboardRef::debug() const {
  if (const auto* d = std::get_if<Doc>(&v)) return base::debug_tuple("Doc", {d->id.debug()});
  // With two alternatives, a failed Doc test leaves Name. A third would need its own branch, since
  // std::get throws std::bad_variant_access on a mismatch.
  return base::debug_tuple("Name", {base::debug_quote(std::get<Name>(v).name)});
}

// The explicit std::optional<std::string> gives both branches of the conditional a common type,
// which a plain string and nullopt lack.
std::string Address::debug() const {
  return base::debug_record(
      "Address", {{"dashboard", dashboard.debug()},
                  {"pane", base::debug_option(pane ? std::optional<std::string>(pane->debug()) : std::nullopt)},
                  {"component", base::debug_option(opt_text(component))}});
}

std::string_view debug(ControlError e) {
  switch (e) {
    case ControlError::NotFound: return "NotFound";
    case ControlError::NotOpen: return "NotOpen";
    case ControlError::Ambiguous: return "Ambiguous";
    case ControlError::Unaddressable: return "Unaddressable";
    case ControlError::Busy: return "Busy";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast. Having no default
  // label lets compilers warn when a new enumerator lacks a case.
  return "NotFound";
}

std::string DashboardInfo::debug() const {
  return base::debug_record(
      "DashboardInfo",
      {{"doc_id", base::debug_option(doc_id ? std::optional<std::string>(doc_id->debug()) : std::nullopt)},
       {"name", base::debug_quote(name)},
       {"selected", base::debug_bool(selected)}});
}

std::string ComponentInfo::debug() const {
  return base::debug_record("ComponentInfo", {{"title", base::debug_quote(title)},
                                              {"type_id", base::debug_option(opt_text(type_id))},
                                              {"instance_id", base::debug_option(opt_text(instance_id))},
                                              {"fronted", base::debug_bool(fronted)}});
}

std::string PaneInfo::debug() const {
  return base::debug_record(
      "PaneInfo",
      {{"path", path.debug()}, {"components", render_list(components, [](const ComponentInfo& c) { return c.debug(); })}});
}

std::string DashboardDescription::debug() const {
  return base::debug_record("DashboardDescription",
                            {{"dashboard", dashboard.debug()},
                             {"panes", render_list(panes, [](const PaneInfo& p) { return p.debug(); })}});
}

std::string ControlEvent::debug() const {
  // One overload per alternative of v: std::visit does not compile if an alternative has none, so
  // a new event must get its text here.
  struct Visit {
    std::string operator()(const Ack& e) const { return base::debug_tuple("Ack", {e.id.debug()}); }
    std::string operator()(const Rejected& e) const {
      // The qualified name is needed because inside ControlEvent a plain debug finds the member
      // function, which takes no argument and hides the namespace ones.
      return base::debug_record("Rejected", {{"id", e.id.debug()}, {"reason", std::string(document_host::debug(e.reason))}});
    }
    std::string operator()(const Listed& e) const {
      return base::debug_tuple(
          "Listed", {e.id.debug(), render_list(e.dashboards, [](const DashboardInfo& d) { return d.debug(); })});
    }
    std::string operator()(const Described& e) const {
      return base::debug_tuple("Described", {e.id.debug(), e.description.debug()});
    }
    std::string operator()(const FocusChanged& e) const {
      return base::debug_record(
          "FocusChanged",
          {{"focus", base::debug_option(e.focus ? std::optional<std::string>(e.focus->debug()) : std::nullopt)}});
    }
    std::string operator()(const DashboardSelected& e) const {
      return base::debug_record(
          "DashboardSelected",
          {{"dashboard",
            base::debug_option(e.dashboard ? std::optional<std::string>(e.dashboard->debug()) : std::nullopt)}});
    }
  };
  return std::visit(Visit{}, v);
}

std::string debug(const PersistError& e) {
  using K = PersistError::Kind;
  switch (e.kind) {
    case K::NameExists:
      return base::debug_record("NameExists", {{"existing_id", DashboardDocId{e.existing_id}.debug()},
                                               {"latest", fmt::format("{}", e.latest)}});
    case K::Conflict: return base::debug_record("Conflict", {{"latest", fmt::format("{}", e.latest)}});
    case K::NotFound: return "NotFound";
    case K::PermissionDenied: return "PermissionDenied";
    case K::FormatError: return "FormatError";
    case K::UnsupportedLayout: return "UnsupportedLayout";
    case K::Unavailable: return "Unavailable";
    case K::Unsupported: return "Unsupported";
  }
  return "Unsupported";
}

// Unlike debug, this leaves out ids and version numbers. The views point at string literals, so
// they stay valid after the error is gone.
std::string_view persist_error_text(const PersistError& e) {
  using K = PersistError::Kind;
  switch (e.kind) {
    case K::NameExists:
    case K::Conflict: return "The dashboard changed while the request was running.";
    case K::NotFound: return "This dashboard or version could not be found.";
    case K::PermissionDenied: return "You do not have permission to open this dashboard.";
    case K::FormatError: return "This dashboard's saved format could not be read.";
    case K::UnsupportedLayout: return "This client cannot display the saved layout.";
    case K::Unavailable: return "The dashboard service is currently unavailable.";
    case K::Unsupported: return "The dashboard service does not support this request.";
  }
  return "The dashboard service does not support this request.";
}

std::string_view debug(NamePurpose p) {
  switch (p) {
    case NamePurpose::Fork: return "Fork";
    case NamePurpose::ScratchCreate: return "ScratchCreate";
    case NamePurpose::SaveAs: return "SaveAs";
  }
  return "Fork";
}

// Tests the alternatives by hand, with Unavailable as what remains. A fourth alternative would
// still compile and print as Unavailable until it gets its own test.
std::string AssetCommitError::debug() const {
  if (const auto* c = std::get_if<Conflict>(&v)) {
    return base::debug_record("Conflict", {{"latest", fmt::format("{}", c->latest)}});
  }
  if (std::holds_alternative<NotFound>(v)) return "NotFound";
  return "Unavailable";
}

// Requests without fields give just their name; the others wrap their payload, so a step of -1
// reads CycleFocus { step: -1 }.
std::string ControlRequest::debug() const {
  struct Visit {
    std::string operator()(const ListDashboards&) const { return "ListDashboards"; }
    std::string operator()(const Describe& r) const { return base::debug_tuple("Describe", {r.dashboard.debug()}); }
    std::string operator()(const SelectDashboard& r) const {
      return base::debug_tuple("SelectDashboard", {r.dashboard.debug()});
    }
    std::string operator()(const Focus& r) const { return base::debug_tuple("Focus", {r.address.debug()}); }
    std::string operator()(const ClearFocus&) const { return "ClearFocus"; }
    std::string operator()(const CycleFocus& r) const {
      return base::debug_record("CycleFocus", {{"step", fmt::format("{}", r.step)}});
    }
    std::string operator()(const SetPathOverlay& r) const {
      return base::debug_tuple("SetPathOverlay", {base::debug_bool(r.on)});
    }
  };
  return std::visit(Visit{}, v);
}

}  // namespace document_host
