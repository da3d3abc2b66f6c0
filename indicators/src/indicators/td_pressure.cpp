// TdPressure: DeMark's pressure ratio, the mean volume-weighted body share of the range over
// the mean volume, in percent.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/twin_windows.hpp"

namespace tarvex::indicators {

class TdPressure final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    TwinWindows flows;  // pressures, volumes

    static std::expected<TdPressure, IndicatorError> create(uint64_t period) {
        auto flows = TwinWindows::create(period);
        if (!flows) return std::unexpected(flows.error());
        TdPressure kind;
        kind.flows = std::move(*flows);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        // A flat candle brings its volume but no pressure.
        const double range = c.high - c.low;
        const double pressure = range > 0.0 ? c.volume * ((c.close - c.open) / range) : 0.0;
        if (!flows.push(pressure, c.volume)) return std::nullopt;
        const double mean_volume = flows.second_mean();
        return only_finite(mean_volume == 0.0 ? 0.0 : (flows.first_mean() * 100.0) / mean_volume);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(flows.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdPressure)
