#pragma once
// The client's JSON layer: documents, the pull reader, record tables, writers.
//
// Every document the client exchanges or stores goes through here, so the
// rules are the same everywhere: objects keep their member order (a name
// given twice keeps its first place and takes the last value); numbers keep
// the text they were written with ("1.50" stays "1.50"; only the integer "-0"
// becomes "0"); records are read straight from text, or from a parsed
// `Value`, by one field table per record (record.hpp); errors carry exact
// texts and, from text, " at line {} column {}"; nesting is limited to 127
// open levels, and values that are only skipped are checked iteratively with
// no limit, since input is untrusted.
//
// Ownership and threads: there is no shared state. A `Value` owns its tree;
// a `Reader` borrows its text for its own lifetime and is used by one thread.
// Anything here may run on any thread.
//
// Never: convert a held number to floating point behind the caller's back,
// recurse over input that is only skipped, or keep a view into a text past
// the text's life (raw spans from `Reader::raw_value` and `value_text` borrow
// the text they were read from).
//
// Headers:
//   json/value.hpp   `Value`, `Object`, `Array`, `Number`, `value_eq`
//   json/error.hpp   `Error` (message, line, column, `display()`), found texts
//   json/reader.hpp  `Reader` (pull steps, `read_value`, `read_buffered`,
//                    `skip_value`, `raw_value`), `parse`, `value_text`
//   json/record.hpp  `Schema<R>` (optionally with a `catch_all` member),
//                    `field<Kind, &R::member>`, `Presence`, kinds (Text,
//                    Bool, Char, I64/U64/I32/U32, F64, F32, Any, Opt, List,
//                    Map, Record, StringMap, Untagged, NullableList,
//                    NullableMap, FiniteF32, Usize), `try_read`,
//                    `read_record`, `record_from_text`, `record_from_value`
//   json/document.hpp `DocumentWriter` (the writer's calls building a
//                    `Value`), `into_document`, `check_utf8`
//
// Number wording: the service's wire records describe a number found where
// something else was wanted as "number"; the view specification's records
// give its value ("integer `5`"). Pick it per reader (`NumberWording`).
//   json/writer.hpp  `Writer` (compact or pretty), `write_string`, `to_text`,
//                    `to_pretty_text`

#include "json/document.hpp"
#include "json/error.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
