#pragma once
// One WebSocket connection, from the first connection attempt to its end, in the order its
// events happen: resolve, connect, TLS handshake, WebSocket handshake, serve (one read always
// outstanding, queued texts written one at a time), close, end. Everything runs on the worker's
// own single-threaded io_context; the only state shared with the handle is in ws_shared.hpp.
// Every step that waits on the peer has a deadline except reading: a peer that stops answering
// while connecting, or stops taking what is written, ends the worker with an error item.
//
// Each transport instantiates the whole of Beast's WebSocket stream, so the plain and the TLS
// session are compiled in units of their own (ws_session_plain.cpp, ws_session_tls.cpp).
#include <boost/asio/io_context.hpp>

#include <string>

#include "net/ws_shared.hpp"
#include "tarvex/net/ws_net_connector.hpp"

namespace tarvex::net::detail {

// Where the URL says to connect.
struct Endpoint {
    bool tls = false;
    std::string host;         // for resolving, SNI and the certificate check (no IPv6 brackets)
    std::string port;
    std::string host_header;  // host, with the port when it is not the scheme's default
    std::string target;       // path and query
};

// Runs the connection to `endpoint` on `io` from its first attempt to its end.
void run_plain_session(boost::asio::io_context& io, Endpoint endpoint, const WsTrust& trust,
                       const WsDeadlines& deadlines, WsShared& shared);
void run_tls_session(boost::asio::io_context& io, Endpoint endpoint, const WsTrust& trust,
                     const WsDeadlines& deadlines, WsShared& shared);

}  // namespace tarvex::net::detail
