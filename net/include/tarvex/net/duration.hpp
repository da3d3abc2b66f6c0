#pragma once
// The transports' spans of time are the model's Duration; the name stays valid here.
#include "tarvex/model/duration.hpp"

namespace tarvex::net {
using model::Duration;
}  // namespace tarvex::net
