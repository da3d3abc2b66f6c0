#pragma once
// The indicator factory: turns a kind name, positional parameters and an optional reference
// market into a boxed indicator. Every failure is a TerminalError::Config with the message
// the user reads after "invalid config: ".
#include <optional>
#include <span>
#include <string_view>

#include "tarvex/indicators/params.hpp"
#include "tarvex/model/indicator_spec.hpp"

namespace tarvex::indicators {

// Names are matched byte for byte; an alias builds its canonical kind, and every message names
// the canonical kind. Parameters beyond those the kind reads are ignored; none is defaulted.
FactoryResult create_indicator(std::string_view kind, std::span<const double> params,
                               std::optional<std::string_view> reference);
// The same for a request as read from a configuration or an AddIndicator command.
FactoryResult create_indicator(const model::IndicatorSpec& spec);

}  // namespace tarvex::indicators
