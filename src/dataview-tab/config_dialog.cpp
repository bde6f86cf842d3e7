// The Configure view dialog: lifecycle, draft edits, panel sync, traffic.
//
// Sections: conversions; construction and opening; lifecycle; draft edits;
// panel sync; traffic and preview.
#include "dataview-tab/config_dialog.hpp"

#include <cmath>

#include "base/white_space.hpp"
#include "dataview/data_tab.hpp"
#include "dataview/feed.hpp"
#include "dataview/spec_change.hpp"

namespace dataview_tab {

namespace {

using dataview::Placement;
using dataview_pane::AdapterEvent;
using dataview_pane::DialogRequest;

// Text made of white space alone counts as empty, so a name of three spaces is refused by
// can_submit just like no name.
bool blank(std::string_view text) { return base::trim_white_space(text).empty(); }

// The draft of a feed's published specification, keeping the current name
// when it is not blank.
dataview::Draft draft_named(const DataViewSpec& spec, const std::string& current_name) {
  // The published name stands only where the user has none: published "Sales" with "Q3" typed
  // gives "Q3", while a blank field gives "Sales".
  dataview::Draft d = dataview::Draft::from_spec(spec);
  if (!blank(current_name)) d.name = current_name;
  return d;
}

}  // namespace

// ---- conversions -------------------------------------------------------------

DialogRequest to_request(DialogEvent event) {
  // The visitor takes each alternative by mutable reference so that strings and specifications are
  // moved out of the by-value event. The closing else serves AllValues; a new DialogEvent
  // alternative without its own branch would land there too.
  return std::visit(
      [](auto& e) -> DialogRequest {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, DialogEvent::Reset>) {
          return {DialogRequest::CancelAll{}};
        } else if constexpr (std::is_same_v<E, DialogEvent::ListTypes>) {
          return {DialogRequest::AskTypes{}};
        } else if constexpr (std::is_same_v<E, DialogEvent::ListProperties>) {
          return {DialogRequest::AskProperties{std::move(e.type)}};
        } else if constexpr (std::is_same_v<E, DialogEvent::ListFields>) {
          return {DialogRequest::AskFields{std::move(e.type)}};
        } else if constexpr (std::is_same_v<E, DialogEvent::ListDefaults>) {
          // Default views are asked for as roles. The adapter's Roles answer comes back through
          // from_adapter as DefaultNames.
          return {DialogRequest::AskRoles{std::move(e.type)}};
        } else if constexpr (std::is_same_v<E, DialogEvent::LoadDefault>) {
          return {DialogRequest::AskDefaults{std::move(e.type), std::move(e.name), e.quiet}};
        } else if constexpr (std::is_same_v<E, DialogEvent::FetchPreview>) {
          return {DialogRequest::Preview{std::move(e.spec)}};
        } else if constexpr (std::is_same_v<E, DialogEvent::ScopeValues>) {
          return {DialogRequest::AskLocalValues{std::move(e.field_id)}};
        } else {
          return {DialogRequest::AskValues{std::move(e.field_id), std::move(e.spec)}};
        }
      },
      event.v);
}

// Reverse direction of to_request: payloads are moved out of the by-value event, and the closing
// else takes the alternative with no branch of its own, the failed preview.
std::optional<DialogInput> from_adapter(AdapterEvent event) {
  using I = DialogInput;
  return std::visit(
      [](auto& e) -> std::optional<DialogInput> {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, AdapterEvent::Types>) {
          return I{I::Types{std::move(e.types)}};
        } else if constexpr (std::is_same_v<E, AdapterEvent::Properties>) {
          return I{I::Properties{std::move(e.answer)}};
        } else if constexpr (std::is_same_v<E, AdapterEvent::Fields>) {
          return I{I::Fields{std::move(e.data_type), std::move(e.fields)}};
        } else if constexpr (std::is_same_v<E, AdapterEvent::Roles>) {
          // Only the role ids are kept. They serve both as menu labels and as the name sent back
          // in LoadDefault.
          std::vector<std::string> names;
          for (auto& r : e.roles) names.push_back(r.id);
          return I{I::DefaultNames{std::move(names)}};
        } else if constexpr (std::is_same_v<E, AdapterEvent::Defaults>) {
          // Each specification is moved into an optional because DefaultSpec can hold absent
          // entries; adopt_input checks the first one before it reads it. The adapter's flag
          // becomes the quiet mark.
          std::vector<std::optional<DataViewSpec>> specs(std::make_move_iterator(e.specs.begin()),
                                                         std::make_move_iterator(e.specs.end()));
          return I{I::DefaultSpec{std::move(e.role), std::move(specs), e.flag}};
        } else if constexpr (std::is_same_v<E, AdapterEvent::Notice>) {
          return I{I::Notice{std::move(e.text)}};
        } else if constexpr (std::is_same_v<E, AdapterEvent::Values>) {
          return I{I::AllValues{std::move(e.field_id), std::move(e.values)}};
        } else if constexpr (std::is_same_v<E, AdapterEvent::ValuesFailed>) {
          return I{I::ValuesFailed{std::move(e.field_id), std::move(e.text)}};
        } else if constexpr (std::is_same_v<E, AdapterEvent::LocalValues>) {
          return I{I::ScopeValues{std::move(e.field_id), std::move(e.values)}};
        } else if constexpr (std::is_same_v<E, AdapterEvent::PreviewTree>) {
          // Both preview shapes end in one PreviewData. The kind must be recorded here, since it
          // later picks the retired list for the rows and is handed to the next build request.
          return I{I::PreviewData{std::move(e.spec), dataview_pane::BuildKind::Tree, std::move(e.rows)}};
        } else if constexpr (std::is_same_v<E, AdapterEvent::PreviewPivot>) {
          return I{I::PreviewData{std::move(e.spec), dataview_pane::BuildKind::Pivot, std::move(e.rows)}};
        } else {
          return I{I::PreviewFailed{std::move(e.text)}};
        }
      },
      event.kind);
}

dataview_pane::BuiltView build::run_from_job(const PreviewRequest& request) {
  static const dataview::Rows kEmpty{dataview::TreeRows{}};
  const dataview::Rows& rows = request.data ? *request.data : kEmpty;
  // The request's serial goes into the build so that adopt_input can tell a current result from an
  // outdated one.
  return dataview_pane::build::build_stages(rows, request.spec, request.serial, request.settings, false, {}, nullptr);
}

// ---- construction and opening --------------------------------------------------

ConfigDialog::ConfigDialog(const ui_core::Date& today, text_engine::FontSystem& fonts)
    : picker(dataview_config::FieldPicker::make(fonts)),
      inspector(dataview_config::Inspector::make()),
      data(dataview_config::DataPanel::make(today, fonts)),
      charts(dataview_config::ChartsPanel::make(fonts)),
      table(dataview_config::TablePanel::make(fonts)),
      source(dataview_config::SourcePanel::make(fonts)),
      frame(ui_core::FloatingFrame::new_sized("Configure view", 1060, 680)),
      draft(dataview::Draft::from_spec(baseline)),
      fonts_(&fonts) {
  // The initialisers above run in the header's declaration order, where baseline precedes draft,
  // so the first draft is made from an already constructed specification. Moving draft ahead of
  // baseline in the class would read an object that does not exist yet.
  frame.has_close = true;
  frame.resize = ui_core::ResizeMode::All;
  frame.min_size = {860, 560};
}

ConfigDialog ConfigDialog::make(const ui_core::Date& today, text_engine::FontSystem& fonts) {
  return ConfigDialog(today, fonts);
}

// A move copies the fonts_ pointer, so the font system given to make must outlive whichever dialog
// object ends up with it.
ConfigDialog::~ConfigDialog() = default;
ConfigDialog::ConfigDialog(ConfigDialog&&) = default;
ConfigDialog& ConfigDialog::operator=(ConfigDialog&&) noexcept = default;

// The source panel's link label changes at once; the inspector receives both texts at the next
// sync_panels.
void ConfigDialog::set_status(std::optional<std::string> text, std::optional<std::string> link) {
  status_text = std::move(text);
  status_link = std::move(link);
  source.set_open_label(status_link);
  dirty = true;
}

// The catalogue kept in the source panel is also what feed_spec searches, so new feeds can change
// the answer of can_submit without any edit to the draft.
void ConfigDialog::set_feeds(dataview::FeedCatalogue feeds) {
  if (source.set_feeds(std::move(feeds))) dirty = true;
}

// Takes the same route into the picker as a Fields answer, but without that answer's check against
// the draft's data type.
void ConfigDialog::set_resolved_fields(std::vector<dataview::FieldSpec> fields) {
  picker.set_available(std::move(fields));
}

void ConfigDialog::set_viewer_sorts(std::vector<std::string> ids) { picker.set_viewer_sorts(std::move(ids)); }

// Opens the dialog on a specification. The columns, the source context and incoming_look have to
// be set beforehand: each is consumed here and reset, so a second begin without them starts from
// defaults.
void ConfigDialog::begin(DataViewSpec spec) {
  baseline = std::move(spec);
  draft = dataview::Draft::from_spec(baseline);
  // One incoming look fills two places: baseline_look is what revert returns to, look is what the
  // table panel edits.
  baseline_look = incoming_look;
  look = incoming_look;
  incoming_look = TableLook{};
  // With no context from the host the view counts as the card's own, with no feed, notice or held
  // specification.
  SourceContext c = context ? std::move(*context) : SourceContext{};
  context.reset();
  feed_choice = c.feed ? FeedChoice{FeedChoice::Kind::Feed, *c.feed} : FeedChoice{};
  // Stays fixed while the dialog is open: revert, can_submit, submit and the source notice compare
  // the current choice with it.
  initial_feed = feed_choice;
  feed_spec_held = std::move(c.feed_spec);
  feed_notice = std::move(c.feed_notice);
  expand_to = c.expand_to;
  baseline_expand_to = c.expand_to;
  show_changes = c.show_changes;
  // A feed view that has no data type of its own starts from the published specification. This
  // must follow the assignments of initial_feed and feed_spec_held, which feed_spec falls back on
  // when the catalogue has no specification for the feed.
  if (feed_choice.is_feed() && baseline.data_spec.type.empty()) {
    if (auto published = feed_spec(feed_choice.feed)) draft = draft_named(*published, draft.name);
  }
  close_panels_popups();
  table.set_columns(std::exchange(columns, {}));
  tab = kData;
  open = true;
  // The previous opening's preview goes to the retired lists instead of being destroyed on the
  // frame thread, and clearing it makes the first chart request fetch fresh rows.
  if (preview_spec) retired.specs.push_back(std::move(*preview_spec));
  preview_spec.reset();
  if (preview_data) {
    auto& list = preview_data->first == dataview_pane::BuildKind::Pivot ? retired.pivot_data : retired.tree_data;
    list.push_back(std::move(preview_data->second));
  }
  preview_data.reset();
  // Raises the serial, so a build still running for the previous opening is recognised as stale
  // when it arrives.
  cancel_preview();
  defaults_menu.open = false;
  data.set_note(std::nullopt);
  data.adopt_properties({dataview_config::PropertyListing::State::Pending, {}, {}});
  // Requests left from an earlier opening are dropped. Reset has to be first in the new queue,
  // because it cancels the adapter's outstanding work and would otherwise cancel the questions
  // queued after it.
  outbox.clear();
  outbox.push_back({DialogEvent::Reset{}});
  outbox.push_back({DialogEvent::ListTypes{}});
  if (!draft.data_spec.type.empty()) {
    outbox.push_back({DialogEvent::ListProperties{draft.data_spec.type}});
    outbox.push_back({DialogEvent::ListFields{draft.data_spec.type}});
  } else {
    // Without a type no property request is sent and no answer will come, so the listing is set to
    // an empty Listed state; Pending would never end.
    data.adopt_properties({dataview_config::PropertyListing::State::Listed, {}, {}});
  }
  frame.open();
  // Comes last, when the draft, source choice and tab are settled. The tab is Data at this point,
  // so this sync requests no chart preview.
  sync_panels();
}

void ConfigDialog::close_panels_popups() {
  source.close_menu();
  source.pointer_leave();
  table.close_popups();
}

// ---- lifecycle -----------------------------------------------------------------

void ConfigDialog::close() {
  // Once open is false, adopt_input discards late answers and retires late builds. The draft and
  // baselines stay as they were until the next begin.
  open = false;
  defaults_menu.open = false;
  frame.close();
  cancel_preview();
}

// Returns to the state begin stored, including the source choice and expansion, and leaves the
// dialog open.
void ConfigDialog::revert() {
  draft = dataview::Draft::from_spec(baseline);
  look = baseline_look;
  feed_choice = initial_feed;
  expand_to = baseline_expand_to;
  sync_panels();
}

bool ConfigDialog::dismiss_popups() {
  if (!open) return false;
  // The defaults menu is tested before the tab's own popups, so one Escape closes just the menu.
  if (defaults_menu.open) {
    defaults_menu.open = false;
    return true;
  }
  bool closed = false;
  switch (tab) {
    case kFields:
      // Short-circuit evaluation lets one key press undo one thing: a running drag first, then an
      // inspector popup, then the search focus.
      closed = picker.cancel_drag() || inspector.close_popups() || picker.blur_search();
      break;
    case kCharts:
      closed = charts.close_popups();
      break;
    case kTable:
      closed = table.close_popups();
      break;
    case kData:
      // The data panel's popups are considered only while the view is the card's own, the same
      // condition under which popup_owner lets them take the pointer.
      closed = source.close_menu() || (feed_choice.kind == FeedChoice::Kind::ThisCard && data.close_popups(*fonts_));
      break;
  }
  // With nothing smaller to dismiss, the dialog itself closes. The result is still true, since the
  // dialog was open when the key arrived.
  if (!closed) close();
  return true;
}

// The catalogue wins over the specification the host handed over, and the latter counts only for
// the feed the dialog was opened with. None means that no published specification is known for the
// address.
std::optional<DataViewSpec> ConfigDialog::feed_spec(const wire::FeedAddress& feed) const {
  if (const auto* listed = source.catalogue.find(feed); listed && listed->spec) return *listed->spec;
  if (initial_feed.is_feed() && initial_feed.feed == feed && feed_spec_held) return *feed_spec_held;
  return std::nullopt;
}

bool ConfigDialog::can_submit() const {
  if (blank(draft.name)) return false;
  switch (feed_choice.kind) {
    case FeedChoice::Kind::ThisCard:
      return true;
    case FeedChoice::Kind::Unchosen:
      return false;
    case FeedChoice::Kind::Feed:
      break;
  }
  // A notice blocks submission only for the feed it came with; choosing another feed lifts the
  // block.
  if (feed_choice == initial_feed && feed_notice) return false;
  if (feed_spec(feed_choice.feed)) return true;
  // With no published specification known, submit falls back on the baseline, which is usable only
  // if it names a data type.
  return !baseline.data_spec.type.empty();
}

DialogOutcome ConfigDialog::submit() {
  // A refused submission returns the None outcome and leaves the dialog open with its edits.
  if (!can_submit()) return {};
  DialogOutcome::Submitted out;
  out.spec = draft.to_spec();
  out.look = look;
  if (feed_choice.is_feed()) {
    // The fallback matches the last test in can_submit, so the baseline used here has a data type.
    const DataViewSpec published = feed_spec(feed_choice.feed).value_or(baseline);
    // A followed feed receives a presentation derived from the published specification and the
    // edited one, alongside the full specification in the outcome.
    dataview::Presentation p = dataview::feed::derive_presentation(published, out.spec);
    // Only kind 1 carries a level: kind 1 with level 3 submits 3, while kind 2 submits no value.
    p.expand_to = expand_to.kind == 1 ? std::optional<std::uint32_t>(expand_to.level) : std::nullopt;
    // The show_changes value came with the original feed, so it is left out when the user has
    // switched to another one.
    if (feed_choice == initial_feed) p.show_changes = show_changes;
    out.feed = std::make_pair(feed_choice.feed, std::move(p));
  }
  close();
  return {std::move(out)};
}

void ConfigDialog::select_tab(Tab t) {
  tab = t;
  dirty = true;
  // Switching tabs does not pass through sync_panels, so the preview has to be requested here.
  if (t == kCharts) request_preview();
}

// ---- draft edits -----------------------------------------------------------------

void ConfigDialog::set_draft(dataview::Draft next) {
  // Shared end of most draft edits: replace the draft, then sync every panel. On the Charts tab
  // that sync also asks for a new preview, so a single edit must not call this more often than it
  // needs.
  draft = std::move(next);
  sync_panels();
}

void ConfigDialog::apply_data_edit(dataview_config::DataEdit edit) {
  using E = dataview_config::DataEdit;
  if (auto* n = std::get_if<E::SetName>(&edit.v)) return set_draft(draft.with_name(std::move(n->name)));
  if (auto* t = std::get_if<E::SetType>(&edit.v)) {
    // A type change replaces the draft directly and syncs at the end, after the preview has been
    // cleared and the properties set to pending; syncing earlier could reuse rows of the old type
    // on the Charts tab.
    draft = draft.with_data_type(t->type);
    if (preview_spec) retired.specs.push_back(std::move(*preview_spec));
    preview_spec.reset();
    preview_data.reset();
    data.set_note(std::nullopt);
    data.adopt_properties({dataview_config::PropertyListing::State::Pending, {}, {}});
    outbox.push_back({DialogEvent::ListProperties{t->type}});
    outbox.push_back({DialogEvent::ListFields{t->type}});
    // Asks for the new type's "Default" view quietly: if one arrives it replaces the draft, and if
    // none exists the user sees no note.
    outbox.push_back({DialogEvent::LoadDefault{t->type, "Default", true}});
    return sync_panels();
  }
  if (auto* l = std::get_if<E::SetIncludeLeaves>(&edit.v)) {
    dataview::Draft d = draft;
    d.include_leaves = l->on;
    return set_draft(std::move(d));
  }
  if (auto* s = std::get_if<E::SetShowTotals>(&edit.v)) {
    dataview::Draft d = draft;
    d.show_totals = s->on;
    return set_draft(std::move(d));
  }
  // Only asks for the names. The draft stays as it is until the DefaultNames and DefaultSpec
  // answers have come back.
  if (std::holds_alternative<E::LoadDefaults>(edit.v)) {
    data.set_note(std::nullopt);
    outbox.push_back({DialogEvent::ListDefaults{draft.data_spec.type}});
    return;
  }
  // SetProperty is the one alternative left. An alternative added without a branch above would
  // make this get throw.
  auto& p = std::get<E::SetProperty>(edit.v);
  set_draft(draft.with_data_spec(dataview::with_property(draft.data_spec, p.id, std::move(p.value))));
}

void ConfigDialog::drain_data_edits() {
  // Edits are applied in the order the panel returns them, each working on the draft the one
  // before it left.
  for (auto& e : data.take_edits()) apply_data_edit(std::move(e));
}

DialogOutcome ConfigDialog::apply_source_action(dataview_config::SourceAction action) {
  using A = dataview_config::SourceAction;
  if (auto* t = std::get_if<A::ChooseTopic>(&action.v)) {
    const wire::FeedAddress feed{t->feed.channel, t->feed.topic};
    // When the catalogue lists a specification, the draft takes it over under the user's name and
    // the preview is cleared, which forces a fetch. Otherwise the draft is kept and only the feed
    // choice changes.
    if (const auto* listed = source.catalogue.find(feed); listed && listed->spec) {
      draft = draft_named(*listed->spec, draft.name);
      preview_spec.reset();
      preview_data.reset();
    }
    feed_choice = FeedChoice{FeedChoice::Kind::Feed, feed};
  } else if (auto* m = std::get_if<A::ChooseMode>(&action.v)) {
    if (m->mode == dataview_config::SourceMode::AFeed) {
      // Going back to feed mode restores the feed the dialog opened with. A card that had none
      // gets Unchosen, which can_submit refuses until a topic is picked.
      feed_choice = initial_feed.is_feed() ? initial_feed : FeedChoice{FeedChoice::Kind::Unchosen, {}};
    } else {
      feed_choice = FeedChoice{};
    }
  } else if (std::holds_alternative<A::KeepOwn>(action.v)) {
    // Detaching changes the source alone; the draft keeps whatever it took from the feed.
    feed_choice = FeedChoice{};
  } else if (std::holds_alternative<A::Publish>(action.v)) {
    // Publishing and opening a feed leave the dialog, so they return before the panel sync below.
    DataViewSpec spec = draft.to_spec();
    close();
    return {DialogOutcome::Publish{std::move(spec)}};
  } else {
    const auto& f = std::get<A::OpenFeed>(action.v).feed;
    close();
    return {DialogOutcome::OpenFeed{{f.channel, f.topic}}};
  }
  sync_panels();
  return {};
}

void ConfigDialog::apply_picker_edit(dataview_config::PickerAction edit) {
  using A = dataview_config::PickerAction;
  if (auto* add = std::get_if<A::AddToColumns>(&edit.v)) {
    // An id the picker does not know adds nothing.
    if (auto def = picker.available_field(add->id)) set_draft(draft.add_field(Placement::Columns, std::move(*def)));
  } else if (auto* place = std::get_if<A::Place>(&edit.v)) {
    auto def = picker.available_field(place->id);
    // The number comes from the picker and is cast to Placement, so values above 3 are ignored.
    // The definition may be absent and is passed on as an optional.
    if (place->placement <= 3)
      set_draft(draft.move_field(place->id, std::move(def), static_cast<Placement>(place->placement),
                                 static_cast<std::size_t>(place->index)));
  } else if (auto* remove = std::get_if<A::Remove>(&edit.v)) {
    const auto pos = draft.find_field(remove->id);
    if (pos.found()) set_draft(draft.remove_at(static_cast<Placement>(pos.placement), pos.index));
  } else {
    dataview::Draft d = draft;
    d.pivot = std::get<A::SetPivot>(edit.v).pivot;
    set_draft(std::move(d));
  }
  // set_draft has already rebound the inspector, but the branches that change nothing have not,
  // such as a placement of 4 or an unknown id.
  inspect_selected();
}

void ConfigDialog::apply_strip_action(const dataview_config::StripOutcome& action) {
  using S = dataview_config::StripOutcome;
  if (const auto* sel = std::get_if<S::Select>(&action.v)) {
    picker.select_row(sel->placement, static_cast<std::size_t>(sel->index));
    inspect_selected();
  } else if (const auto* clear = std::get_if<S::Clear>(&action.v)) {
    const auto pos = draft.find_field(clear->field_id);
    // The chip may refer to a field that has since left the draft, and codes above 3 must not
    // reach the cast to ChipKind.
    if (!pos.found() || clear->clear_code > 3) return;
    const auto placement = static_cast<Placement>(pos.placement);
    dataview::FieldSpec cleared = dataview::without_chip(draft.placement(placement)[pos.index],
                                                         static_cast<dataview::ChipKind>(clear->clear_code));
    set_draft(draft.replace_field(placement, pos.index, std::move(cleared)));
  }
}

DialogOutcome ConfigDialog::edit_field(dataview_config::InspectorEdit action) {
  using A = dataview_config::InspectorEdit;
  if (auto* r = std::get_if<A::ReplaceField>(&action.v)) {
    const auto pos = draft.find_field(r->field.id);
    // The field is looked up by the id of its replacement, so an edit for a field no longer in the
    // draft has no effect.
    if (pos.found()) set_draft(draft.replace_field(static_cast<Placement>(pos.placement), pos.index, r->field));
  } else if (auto* m = std::get_if<A::MoveField>(&action.v)) {
    const auto pos = draft.find_field(m->id);
    if (!pos.found() || m->placement > 3) return {};
    const auto to = static_cast<Placement>(m->placement);
    // The current length of the target placement is the insertion index, so a placement with two
    // fields is given index 2, its end.
    set_draft(draft.place_field(static_cast<Placement>(pos.placement), pos.index, to, draft.placement(to).size()));
  } else if (auto* s = std::get_if<A::FilterOpened>(&action.v)) {
    // Opening a filter asks for local values, without a specification; LoadAllValues below asks
    // the service and needs one.
    outbox.push_back({DialogEvent::ScopeValues{s->id}});
  } else if (auto* all = std::get_if<A::LoadAllValues>(&action.v)) {
    // Only the draft's data spec matters to the service here.
    DataViewSpec scope;
    scope.data_spec = draft.data_spec;
    outbox.push_back({DialogEvent::AllValues{all->id, std::move(scope)}});
  } else if (std::holds_alternative<A::EditSubscription>(action.v) && feed_choice.is_feed()) {
    const wire::FeedAddress feed = feed_choice.feed;
    close();
    return {DialogOutcome::OpenFeed{feed}};
  }
  return {};
}

void ConfigDialog::apply_chart_edit(std::optional<dataview::ChartSpec> edit) {
  // An empty edit means the chart panel changed nothing, so neither a sync nor a preview request
  // follows.
  if (!edit) return;
  set_draft(draft.with_chart(dataview::ChartCarry{std::move(*edit)}));
}

void ConfigDialog::apply_table_edit(const dataview_config::TableEdit& edit) {
  switch (edit.kind) {
    case 0: look.zebra = edit.checked; break;
    case 1: look.row_lines = edit.checked; break;
    case 2: look.col_lines = edit.checked; break;
    case 3: look.pinned_columns = edit.count; break;
    case 4: look.fit_tree_column = edit.checked; break;
    // Expansion is kept apart from the look, because submit sends it inside the feed's
    // presentation.
    case 5: expand_to = edit.expand; break;
    // An unknown kind returns before the sync, leaving the look and the panels untouched.
    default: return;
  }
  sync_panels();
}

// ---- panel sync --------------------------------------------------------------------

void ConfigDialog::inspect_selected() {
  // Stays empty when nothing is selected or the selected field is no longer in the draft; binding
  // the empty subject then replaces the earlier one.
  std::optional<dataview_config::InspectorSubject> subject;
  if (picker.selected_id) {
    const auto pos = draft.find_field(*picker.selected_id);
    if (pos.found() && pos.index < draft.placement(static_cast<Placement>(pos.placement)).size()) {
      // The subject carries the placement choices the pivot switch allows.
      subject = dataview_config::inspector::inspect_field(draft, pos.placement, pos.index,
                                                          picker.available_field(*picker.selected_id));
    }
  }
  inspector.bind(std::move(subject), *fonts_);
}

// Pushes the dialog's state into every panel. It copies from the draft, the look and the source
// choice outward, so an edit must be stored in those before this runs.
void ConfigDialog::sync_panels() {
  const bool follows = feed_choice.is_feed();
  picker.set_feed_owned(follows ? dataview_config::PickerMode::FeedOwned : dataview_config::PickerMode::Editable);
  inspector.set_feed_owned(follows);
  inspector.set_feed_note(status_text);
  inspector.set_link_text(status_link);
  // The expansion setting applies to followed feeds. A card's own view shows kind 2, the kind
  // submit turns into no level.
  table.set_expand(follows ? expand_to : ExpandSetting{2, 0});
  dataview_config::SourceState state;
  if (follows) {
    state.followed = dataview_config::FeedRef{feed_choice.feed.channel, feed_choice.feed.topic};
  } else if (feed_choice.kind == FeedChoice::Kind::ThisCard && initial_feed.is_feed()) {
    // Set when the user has detached a view that opened on a feed, so the source panel still knows
    // which feed was left.
    state.detached = dataview_config::FeedRef{initial_feed.feed.channel, initial_feed.feed.topic};
  }
  if (feed_choice == initial_feed && initial_feed.is_feed()) state.notice = feed_notice;
  // Unchosen also maps to AFeed: the panel stays in feed mode with neither a followed nor a
  // detached feed.
  state.mode = feed_choice.kind == FeedChoice::Kind::ThisCard ? dataview_config::SourceMode::ThisCard
                                                              : dataview_config::SourceMode::AFeed;
  source.sync(state);
  picker.sync(draft, *fonts_);
  strip.sync(draft.shaping_chips());
  // Reads the picker's selection and available fields, so it runs after the picker's own sync.
  inspect_selected();
  data.sync(draft.to_spec(), *fonts_);
  charts.sync(draft, *fonts_);
  table.sync(look);
  // The guard keeps a sync of a closed dialog from queuing traffic.
  if (open && tab == kCharts) request_preview();
  dirty = true;
}

// ---- traffic and preview -------------------------------------------------------------

void ConfigDialog::adopt_input(DialogInput input) {
  using I = DialogInput;
  // After closing, a finished build is still handed to the retired list because it is slow to
  // drop; other answers are simply discarded.
  if (!open) {
    if (auto* built = std::get_if<I::PreviewBuilt>(&input.v)) retired.stale.push_back(std::move(built->result));
    return;
  }
  std::visit(
      [&](auto& in) {
        using T = std::decay_t<decltype(in)>;
        if constexpr (std::is_same_v<T, I::Types>) {
          data.adopt_types(std::move(in.list));
          data.sync(draft.to_spec(), *fonts_);
        } else if constexpr (std::is_same_v<T, I::Properties>) {
          dataview_config::PropertyListing listing;
          if (auto* list = std::get_if<std::vector<dataview::PropertySpecDto>>(&in.answer)) {
            listing.state = dataview_config::PropertyListing::State::Listed;
            listing.specs = std::move(*list);
          } else {
            listing.state = dataview_config::PropertyListing::State::Failed;
            listing.error = std::move(std::get<std::string>(in.answer));
          }
          data.adopt_properties(std::move(listing));
          data.sync(draft.to_spec(), *fonts_);
        } else if constexpr (std::is_same_v<T, I::Fields>) {
          if (in.type != draft.data_spec.type) return;  // an answer for a type the user has left
          picker.set_available(std::move(in.list));
          // The selected field's definition may have just arrived or changed, so the inspector is
          // bound again.
          inspect_selected();
        } else if constexpr (std::is_same_v<T, I::DefaultNames>) {
          // No names gives a note, one name is loaded at once, and two or more open the menu.
          if (in.names.empty()) {
            data.set_note("No default views are available");
          } else if (in.names.size() == 1) {
            outbox.push_back({DialogEvent::LoadDefault{draft.data_spec.type, in.names[0], false}});
          } else {
            open_defaults_menu(in.names);
          }
        } else if constexpr (std::is_same_v<T, I::DefaultSpec>) {
          // Only the first specification is used. It replaces the whole draft, name included,
          // unlike a feed's specification, which keeps the user's name.
          if (!in.specs.empty() && in.specs.front()) {
            draft = dataview::Draft::from_spec(*in.specs.front());
            if (!in.quiet) data.set_note("Defaults loaded (" + in.name + ")");
            sync_panels();
          } else if (!in.quiet) {
            data.set_note("No default views are available");
          }
        } else if constexpr (std::is_same_v<T, I::Notice>) {
          data.set_note(std::move(in.text));
        } else if constexpr (std::is_same_v<T, I::ScopeValues>) {
          inspector.set_values_b(in.field_id, std::move(in.values));
        } else if constexpr (std::is_same_v<T, I::AllValues>) {
          inspector.set_values(in.field_id, std::move(in.values));
        } else if constexpr (std::is_same_v<T, I::ValuesFailed>) {
          // Here adopt_preview carries the failure text for a field's values; the chart preview is
          // not involved.
          inspector.adopt_preview(in.field_id, std::move(in.text));
        } else if constexpr (std::is_same_v<T, I::PreviewData>) {
          install_preview_data(std::move(in.spec), in.kind, std::move(in.data));
        } else if constexpr (std::is_same_v<T, I::PreviewFailed>) {
          charts.set_preview_status({dataview_config::PreviewStatus::Kind::Failed, std::move(in.text)});
        } else {
          auto& built = in.result;
          // A result is current only if its serial equals the latest one. If 5 was queued and a
          // cancel raised the counter to 6, result 5 is retired and the chart on screen stays.
          if (built.serial != preview_serial || !built.chart) {
            retired.stale.push_back(std::move(built));
            return;
          }
          // The model that the charts panel hands back is retired instead of being destroyed in
          // this frame.
          retired.models.push_back(charts.adopt_preview(std::move(*built.chart)));
          built.chart.reset();
          built.publish();
          if (built.shared_pivot) retired.pivots.push_back(std::move(built.shared_pivot));
          if (built.shared_tree) retired.trees.push_back(std::move(built.shared_tree));
          charts.set_preview_status({});
        }
      },
      input.v);
}

void ConfigDialog::open_defaults_menu(const std::vector<std::string>& names) {
  defaults_labels.clear();
  float width = 120;
  std::vector<ui_core::MenuItem> items;
  for (const auto& name : names) {
    ui_core::Label l = ui_core::Label::make(name, 13, 18, *fonts_);
    l.layout(*fonts_);
    // The width starts at 120 and grows to the widest label, rounded up: a widest label of 143.2
    // gives 144.
    width = std::max(width, std::ceil(l.width(*fonts_)));
    defaults_labels.push_back(std::move(l));
    items.push_back({name, name, {}, true});
  }
  // The first metric works out as max(18 + 8, 24) = 26, the same as the header's default. The 18
  // matches the value given to the labels above and should change together with it.
  menu_metrics = {std::max(18.0f + 8.0f, 24.0f), 8, 6, width};
  const ui_core::Rect anchor = data.defaults_anchor();
  // The menu starts 4 below the anchor: an anchor at y 100 with height 24 puts it at y 128.
  defaults_menu = ui_core::Menu::single(anchor.x, anchor.y + anchor.height + 4, std::move(items));
  defaults_menu.open = true;
  // Buttons 4 to 6 are Submit, Revert and Cancel. The open menu takes the pointer alone, so a
  // hover or press mark left on them would otherwise linger.
  for (std::size_t k = 4; k < buttons.size(); ++k) buttons[k].hover = buttons[k].pressed = false;
}

void ConfigDialog::request_preview() {
  DataViewSpec s = draft.to_spec();
  // The draft is compared with the specification the rows were fetched for. Unless the difference
  // is structural, the rows held are built again under the new specification, with no service
  // call.
  if (preview_spec && preview_data && dataview::SpecChange::classify(*preview_spec, s) != dataview::SpecChange::Structural) {
    queue_preview(std::move(s), preview_data->first, preview_data->second);
    return;
  }
  outbox.push_back({DialogEvent::FetchPreview{std::move(s)}});
  charts.set_preview_status({dataview_config::PreviewStatus::Kind::Running, {}});
}

std::uint64_t ConfigDialog::install_preview_data(DataViewSpec spec, dataview_pane::BuildKind kind,
                                                 dataview::SharedRows rows) {
  // Rows being replaced are retired by the kind they were stored with, which can differ from the
  // kind now arriving.
  if (preview_data) {
    auto& list = preview_data->first == dataview_pane::BuildKind::Pivot ? retired.pivot_data : retired.tree_data;
    list.push_back(std::move(preview_data->second));
  }
  preview_spec = spec;
  // Specification and rows are stored together, because request_preview judges reuse by comparing
  // against this pair.
  preview_data = std::make_pair(kind, rows);
  return queue_preview(std::move(spec), kind, std::move(rows));
}

std::uint64_t ConfigDialog::queue_preview(DataViewSpec spec, dataview_pane::BuildKind kind, dataview::SharedRows rows) {
  // There is one pending slot: a newer request overwrites one the host has not taken, and the
  // raised serial outdates one already being built.
  ++preview_serial;
  // The chart settings are copied now, so the job does not read the charts panel from another
  // thread.
  dataview_pane::ChartSettings settings = charts.view.config;
  pending_preview = PreviewRequest{std::move(spec), std::move(settings), kind, std::move(rows), preview_serial};
  return preview_serial;
}

void ConfigDialog::cancel_preview() {
  // Clearing the slot stops a request that has not been taken yet; raising the serial deals with
  // one already handed to the host, whose result will no longer match.
  ++preview_serial;
  pending_preview.reset();
}

}  // namespace dataview_tab
