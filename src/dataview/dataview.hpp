#pragma once
// The data view model: a data view's specification and the per-user
// state beside it, with their exact JSON forms.
//
// Dashboards, subscriptions, agent tools, replay files and the configuration
// dialog all exchange views as JSON; the records here are the one C++ form of
// them, and their readers and writers are the one place that form is decided.
//
// Ownership and threads: every record is a plain value with no shared state;
// any thread may read, write or edit the values it owns (the tab's personal
// state is written both on the frame thread and in capture jobs).
//
// Never: return a partly read record, refuse a text or member only because
// this build does not name it, or write text that does not read back to an
// equal record.
//
// Headers:
//   dataview/enums.hpp  open enumerations (`AggregationType`, `SortOrder`,
//                       `ValueType`, `ColorBy`, `Orientation`, `ChartSource`,
//                       `BarStyle`), `ChartType`, `FilterLogic`,
//                       `ValuesBoundary`, `ViewMode`, `Wildcards`
//   dataview/spec.hpp   `DataViewSpec`, `DataSpec`, `PropertyValue`,
//                       `FieldSpec`, `WireCellType`, `WireFilter`,
//                       `ChartSpec`, `ChartCarry`, `SortKey`, `Presentation`,
//                       `DataViewViewState`, `TableState`, `SortDeviations`
//   dataview/reply.hpp  the one result set of a data request (`DataResult`
//                       with `TreeRows`, `PivotRows`, `RowNode`,
//                       `DataFailure`), `SharedRows`, `FieldValue`
//   dataview/catalogue.hpp  catalogue records and answers (`DataTypeDto`,
//                       `RoleSpecDto`, `PropertySpecDto`, `CatalogueReply`)
//   dataview/backend.hpp  the service as dashboards see it (`DataViewBackend`,
//                       `DataRequests`, `ViewRequestId`, `DataReply`)
//   dataview/mock.hpp   the mock data engine (`mock::MockEngine`), with
//                       mock_engine.hpp (evaluation) and mock_fixtures.hpp
//                       (catalogue, request checks, fixture rows)
//   dataview/text_order.hpp  label orderings and white-space stripping
//   dataview/draft.hpp  the Configure view draft with its field lists and
//                       chips, inspector and Charts tab models
//   dataview/data_tab.hpp  the Data tab's property rows and number checks
//   dataview/spec_change.hpp  change classification, field value lists
//   dataview/feed.hpp   feed presentation, header sort overrides
//   dataview/inspection.hpp  the change inspector's document
//   dataview/change_set.hpp  what changed between two builds (`ChangeSet`)
//   dataview/diff.hpp   the comparison of two builds at the shown precision

#include "dataview/backend.hpp"
#include "dataview/catalogue.hpp"
#include "dataview/change_set.hpp"
#include "dataview/data_tab.hpp"
#include "dataview/diff.hpp"
#include "dataview/draft.hpp"
#include "dataview/feed.hpp"
#include "dataview/inspection.hpp"
#include "dataview/enums.hpp"
#include "dataview/reply.hpp"
#include "dataview/spec.hpp"
#include "dataview/spec_change.hpp"
#include "dataview/text_order.hpp"
