#pragma once
// BomarBands' deviations of a window from its mean, relative to the mean's magnitude:
// |(v - mean) / |mean||, ascending. A long window keeps its values sorted and merges the
// deviations outwards from the mean in one pass; a short one keeps only the arrival order and
// sorts its few deviations. Both give the same vector; a mean of exactly 0 gives zeros.
#include <span>
#include <vector>

#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// From the ascending values. `scratch` keeps its storage between calls; reserve it for the window.
void relative_deviations_merged(std::span<const double> ascending, double mean, std::vector<double>& scratch);

// From the values in arrival order, sorted by total order.
void relative_deviations_sorted(const Ring<double>& arrival, double mean, std::vector<double>& scratch);

}  // namespace tarvex::indicators
