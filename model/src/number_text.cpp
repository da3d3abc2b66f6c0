/*
 * Turns doubles into decimal text, using the shortest digits that read back to the same value.
 * shortest() splits a magnitude into digits and a point position, and append_positional or
 * append_exponent_form lays them out once signs, zeros and non-finite values have been dealt with.
 * The public styles differ in layout: append_float_description switches to an exponent for very
 * large or small values, while append_plain_number stays positional. append_frame_number does its
 * own split in local buffers.
 */
#include "tarvex/model/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tarvex::model {
namespace {

// The shortest round-trip digits of a finite non-zero |value| and the decimal exponent of the
// first digit: value = 0.d1d2d3... * 10^(point), i.e. `point` digits stand before the point.
struct ShortestDigits {
    char digits[24];
    int length = 0;
    int point = 0;
};

// Takes a finite magnitude above zero. 1234.5 prints as 1.2345e+03, which gives the digits 12345,
// length 5 and point 3 + 1 = 4.
ShortestDigits shortest(double magnitude) {
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    ShortestDigits d;
    const char* p = buf;
    const char* end = res.ptr;
    while (p < end && *p != 'e') {
        if (*p != '.') d.digits[d.length++] = *p;
        ++p;
    }
    int exponent = 0;
    // std::from_chars accepts a minus sign but no plus, so a plus is stepped over first.
    if (p < end) std::from_chars(p[1] == '+' ? p + 2 : p + 1, end, exponent);
    d.point = exponent + 1;
    return d;
}

void append_exponent_form(std::string& out, const ShortestDigits& d) {
    out += d.digits[0];
    if (d.length > 1) {
        out += '.';
        out.append(d.digits + 1, d.length - 1);
    }
    out += 'e';
    char buf[8];
    // The exponent belongs to the first digit and is one less than `point`. A positive one gets no
    // plus sign: 1e16 has point 17 and prints as 1e16.
    auto res = std::to_chars(buf, buf + sizeof buf, d.point - 1);
    out.append(buf, res.ptr);
}

// The case depends on where the point falls. 0.00012 has digits 12 and point -3, giving "0.",
// three zeros and 12; 1200 has digits 12 and point 4, so two zeros are padded; 12.5 has point 2
// and is split inside its digits. `point_zero` matters only for whole numbers, which then end in
// ".0".
void append_positional(std::string& out, const ShortestDigits& d, bool point_zero) {
    if (d.point <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-d.point), '0');
        out.append(d.digits, d.length);
    } else if (d.point >= d.length) {
        out.append(d.digits, d.length);
        out.append(static_cast<size_t>(d.point - d.length), '0');
        if (point_zero) out += ".0";
    } else {
        out.append(d.digits, d.point);
        out += '.';
        out.append(d.digits + d.point, d.length - d.point);
    }
}

void append_non_finite(std::string& out, double value) {
    if (std::isnan(value)) out += "NaN";
    else out += value < 0 ? "-inf" : "inf";
}

}  // namespace

void append_float_description(std::string& out, double value) {
    if (!std::isfinite(value)) return append_non_finite(out, value);
    // signbit rather than a comparison with zero, so that negative zero keeps its sign and prints
    // as -0.0.
    if (std::signbit(value)) out += '-';
    if (value == 0) {
        out += "0.0";
        return;
    }
    const ShortestDigits d = shortest(std::fabs(value));
    // Positional between 1e-5 and 1e16, as the shortest-form printers of JSON libraries do.
    if (d.point > -5 && d.point <= 16) append_positional(out, d, true);
    else append_exponent_form(out, d);
}

std::string float_description(double value) {
    std::string out;
    append_float_description(out, value);
    return out;
}

void append_frame_number(std::string& out, double value) {
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    // Built in a local buffer and appended once: frames write thousands of numbers.
    char text[48];
    // The longest forms take 24 characters, such as a sign, 17 digits, a point and e-308, so
    // `text` has room to spare.
    char* o = text;
    if (std::signbit(value)) *o++ = '-';
    // to_chars without a precision gives the shortest digits that read back to the same value:
    // d[.ddd]e[+-]XX.
    char sci[32];
    const char* const sci_end = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific).ptr;
    char digits[20];
    int count = 0;
    const char* p = sci;
    for (; p < sci_end && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;  // of the first digit
    if (p < sci_end) {
        const bool negative = p[1] == '-';
        for (p += 2; p < sci_end; ++p) exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }

    // The same range as in append_float_description, where `point` is this exponent plus 1.
    // Outside it the exponent carries a sign either way, as in 1e+16.
    if (exponent < -5 || exponent > 15) {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            o = std::copy(digits + 1, digits + count, o);
        }
        *o++ = 'e';
        *o++ = exponent < 0 ? '-' : '+';
        o = std::to_chars(o, text + sizeof text, exponent < 0 ? -exponent : exponent).ptr;
    } else if (exponent < 0) {
        *o++ = '0';
        *o++ = '.';
        // 0.00123 is 1.23e-03: an exponent of -3 needs two zeros between the point and the digits.
        o = std::fill_n(o, -exponent - 1, '0');
        o = std::copy(digits, digits + count, o);
    } else if (count <= exponent + 1) {
        o = std::copy(digits, digits + count, o);
        // 1200 has two digits and exponent 3, so 3 + 1 - 2 = 2 zeros fill up the integer part.
        o = std::fill_n(o, exponent + 1 - count, '0');
        *o++ = '.';
        *o++ = '0';
    } else {
        o = std::copy(digits, digits + exponent + 1, o);
        *o++ = '.';
        o = std::copy(digits + exponent + 1, digits + count, o);
    }
    out.append(text, static_cast<size_t>(o - text));
}


void append_plain_number(std::string& out, double value) {
    if (!std::isfinite(value)) return append_non_finite(out, value);
    if (std::signbit(value)) out += '-';
    if (value == 0) {
        out += '0';
        return;
    }
    // No exponent form at any size: 1e20 prints as a 1 followed by 20 zeros, and whole numbers get
    // no ".0".
    append_positional(out, shortest(std::fabs(value)), false);
}

std::string plain_number(double value) {
    std::string out;
    append_plain_number(out, value);
    return out;
}

}  // namespace tarvex::model
