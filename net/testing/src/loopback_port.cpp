/*
 * Has the system pick a free port by binding port 0, then releases it as the acceptor is destroyed
 * on return.
 */
#include "tarvex/net/testing/loopback_port.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace tarvex::net::testing {

uint16_t closed_loopback_port() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return probe.local_endpoint().port();
}

}  // namespace tarvex::net::testing
