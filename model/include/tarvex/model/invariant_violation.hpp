#pragma once
// The one exception of the code base: a violated internal invariant, or a fault the process
// cannot go on from (a thread that cannot start). Raised, never returned, by any layer, and
// turned into an exception derived from BaseException at the module boundary (never ValueError).
#include <stdexcept>

namespace tarvex::model {

class InvariantViolation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace tarvex::model
