// FundingRateMean: the mean funding rate of the last w derivatives inputs.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

class FundingRateMean final : public Indicator {
public:
    using Params = ParamList<Whole>;  // window
    WindowSum rates;                  // room for w + 1: the new rate enters before the oldest leaves
    uint64_t window = 0;

    static std::expected<FundingRateMean, IndicatorError> create(uint64_t window) {
        if (auto ok = check_period(window); !ok) return std::unexpected(ok.error());
        FundingRateMean kind;
        kind.rates = WindowSum(window + 1, window);
        kind.window = window;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.derivatives) return std::nullopt;
        // The new rate enters, and a due re-sum runs, before the oldest rate leaves: a re-sum
        // that falls on a full window still counts the rate about to leave.
        rates.push(input.derivatives->funding_rate);
        if (rates.size() > window) rates.evict();
        if (rates.size() < window) return std::nullopt;
        return only_finite(rates.sum() / static_cast<double>(window));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FundingRateMean)
