#pragma once
// Bounded waits on a WebSocket connection, for tests: nothing here can hang.
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tarvex/net/ws_connection.hpp"

namespace tarvex::net::testing {

using namespace std::chrono_literals;

// A `recv` result holding neither a text nor an error.
inline bool is_no_text(const WsReceived& item) { return item.has_value() && !item->has_value(); }

// Calls `done` until it holds or `timeout` has passed; returns whether it held.
template <class Done>
bool eventually(Done done, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What a connection handed out while it was drained.
struct Drained {
    std::vector<std::string> texts;
    std::optional<model::ExchangeError> error;
    bool ended = false;  // `recv` reported the end (no text with the connection closed) or an error
};

// Takes items until `texts` texts have come, the end is reported, or `timeout` has passed.
inline Drained drain(WsConnection& connection, size_t texts, std::chrono::milliseconds timeout = 5s) {
    Drained drained;
    eventually(
        [&] {
            for (;;) {
                auto item = connection.recv();
                if (!item) {
                    drained.error = item.error();
                    drained.ended = true;
                    return true;
                }
                if (!item->has_value()) {
                    drained.ended = !connection.is_open();
                    return drained.ended;
                }
                drained.texts.push_back(std::move(**item));
                if (drained.texts.size() >= texts) return true;
            }
        },
        timeout);
    return drained;
}

// Takes items until the end is reported, collecting every text on the way.
inline Drained drain_to_end(WsConnection& connection, std::chrono::milliseconds timeout = 5s) {
    return drain(connection, SIZE_MAX, timeout);
}

}  // namespace tarvex::net::testing
