#include "tarvex/net/ws_net_connector.hpp"

#include <system_error>

#include "net/ws_handle.hpp"
#include "net/ws_shared.hpp"
#include "net/ws_worker.hpp"
#include "net/ws_workers.hpp"
#include "tarvex/model/invariant_violation.hpp"

namespace tarvex::net {

NetConnector::NetConnector(WsTrust trust, WsDeadlines deadlines, WsLimits limits)
    : trust_(std::move(trust)), deadlines_(deadlines), limits_(limits) {}

std::expected<std::unique_ptr<WsConnection>, model::ExchangeError> NetConnector::connect(std::string_view url) {
    auto shared = std::make_shared<detail::WsShared>(limits_);
    auto handle = std::make_unique<detail::WsHandle>(shared);
    // The URL is copied as it is; the worker reads it and reports a URL it cannot use.
    try {
        detail::WsWorkers::instance().start(
            shared, [url = std::string(url), trust = trust_, deadlines = deadlines_, shared]() mutable {
                detail::ws_worker(std::move(url), std::move(trust), deadlines, std::move(shared));
            });
    } catch (const std::system_error& e) {
        // Not an exchange failure: the process cannot start threads at all.
        throw model::InvariantViolation(std::string("failed to spawn thread: ") + e.what());
    }
    return handle;
}

size_t join_released_ws_workers(std::chrono::milliseconds timeout) {
    return detail::WsWorkers::instance().join_released(timeout);
}

}  // namespace tarvex::net
