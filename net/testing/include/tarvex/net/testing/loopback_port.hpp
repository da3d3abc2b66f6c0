#pragma once
#include <cstdint>

namespace tarvex::net::testing {

// A port on 127.0.0.1 that was free a moment ago: nothing listens there, so a connection to it
// is refused.
uint16_t closed_loopback_port();

}  // namespace tarvex::net::testing
