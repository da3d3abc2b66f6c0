/*
 * Runs a session over bare TCP; a shared_ptr must own it before start(), whose handlers use
 * shared_from_this().
 */
#include "ws_test_session_impl.hpp"

namespace tarvex::net::testing::server_detail {

std::shared_ptr<Connection> start_plain_session(Shared& shared, UpgradeHook on_upgraded, tcp::socket socket) {
    auto session = std::make_shared<Session<false>>(shared, std::move(on_upgraded), std::move(socket));
    session->start();
    return session;
}

}  // namespace tarvex::net::testing::server_detail
