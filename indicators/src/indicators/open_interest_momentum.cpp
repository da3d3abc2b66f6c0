// OpenInterestMomentum: the percentage change of open interest over the last p inputs.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

// A ring of open interest readings supplies both ends of the comparison, the newest value and the
// oldest one held. Inputs without derivatives do not advance it.
class OpenInterestMomentum final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> interest;            // the last p + 1 values
    uint64_t period = 0;

    static std::expected<OpenInterestMomentum, IndicatorError> create(uint64_t period) {
        // The reading p steps back must be held along with the p after it, so period 3 needs four
        // slots.
        auto interest = make_window<double>(period, 1);
        if (!interest) return std::unexpected(interest.error());
        OpenInterestMomentum kind;
        kind.interest = std::move(*interest);
        kind.period = period;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.derivatives) return std::nullopt;
        const double oi = input.derivatives->open_interest;
        interest.push_evicting(oi);
        if (!interest.full()) return std::nullopt;
        const double oldest = interest.front();
        // An oldest value of zero or below, or NaN, answers 0.0 instead of being divided by. A
        // rise from 200 to 250 gives 50 * 100 / 200 = 25.
        return only_finite(oldest > 0.0 ? (oi - oldest) * 100.0 / oldest : 0.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OpenInterestMomentum)
