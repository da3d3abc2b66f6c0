// CalendarSpread: the premium of the futures price over the perpetual's mark, as a fraction of the mark.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class CalendarSpread final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<CalendarSpread, IndicatorError> create() { return CalendarSpread{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.derivatives) return std::nullopt;
        const DerivativesTick& d = *input.derivatives;
        return only_finite((d.futures_price - d.mark_price) / d.mark_price);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(CalendarSpread)
