#pragma once
// The factory arms: one row per kind in each family's table, naming the kind and the routine
// that reads its parameters, builds its state and boxes it. The frame (name lookup, aliases)
// lives in factory.cpp; the helpers here are the shapes most rows share. Adding a kind means its
// own file under indicators/ and one row in its family's table; the slot-rule test then checks
// its interface answers.
#include <concepts>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::arms {

// A request after name lookup: `kind` is the canonical name every message carries.
struct ArmRequest {
    std::string_view kind;
    std::span<const double> params;
    std::optional<std::string_view> reference;
};

using FactoryArm = FactoryResult (*)(const ArmRequest&);

struct ArmRow {
    std::string_view kind;
    FactoryArm build;
};

// The family tables, each in the order of the catalogue.
std::span<const ArmRow> trend_arms();         // trend, momentum and cycle kinds
std::span<const ArmRow> volatility_arms();    // volatility, volume, statistics and risk kinds
std::span<const ArmRow> pattern_arms();       // candlestick, chart and DeMark pattern kinds
std::span<const ArmRow> cross_market_arms();  // two-market, order-book, derivatives, breadth, profile-style

// Moves a built state into its box, or turns the constructor's refusal into "{kind}: {text}".
template <std::derived_from<Indicator> Kind>
FactoryResult box(const ArmRequest& request, std::expected<Kind, IndicatorError>&& built) {
    auto state = prefix_kind_error(request.kind, std::move(built));
    if (!state) return std::unexpected(std::move(state.error()));
    return std::make_unique<Kind>(std::move(*state));
}

// The kinds that compare two markets: after the parameters and the construction, the reference
// rule; the state keeps its own copy of the reference text in its `reference` member.
template <std::derived_from<Indicator> Kind>
FactoryResult box_pair(const ArmRequest& request, std::expected<Kind, IndicatorError>&& built) {
    auto state = prefix_kind_error(request.kind, std::move(built));
    if (!state) return std::unexpected(std::move(state.error()));
    auto reference = require_reference(request.kind, request.reference);
    if (!reference) return std::unexpected(std::move(reference.error()));
    state->reference = std::string(*reference);
    return std::make_unique<Kind>(std::move(*state));
}

// Kinds without parameters.
template <std::derived_from<Indicator> Kind>
FactoryResult no_param_arm(const ArmRequest& request) {
    return box(request, Kind::create());
}

// Kinds whose one parameter is the period, read as a whole number and handed to Kind::create.
template <std::derived_from<Indicator> Kind>
FactoryResult period_arm(const ArmRequest& request) {
    const auto n = param_usize(request.params, 0, request.kind);
    if (!n) return std::unexpected(n.error());
    return box(request, Kind::create(*n));
}

}  // namespace tarvex::indicators::arms
