// InformationRatio: the mean of the active level difference own - reference over the last n
// inputs, in units of its sample standard deviation.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

// Pairs each input's own value with its reference value, keeps the last n differences and divides
// their mean by their sample deviation. Nothing comes out until n pairs have been taken.
class InformationRatio final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    ShiftedPowerSums<> differences;
    std::string reference;

    static std::expected<InformationRatio, IndicatorError> create(uint64_t period) {
        // Two differences are the least for which a sample variance, with its divisor n - 1,
        // exists.
        if (auto ok = check_min_window(period, 2, "information ratio needs period >= 2"); !ok)
            return std::unexpected(ok.error());
        InformationRatio kind;
        kind.differences = ShiftedPowerSums<>(period);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto pair = read_pair(input, reference);
        // An input without a pair adds nothing, so the window counts pairs rather than inputs.
        if (!pair) return std::nullopt;
        differences.push(pair->own - pair->reference);
        if (!differences.full()) return std::nullopt;
        const double var = differences.sample_variance();
        // Equal differences have no spread; answering 0 avoids a division by zero, whatever their
        // mean.
        if (var == 0.0) return 0.0;
        // Differences 1, 2, 3 have mean 2 and sample variance 1, giving 2.
        return only_finite(differences.mean() / std::sqrt(var));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(differences.period()); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(InformationRatio)
