#pragma once
// The body of a connection's worker thread.
#include <memory>
#include <string>

#include "net/ws_shared.hpp"
#include "tarvex/net/ws_net_connector.hpp"

namespace tarvex::net::detail {

// Creates the worker's single-threaded io_context, runs the connection on it from the first
// connection attempt to its end, and returns; everything it has to say goes through the
// incoming channel. It never reconnects, sends no pings and puts no limit on reads; its only
// timers are the deadlines of its steps (connecting, handshakes, writes, closing).
void ws_worker(std::string url, WsTrust trust, WsDeadlines deadlines, std::shared_ptr<WsShared> shared) noexcept;

}  // namespace tarvex::net::detail
