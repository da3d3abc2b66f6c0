#pragma once
// The two readers of replay datasets: a quick one for the form that recordings are exported in,
// and the general one behind it. Callers read datasets with read_replay_dataset; the two are
// public for the tests and the fuzz target, which hold them to each other.
#include <optional>
#include <string_view>
#include <vector>

#include "tarvex/model/replay_dataset.hpp"

namespace tarvex::model::detail {

// Reads a dataset whose events are trades, tickers, book snapshots and book deltas written as
// objects with "type" first and their fields in declaration order (whitespace between tokens is
// allowed), texts without escapes, decimals as JSON texts and integers of at most 18 digits.
// Whenever it succeeds, the general reader would give the same events; on anything else
// (another form, another event kind, any error) it gives none and the general reader decides.
std::optional<std::vector<MarketEvent>> read_canonical_events(std::string_view text);

// The general reader of every dataset text, with the exact errors and positions.
JsonResult<std::vector<MarketEvent>> read_events_in_general(std::string_view text);

}  // namespace tarvex::model::detail
