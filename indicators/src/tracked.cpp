/*
 * Builds labelled indicators from specs and feeds them inputs, keeping the newest value, its
 * components and a bounded series. Construction stops at the first spec that fails, while updates
 * carry the last value forward.
 */
#include "tarvex/indicators/tracked.hpp"

#include "tarvex/model/number_text.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators {

// Once a first value exists, the series gains one entry per input, even when the indicator gives
// none: answers none, 10, none, 12 store 10, 10, 12. The components are refreshed only with a new
// value, so they stay in step with last.
void TrackedIndicator::update(const IndicatorInput& input) {
    if (const auto value = indicator->update(input)) {
        last = value;
        const IndicatorOutputs components = indicator->outputs();
        outputs.assign(components.begin(), components.end());
    }
    if (last) series.push_evicting(*last);
}

// Gives kind(p0,p1) vs reference, with no spaces after the commas; the brackets or the reference
// part are left out when the spec has none.
std::string indicator_label(const model::IndicatorSpec& spec) {
    std::string label = spec.kind;
    if (!spec.params.empty()) {
        label += '(';
        for (size_t i = 0; i < spec.params.size(); ++i) {
            if (i != 0) label += ',';
            model::append_plain_number(label, spec.params[i]);
        }
        label += ')';
    }
    if (spec.reference) {
        label += " vs ";
        label += *spec.reference;
    }
    return label;
}

std::expected<TrackedIndicator, model::TerminalError> build_tracked_indicator(const model::IndicatorSpec& spec) {
    std::string label = indicator_label(spec);
    auto indicator = create_indicator(spec);
    if (!indicator) return std::unexpected(std::move(indicator.error()));
    TrackedIndicator tracked;
    tracked.label = std::move(label);
    tracked.indicator = std::move(*indicator);
    return tracked;
}

// Results follow the order of the specs; one failure discards those already built.
std::expected<std::vector<TrackedIndicator>, model::TerminalError> build_tracked_indicators(
    std::span<const model::IndicatorSpec> specs) {
    std::vector<TrackedIndicator> out;
    out.reserve(specs.size());
    for (const model::IndicatorSpec& spec : specs) {
        auto tracked = build_tracked_indicator(spec);
        if (!tracked) return std::unexpected(std::move(tracked.error()));
        out.push_back(std::move(*tracked));
    }
    return out;
}

}  // namespace tarvex::indicators
