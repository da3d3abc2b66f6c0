// KylesLambda: the price impact per unit of signed volume, the least-squares slope of the mid's
// change on the signed trade size over the last w quoted trades.
#include "kind.hpp"
#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/trade_sign.hpp"

namespace tarvex::indicators {

class KylesLambda final : public Indicator {
public:
    using Params = ParamList<Whole>;  // window
    struct Point {
        double x;  // signed volume
        double y;  // change of the mid
    };
    std::optional<double> previous_mid;
    Ring<Point> points;
    // The sums are of deviations from a centring point, re-set to the window mean every w
    // pushes, which keeps the variance from cancelling away.
    Point centre{0.0, 0.0};
    bool centre_set = false;
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    uint64_t pushes = 0;  // since the last re-centring
    uint64_t window = 0;
    EqualRun volumes;     // a window of one signed volume has no slope

    static std::expected<KylesLambda, IndicatorError> create(uint64_t window) {
        if (window < 2) return std::unexpected(IndicatorError::invalid_period("kyle's lambda needs window >= 2"));
        if (window > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        KylesLambda kind;
        kind.points = Ring<Point>(static_cast<size_t>(window));
        kind.window = window;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.tick) return std::nullopt;
        const QuotedTrade& tick = *input.tick;
        const std::optional<double> before = std::exchange(previous_mid, tick.mid);
        if (!before) return std::nullopt;
        const Point p{trade_sign(tick.side) * tick.size, tick.mid - *before};
        if (points.full()) {
            const Point o = points.pop();
            const double dx = o.x - centre.x;
            const double dy = o.y - centre.y;
            sx = sx - dx;
            sy = sy - dy;
            sxx = sxx - dx * dx;
            sxy = sxy - dx * dy;
        }
        points.push(p);
        volumes.push(p.x);
        if (!centre_set) {
            centre = p;
            centre_set = true;
        }
        const double dx = p.x - centre.x;
        const double dy = p.y - centre.y;
        sx = sx + dx;
        sy = sy + dy;
        sxx = sxx + dx * dx;
        sxy = sxy + dx * dy;
        if (++pushes == window) recentre();
        if (!points.full()) return std::nullopt;

        if (volumes.covers(window)) return 0.0;
        const auto w = static_cast<double>(window);
        const double mx = sx / w;
        const double d = sxx / w - mx * mx;
        const double var = d > 0.0 ? d : 0.0;  // a negative or NaN variance reads 0
        if (var == 0.0) return 0.0;
        return only_finite((sxy / w - mx * sy / w) / var);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(window); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

    void recentre() {
        double x = -0.0, y = -0.0;
        points.for_each([&](const Point& p) {
            x += p.x;
            y += p.y;
        });
        const auto count = static_cast<double>(points.size());
        centre = Point{x / count, y / count};
        sx = sy = sxx = sxy = -0.0;
        points.for_each([&](const Point& p) {
            const double dx = p.x - centre.x;
            const double dy = p.y - centre.y;
            sx += dx;
            sy += dy;
            sxx += dx * dx;
            sxy += dx * dy;
        });
        pushes = 0;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(KylesLambda)
