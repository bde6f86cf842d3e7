#pragma once
// The small records that pass between the signals and subscriptions pane,
// its create form, its host (the Studio's Wire section) and the wire pane
// model. Plain values copied or moved whole; none refers into another
// structure. The create requests are the wire's own `NewSignal` and
// `NewSubscription`, carried unchanged to the service.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "dataview/spec.hpp"
#include "ui-core/field_keys.hpp"
#include "wire/records.hpp"

namespace wire_pane {

// One channel a schedule can publish on: the id requests carry and listing
// rows are compared with, and the name lists show.
struct ChannelChoice {
  std::string id;
  std::string name;
  friend bool operator==(const ChannelChoice&, const ChannelChoice&) = default;
};

// One data view a subscription can publish. Two entries denote the same view
// when dashboard and view are equal (`same_view`); `==` compares every field.
struct ViewChoice {
  std::string dashboard;
  std::string view;
  dataview::DataViewSpec spec;
  bool schedule_only = false;  // the view's type publishes on a schedule only

  bool same_view(const ViewChoice& o) const { return dashboard == o.dashboard && view == o.view; }
  // "dashboard › view"
  std::string label() const { return dashboard + " \u203a " + view; }
  friend bool operator==(const ViewChoice&, const ViewChoice&) = default;
};

// A key event as the Wire section hands it to the pane and its form. A typed
// text of exactly one tab character arrives as `Tab`, never as `Text`.
struct PaneKey {
  enum class Kind : std::uint8_t {
    Text, Backspace, Delete, Enter, Escape, Up, Down, Tab, Home, End, Left, Right, SelectAll, Copy, Cut
  };
  Kind kind = Kind::Enter;
  std::string text;    // Text only
  bool shift = false;  // Home, End, Left, Right: the selection grows; Tab: the focus moves back

  static PaneKey of(Kind k) { return {k, {}, false}; }
  static PaneKey shifted(Kind k) { return {k, {}, true}; }
  static PaneKey typed(std::string t) { return {Kind::Text, std::move(t), false}; }
  // The edit this key makes in the focused text field, if it is one.
  std::optional<ui_core::FieldKey> field_key() const;
};

// What the pane hands up to its host after user input, in tag order.
struct WireOutcome {
  struct Selected {
    std::optional<std::string> id;
  };
  struct CancelSchedule {
    std::string id;
  };
  struct PublishNow {
    std::string id;
  };
  struct CreateSignal {
    wire::NewSignal request;
  };
  struct CreateSubscription {
    wire::NewSubscription request;
  };
  struct ShowOnDashboard {
    std::string channel;
    std::string topic;
  };
  struct DismissNotice {
    std::uint64_t index = 0;
  };
  struct Refresh {};
  std::variant<Selected, CancelSchedule, PublishNow, CreateSignal, CreateSubscription, ShowOnDashboard, DismissNotice,
               Refresh>
      v;
};

}  // namespace wire_pane
