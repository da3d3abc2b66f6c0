// SessionVwap: the volume-weighted typical price since the start of the candle's local day.
#include "kind.hpp"
#include "tarvex/indicators/day_key.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/money_flow.hpp"

namespace tarvex::indicators {

class SessionVwap final : public Indicator {
public:
    using Params = ParamList<Signed32>;  // UTC offset in minutes
    std::optional<int64_t> session;
    double sum_pv = 0.0;
    double sum_v = 0.0;
    int32_t utc_offset_minutes = 0;

    static std::expected<SessionVwap, IndicatorError> create(int32_t utc_offset_minutes) {
        SessionVwap vwap;
        vwap.utc_offset_minutes = utc_offset_minutes;
        return vwap;
    }

    // A session whose volume is still 0 answers the typical price of its latest candle.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const int64_t day = calendar_day_key(c.timestamp, utc_offset_minutes);
        if (session != day) {
            session = day;
            sum_pv = 0.0;
            sum_v = 0.0;
        }
        const double tp = typical_price(c);
        sum_pv = c.volume * tp + sum_pv;
        sum_v = c.volume + sum_v;
        return only_finite(sum_v > 0.0 ? sum_pv / sum_v : tp);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SessionVwap)
