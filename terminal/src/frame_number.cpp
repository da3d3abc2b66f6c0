// Numbers in frames and replies: the frame form, or null where no finite value exists.
#include <cmath>

#include "tarvex/terminal/frame_writer.hpp"

namespace tarvex::terminal {

void append_number_or_null(std::string& out, double value) {
    if (std::isfinite(value)) append_frame_number(out, value);
    else out += "null";
}

}  // namespace tarvex::terminal
