/*
 * Instantiates the session template with TLS off; ws_worker calls it for ws URLs, on its own
 * thread.
 */
#include "net/ws_session_impl.hpp"

namespace tarvex::net::detail {

void run_plain_session(boost::asio::io_context& io, Endpoint endpoint, const WsTrust& trust, const WsDeadlines& deadlines,
                       WsShared& shared) {
    run_session<false>(io, std::move(endpoint), trust, deadlines, shared);
}

}  // namespace tarvex::net::detail
