#pragma once
// What the WebSocket test server and its sessions share. The sessions themselves (plain and TLS)
// are compiled in units of their own, since each instantiates the whole of Beast's WebSocket
// stream over its transport.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tarvex/net/testing/ws_test_server.hpp"

namespace tarvex::net::testing::server_detail {

using tcp = boost::asio::ip::tcp;

// What one upgraded connection has seen; written on the server thread, read by the test.
struct Record {
    std::string target;  // of the upgrade request ("/ws", "/ws/KEY")
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<ReceivedFrame> frames;
    bool ended = false;
};

// Between the test thread and the server thread.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<Record>> records;  // one per upgraded connection, in order
    size_t refused = 0;
    bool refuse = false;

    template <class F>
    void update(F&& f) {
        {
            std::lock_guard lock(mutex);
            f();
        }
        changed.notify_all();
    }
};

struct Command {
    enum class Kind { Text, Binary, Ping, Raw, Close, Drop };
    Kind kind;
    std::string data;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual void command(Command command) = 0;
    virtual void shutdown() = 0;
};

// Told of each connection once its upgrade has been accepted.
using UpgradeHook = std::function<void(std::shared_ptr<Connection>)>;

// Each starts serving an accepted socket: the TLS handshake where there is one, then the
// upgrade, then the recorded frames and the commands.
std::shared_ptr<Connection> start_plain_session(Shared& shared, UpgradeHook on_upgraded, tcp::socket socket);
std::shared_ptr<Connection> start_tls_session(Shared& shared, UpgradeHook on_upgraded, tcp::socket socket,
                                              boost::asio::ssl::context& tls);

}  // namespace tarvex::net::testing::server_detail
