#pragma once
// The smoothing factor of the efficiency-driven averages (AdaptiveRsi's averages, AdaptiveCci's
// mean): the efficiency ratio er = distance / path, within 0 to 1, mapped between the factors of
// lengths 30 and 2 and squared.
namespace tarvex::indicators {

// 2/3 - 2/31 and 2/31, the smoothing constants of lengths 2 and 30, and (2/31) squared.
inline constexpr double EFFICIENCY_SPAN = 0.6021505376344085;
inline constexpr double SLOWEST_FACTOR = 0.06451612903225806;
inline constexpr double SLOWEST_FACTOR_SQUARED = 0.004162330905306971;

// `distance` is the net move, `path` the sum of the absolute moves that made it; a path of 0
// gives the slowest factor. The root is formed as a product and a sum, then squared.
inline double efficiency_factor(double distance, double path) {
    if (path <= 0.0) return SLOWEST_FACTOR_SQUARED;
    double er = distance / path;
    if (er < 0.0) er = 0.0;
    if (er > 1.0) er = 1.0;
    const double root = er * EFFICIENCY_SPAN + SLOWEST_FACTOR;
    return root * root;
}

}  // namespace tarvex::indicators
