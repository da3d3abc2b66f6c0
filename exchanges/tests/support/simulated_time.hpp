#pragma once
// Simulated time for the retrying transport: a clock that only moves when the transport sleeps,
// a record of every sleep, and a scripted jitter source.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "tarvex/exchanges/retrying_transport.hpp"

namespace tarvex::exchanges::testing {

struct SimulatedTime {
    int64_t now_ms = 1'700'000'000'000;
    std::vector<net::Duration> sleeps;
    std::deque<double> jitters;  // used in order; 0.5 once they run out
    size_t clock_reads = 0;

    // Points the transport's clock, sleep and jitter at this record.
    void install(RetryingTransport& transport) {
        transport.clock = [this] {
            ++clock_reads;
            return now_ms;
        };
        transport.sleep = [this](net::Duration d) {
            sleeps.push_back(d);
            now_ms += static_cast<int64_t>(d.as_millis_saturating());
        };
        transport.jitter = [this] {
            if (jitters.empty()) return 0.5;
            const double j = jitters.front();
            jitters.pop_front();
            return j;
        };
    }
};

}  // namespace tarvex::exchanges::testing
