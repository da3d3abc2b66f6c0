// MedianMa: the median of the last n prices.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/sorted_window.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class MedianMa final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    std::optional<double> last;
    SortedWindow window;
    uint64_t n = 0;

    static std::expected<MedianMa, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        MedianMa median;
        median.window = SortedWindow(n);
        median.n = n;
        return median;
    }

    // The median of an even window is the midpoint of its two middle values, which cannot
    // overflow.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push(input.price);
        if (!window.is_full()) {
            last.reset();
            return std::nullopt;
        }
        last = window.median();
        return only_finite(*last);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MedianMa)
