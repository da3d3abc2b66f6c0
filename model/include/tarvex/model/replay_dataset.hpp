#pragma once
// Replay datasets: a JSON array of market events, read once when a replay source is built.
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex/model/event.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/symbol.hpp"

namespace tarvex::model {

// An event together with its market, in dataset order.
using MarketEvent = std::pair<Symbol, Event>;

// The events of the dataset that have a market, each with it; events without one (balance_update,
// subscribed, disconnected, reconnected) are dropped. Every failure carries a position.
JsonResult<std::vector<MarketEvent>> read_replay_events(std::string_view text);

// "replay dataset is not a JSON event array: {}" around an error's display text.
std::string replay_dataset_error_text(const JsonError& error);

// read_replay_events with its failure turned into the text above; the source factory reports
// that text as an invalid source.
std::expected<std::vector<MarketEvent>, std::string> read_replay_dataset(std::string_view text);

}  // namespace tarvex::model
