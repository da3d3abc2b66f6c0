#pragma once
// Arithmetic that kinds of every family share, written once so that every kind rounds alike.
#include <cmath>

namespace tarvex::indicators {

// Half the largest finite double: two values of at most this size can be added without overflow.
inline constexpr double HALF_MAX = 8.988465674311579e307;

// The average of two values, formed so that it cannot overflow: (a + b) * 0.5 while both
// magnitudes are at most HALF_MAX, else a * 0.5 + b * 0.5.
inline double midpoint(double a, double b) {
    return (std::fabs(a) <= HALF_MAX && std::fabs(b) <= HALF_MAX) ? (a + b) * 0.5 : a * 0.5 + b * 0.5;
}

// The larger and the smaller of two values as fmax and fmin give them (a NaN operand yields the
// other; of two equal operands, zeros of either sign included, the second), written out so that
// they compile inline: the library calls cost more than a whole cheap update in a window scan.
// The first choice is the one maxsd and minsd make without a branch; only a NaN takes the second.
inline double max_ignoring_nan(double a, double b) {
    const double m = a > b ? a : b;
    return m != m ? (a != a ? b : a) : m;
}
inline double min_ignoring_nan(double a, double b) {
    const double m = a < b ? a : b;
    return m != m ? (a != a ? b : a) : m;
}

// A sum formed anew over a window or a list: the terms one by one, oldest first, from the signed
// zero that the rule names. Results are reproducible bit for bit only in this order, and a list
// of zeros (or an empty one) keeps the starting zero's sign.
template <class Values>
double sum_from(double zero, const Values& values) {
    double sum = zero;
    if constexpr (requires { values.for_each([](double) {}); }) {
        values.for_each([&](double v) { sum += v; });
    } else {
        for (const double v : values) sum += v;
    }
    return sum;
}

template <class Values>
double sum_from_negative_zero(const Values& values) {
    return sum_from(-0.0, values);
}

template <class Values>
double sum_from_positive_zero(const Values& values) {
    return sum_from(0.0, values);
}

}  // namespace tarvex::indicators
