// TimeBasedStop: how much of a span of n candles has elapsed since the indicator began, capped at 1.
#include <algorithm>

#include "kind.hpp"

namespace tarvex::indicators {

class TimeBasedStop final : public Indicator {
public:
    using Params = ParamList<Whole>;  // n
    std::optional<double> newest;
    uint64_t n = 0;
    uint64_t count = 0;  // candles seen; never reset

    static std::expected<TimeBasedStop, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        TimeBasedStop kind;
        kind.n = n;
        return kind;
    }

    // Only inputs with a candle count.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        ++count;
        newest = std::min(static_cast<double>(count) / static_cast<double>(n), 1.0);
        return newest;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TimeBasedStop)
