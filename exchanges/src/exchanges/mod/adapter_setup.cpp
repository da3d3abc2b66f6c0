/*
 * Builds an endpoint's URL and reads the wall clock in milliseconds.
 */
#include "tarvex/exchanges/adapter_setup.hpp"

#include <chrono>

#include "tarvex/model/invariant_violation.hpp"

namespace tarvex::exchanges {

std::string Endpoint::url(std::string_view path) const {
    std::string out;
    // Room for "://" (3) and a colon with five port digits (6); port 0 leaves the port out.
    out.reserve(scheme.size() + 3 + host.size() + 6 + path.size());
    out.append(scheme).append("://").append(host);
    if (port != 0) out.append(":").append(std::to_string(port));
    out.append(path);
    return out;
}

uint64_t system_clock_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A negative count cast to unsigned would become a time far in the future.
    if (since.count() < 0) throw model::InvariantViolation("system clock is before the Unix epoch");
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace tarvex::exchanges
