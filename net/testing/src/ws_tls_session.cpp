/*
 * Builds a session over the given socket and TLS context and starts it, so the caller receives a
 * connection that is already running.
 */
#include "ws_test_session_impl.hpp"

namespace tarvex::net::testing::server_detail {

std::shared_ptr<Connection> start_tls_session(Shared& shared, UpgradeHook on_upgraded, tcp::socket socket,
                                              boost::asio::ssl::context& tls) {
    auto session = std::make_shared<Session<true>>(shared, std::move(on_upgraded), std::move(socket), tls);
    session->start();
    return session;
}

}  // namespace tarvex::net::testing::server_detail
