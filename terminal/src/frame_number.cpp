// The frame form of a number, shared by frames and replies.
#include <charconv>
#include <cmath>

#include "tarvex/terminal/frame_writer.hpp"

namespace tarvex::terminal {

void append_frame_number(std::string& out, double value) {
    if (std::signbit(value)) out += '-';
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0) {
        out += "0.0";
        return;
    }
    // to_chars without a precision gives the shortest digits that read back to the same value.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    char digits[20];
    int count = 0;
    const char* p = text;
    for (; p < written.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;  // of the first digit
    if (p < written.ptr) std::from_chars(p[1] == '+' ? p + 2 : p + 1, written.ptr, exponent);

    if (exponent < -5 || exponent > 15) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits + 1, count - 1);
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        char e[8];
        const auto end = std::to_chars(e, e + sizeof e, exponent < 0 ? -exponent : exponent);
        out.append(e, end.ptr);
    } else if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out.append(digits, count);
    } else if (count <= exponent + 1) {
        out.append(digits, count);
        out.append(static_cast<size_t>(exponent + 1 - count), '0');
        out += ".0";
    } else {
        out.append(digits, exponent + 1);
        out += '.';
        out.append(digits + exponent + 1, count - exponent - 1);
    }
}

void append_number_or_null(std::string& out, double value) {
    if (std::isfinite(value)) append_frame_number(out, value);
    else out += "null";
}

}  // namespace tarvex::terminal
