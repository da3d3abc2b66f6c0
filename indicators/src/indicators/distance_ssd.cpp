// DistanceSsd: the sum of squared distances between the two markets' price paths over the last n
// pairs, each path rescaled to start at 1 at the window's oldest pair.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class DistanceSsd final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<PairPrices> window;
    uint64_t period = 0;
    std::string reference;

    static std::expected<DistanceSsd, IndicatorError> create(uint64_t period) {
        if (auto ok = check_min_window(period, 2, "distance SSD needs period >= 2"); !ok)
            return std::unexpected(ok.error());
        DistanceSsd kind;
        kind.window = Ring<PairPrices>(period);
        kind.period = period;
        return kind;
    }

    // A path that starts at 0 cannot be rescaled: the distance reads 0.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!push_pair(input, reference, window)) return std::nullopt;
        const PairPrices first = window.front();
        if (first.own == 0.0 || first.reference == 0.0) return 0.0;
        double sum = -0.0;
        window.for_each([&](const PairPrices& p) {
            const double d = p.own / first.own - p.reference / first.reference;
            sum += d * d;
        });
        return only_finite(sum);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(DistanceSsd)
