// AdaptiveLaguerreFilter: a Laguerre filter whose factor is the median of the last five
// normalised tracking errors, so that it follows fast when the price runs away from it.
#include <algorithm>
#include <span>
#include <array>

#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/laguerre_elements.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/sorted_window.hpp"
#include "tarvex/indicators/window_extremes.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class AdaptiveLaguerreFilter final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    static constexpr size_t ALPHAS = 5;

    std::optional<double> last;  // the last filter value
    Ring<double> errors;         // the last n tracking errors
    uint64_t n = 0;
    LaguerreElements elements;
    double alpha = 1.0;
    std::array<double, ALPHAS> alphas{};  // filled from the front
    size_t alpha_count = 0;

    static std::expected<AdaptiveLaguerreFilter, IndicatorError> create(uint64_t n) {
        auto window = make_window<double>(n);
        if (!window) return std::unexpected(window.error());
        AdaptiveLaguerreFilter alf;
        alf.errors = std::move(*window);
        alf.n = n;
        return alf;
    }

    // The filter runs from the first price; the value waits for n tracking errors.
    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        if (!std::isfinite(p)) return std::nullopt;
        if (!last) elements.fill(p);
        const double err = last ? std::fabs(p - *last) : 0.0;
        errors.push_evicting(err);
        const double hh = highest(errors);
        const double ll = lowest(errors);
        if (hh - ll > 0.0) {
            push_alpha((err - ll) / (hh - ll));
            alpha = median_alpha();
        }
        elements.step(alpha, 1.0 - alpha, p);
        const double filt = (((elements.l0 + (elements.l1 + elements.l1)) + (elements.l2 + elements.l2)) + elements.l3) / 6.0;
        last = filt;
        if (!errors.full()) return std::nullopt;
        return only_finite(filt);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

private:
    void push_alpha(double a) {
        if (alpha_count < ALPHAS) {
            alphas[alpha_count++] = a;
            return;
        }
        std::copy(alphas.begin() + 1, alphas.end(), alphas.begin());
        alphas[ALPHAS - 1] = a;
    }
    // The median of the factors held, in the IEEE total order.
    // Five values at most: an insertion sort.
    double median_alpha() const {
        std::array<double, ALPHAS> sorted{};
        for (size_t i = 0; i < alpha_count; ++i) {
            const double a = alphas[i];
            size_t at = i;
            for (; at > 0 && total_order_key(a) < total_order_key(sorted[at - 1]); --at) sorted[at] = sorted[at - 1];
            sorted[at] = a;
        }
        return midpoint_median(std::span<const double>(sorted.data(), alpha_count));
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AdaptiveLaguerreFilter)
