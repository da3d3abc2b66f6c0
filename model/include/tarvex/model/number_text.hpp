#pragma once
// The fixed forms in which the system writes floating-point numbers. Each is built on
// std::to_chars; nothing here depends on a locale.
#include <string>
#include <string_view>

namespace tarvex::model {

// Shortest round-trip text: positional with at least one fraction digit when
// 1e-5 <= |x| < 1e16 (and for zero), else d[.ddd]e[-]N. Used by JSON error descriptions.
void append_float_description(std::string& out, double value);
std::string float_description(double value);

// Frame form: shortest round trip, ".0" on whole values, and outside 1e-5 <= |x| < 1e16 an
// exponent with its sign (1e-6, 1e+16).
// Non-finite values have no frame form; the frame writer decides what to write for them.
void append_frame_number(std::string& out, double value);

// Shortest round-trip text in plain positional notation, never an exponent, no point on whole
// values (1e20 is a 1 and twenty zeros, 1e-7 is 0.0000001, 2.0 is 2).
void append_plain_number(std::string& out, double value);
std::string plain_number(double value);

}  // namespace tarvex::model
