#pragma once
// The angles of the cycle filters, as the f64 values they are written with.
namespace tarvex::indicators {

inline constexpr double PI = 3.141592653589793;
inline constexpr double TWO_PI = 6.283185307179586;
inline constexpr double FOUR_PI = 12.566370614359172;
// The square root of 2 times pi: the super smoother's constant.
inline constexpr double SQRT2_PI = 4.442882938158366;
// 0.707 x 2 x pi: the two-pole high-pass constant, a different number from the smoother's.
inline constexpr double HIGHPASS_ANGLE = 4.442212012175967;

}  // namespace tarvex::indicators
