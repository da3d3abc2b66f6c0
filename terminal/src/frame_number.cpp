// The frame form of a number, shared by frames and replies.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "tarvex/terminal/frame_writer.hpp"

namespace tarvex::terminal {

void append_frame_number(std::string& out, double value) {
    // The text is built in a local buffer and appended once.
    char text[48];
    char* o = text;
    if (std::signbit(value)) *o++ = '-';
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0) {
        out.append(text, o);
        out += "0.0";
        return;
    }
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
        o = std::fill_n(o, -exponent - 1, '0');
        o = std::copy(digits, digits + count, o);
    } else if (count <= exponent + 1) {
        o = std::copy(digits, digits + count, o);
        o = std::fill_n(o, exponent + 1 - count, '0');
        *o++ = '.';
        *o++ = '0';
    } else {
        o = std::copy(digits, digits + exponent + 1, o);
        *o++ = '.';
        o = std::copy(digits + exponent + 1, digits + count, o);
    }
    out.append(text, o);
}

void append_number_or_null(std::string& out, double value) {
    if (std::isfinite(value)) append_frame_number(out, value);
    else out += "null";
}

}  // namespace tarvex::terminal
