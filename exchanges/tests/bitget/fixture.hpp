/*
 * Builds Bitget adapters that a test can drive without the real venue, and holds the JSON texts
 * fed to them. ScriptedBitget gives its adapter a transport, a connector and a clock, and keeps
 * shared handles to the state behind them: a test queues replies or stream texts there, calls the
 * adapter, then reads what it sent. BitgetAdapterAccess reaches the adapter's inner state where
 * its operations do not show it. The wire texts are tied to each other and to the symbols by
 * instrument ids, sequence numbers and checksums, so changing one often means changing another.
 */
#pragma once
// What the Bitget tests share: endpoints of the tests' own, adapters over scripted transports or
// against the loopback venue, the way to the parts of the adapter that no operation fills, and
// the venue's wire texts as the venue writes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchanges/bitget/adapter.hpp"
#include "support/loopback_venue.hpp"
#include "support/printers.hpp"
#include "support/scripted_transport.hpp"
#include "support/scripted_ws.hpp"
#include "support/venue_fixture.hpp"

namespace tarvex::exchanges::bitget {

// Holds no state: each method is static and works on the adapter passed in. The references it
// returns point into that adapter, so they must not outlive it.
struct BitgetAdapterAccess {
    // Covers the public stream only; what the private connection has subscribed to is not in this
    // list.
    static std::vector<std::string> subscriptions(const BitgetAdapter& a) {
        return testing::channel_parts(a.public_stream_);
    }
    static const std::vector<std::pair<std::string, model::Symbol>>& venue_symbols(const BitgetAdapter& a) {
        return a.venue_symbols_.entries();
    }
    static const std::string& rest_base(const BitgetAdapter& a) { return a.rest_base_; }
    static const std::string& public_url(const BitgetAdapter& a) { return a.public_stream_.url(); }
    static const std::string& private_url(const BitgetAdapter& a) { return a.private_url_; }
    static std::string_view inst_type(const BitgetAdapter& a) { return a.inst_type_; }
    static bool has_connector(const BitgetAdapter& a) { return a.setup_.connector != nullptr; }
    // Asks whether a connection object exists, while private_active reads a separate flag, so a
    // test can tell the two apart.
    static bool private_connected(const BitgetAdapter& a) { return a.private_ws_ != nullptr; }
    static bool private_active(const BitgetAdapter& a) { return a.private_stream_active_; }

    // What a library caller would do to reach the private stream and the derivatives events.
    static std::expected<void, model::ExchangeError> start_private(BitgetAdapter& a) { return a.start_private(); }
    // Appends straight to the watch list and sends nothing, so no subscription goes out for the
    // entry. Nothing here looks for duplicates: the same pair given twice is appended twice.
    static void watch(BitgetAdapter& a, std::string inst_id, DerivativeStream kind) {
        a.derivatives_watch_.emplace_back(std::move(inst_id), kind);
    }
};

namespace testing {

using exchanges::testing::config_for;
using exchanges::testing::ConnectionScript;
using exchanges::testing::ConnectorScript;
using exchanges::testing::dec;
using exchanges::testing::order_request;
using exchanges::testing::with;
using exchanges::testing::failure_of;
using exchanges::testing::LoopbackVenue;
using exchanges::testing::ScriptedConnection;
using exchanges::testing::ScriptedConnector;
using exchanges::testing::ScriptedTransport;
using exchanges::testing::TransportScript;

// Hosts of the tests' own, so a test sees which service was chosen.
inline BitgetEndpoints test_endpoints() { return BitgetEndpoints{{"https", "rest.bitget.test"}, {"wss", "ws.bitget.test"}}; }

// Every service of the adapter at the loopback venue.
inline BitgetEndpoints loopback_endpoints(const LoopbackVenue& venue) {
    // The order counts: REST first, stream second, as in test_endpoints.
    return BitgetEndpoints{venue.rest_endpoint(), venue.stream_endpoint()};
}

inline constexpr std::string_view api_key = "bg_7c1e9f04d2a84b6e";
inline constexpr std::string_view api_secret = "b1f4b791132ec22704c7fae0d4c051c5e5a4a64a0155c4ada0f0a8c92c3d0d14";
inline constexpr std::string_view passphrase = "tarvex pass 1";

// A test that works out an expected signature has to start from these same three constants, or it
// will not match what the adapter signs.
inline Credentials test_credentials() {
    return Credentials(SecretString(api_key), SecretString(api_secret), SecretString(passphrase));
}
// Leaves out the passphrase, which Bitget wants besides key and secret on signed requests, for
// tests of the case where it is missing.
inline Credentials credentials_without_passphrase() { return Credentials(SecretString(api_key), SecretString(api_secret)); }

// The clock every test adapter reads: 2024-03-05T07:08:09.012Z.
inline constexpr uint64_t test_clock_ms = 1'709'622'489'012;

// The settings of a market, with the position mode and margin of futures orders.
inline AdapterConfig settings(model::MarketKind market, PositionMode mode = PositionMode::OneWay, bool isolated = false) {
    // The test flag stays false here. The margin choice is set afterwards on the finished config,
    // so with the defaults a test gets one-way positions and margin that is not isolated.
    AdapterConfig config = config_for(market, false, mode);
    config.isolated_margin = isolated;
    return config;
}

// An adapter over a scripted transport and connector, on the test clock.
struct ScriptedBitget {
    // The members below have their initial values before this body runs, so `rest`, `streams` and
    // `now_ms` can be used in it; `adapter` is null until the last statement. Passing std::nullopt
    // as credentials builds an adapter without keys.
    explicit ScriptedBitget(AdapterConfig config = config_for(model::MarketKind::Spot),
                            std::optional<Credentials> credentials = test_credentials(), bool with_connector = true) {
        AdapterSetup<BitgetEndpoints> setup;
        // The adapter will own the transport, but the script behind it is shared, so the test can
        // still queue replies and read requests through `rest`.
        setup.transport = std::make_unique<ScriptedTransport>(rest);
        if (with_connector) setup.connector = std::make_unique<ScriptedConnector>(streams);
        // Captures a copy of the shared pointer, neither the number nor `this`. A test that does
        // `*now_ms += 5'000` therefore moves the clock at its next reading, and the clock still
        // works when the adapter is moved out of this struct.
        setup.clock = [now = now_ms] { return *now; };
        setup.endpoints = test_endpoints();
        // `setup` is moved from here, so every field must be filled in before this line.
        adapter = std::make_unique<BitgetAdapter>(std::move(setup), config, std::move(credentials));
    }

    // The data of one scripted reply with code "00000".
    ScriptedBitget& reply_data(std::string_view data) {
        // `data` goes in as raw JSON, not as a quoted text: place_data gives
        // `"data":{"orderId":"1001",...}`. An empty view would leave the reply malformed.
        rest->reply(200, R"({"code":"00000","msg":"success","requestTime":1695800278693,"data":)" + std::string(data) + "}");
        // Returned so that calls can be chained.
        return *this;
    }

    // The adapter's clock, which a test may move.
    std::shared_ptr<uint64_t> now_ms = std::make_shared<uint64_t>(test_clock_ms);
    std::shared_ptr<TransportScript> rest = std::make_shared<TransportScript>();
    std::shared_ptr<ConnectorScript> streams = std::make_shared<ConnectorScript>();
    // Declared last, so it is destroyed first, while the scripts and the clock are still held
    // here.
    std::unique_ptr<BitgetAdapter> adapter;
};

// Base and quote must join to the "BTCUSDT" of the wire texts below, or their rows will not belong
// to this symbol.
inline const model::Symbol btc_usdt{"BTC", "USDT"};

// An order of the test market, and the changes that the order tests make to one.
inline OrderRequest order_of(model::OrderType type, model::Side side, std::string_view quantity,
                             std::optional<std::string_view> price = {}, std::optional<std::string_view> stop = {}) {
    // A price or stop left out reaches the request as an absent value, not as a zero, which is
    // what a market order needs.
    return order_request(btc_usdt, type, side, quantity, price, stop);
}

// Each changer sets one field and leaves the rest as they were, so several can be applied to one
// request. This one and `fok` write the same field: the later one wins.
inline const auto ioc = [](OrderRequest& r) { r.time_in_force = TimeInForce::Ioc; };
inline const auto fok = [](OrderRequest& r) { r.time_in_force = TimeInForce::Fok; };
// Does not touch the time in force, so together with `ioc` it makes a request that contradicts
// itself.
inline const auto post_only = [](OrderRequest& r) { r.post_only = true; };
inline const auto reduce = [](OrderRequest& r) { r.reduce_only = true; };
// Unlike the others this is not a changer but makes one, so it is called with the id first. The id
// is captured by copy, and the result may be kept and applied more than once.
inline const auto client = [](std::string id) { return [id](OrderRequest& r) { r.client_order_id = id; }; };

// The envelope of a successful reply around `data`.
inline std::string envelope(std::string_view data) {
    // Only builds the text and queues nothing, unlike reply_data. The two write the same envelope
    // and should be changed together.
    return R"({"code":"00000","msg":"success","requestTime":1695800278693,"data":)" + std::string(data) + "}";
}

// ---- wire texts, as the venue writes them ------------------------------------------------------

inline constexpr std::string_view trade_message =
    R"({"action":"snapshot","arg":{"instType":"SPOT","channel":"trade","instId":"BTCUSDT"},"data":[{"ts":"1695709835822","price":"26293.4","size":"0.0013","side":"buy","tradeId":"1000000000"},{"ts":"1695709835823","price":"26293.3","size":"0.5","side":"sell","tradeId":"1000000001"}],"ts":1695709835822})";
// The book messages carry the venue's checksums of the book they leave, the signed CRC32 of its
// levels' texts, e.g. for the snapshot:
//   python3 -c "import zlib; c=zlib.crc32(b'26274.8:0.0009:26274.9:0.0009:26275.0:0.0500'); print(c-2**32*(c>=2**31))"
// and for the update after it, of b'26274.8:0.0009:26274.9:0.0009'.
inline constexpr std::string_view books_snapshot_message =
    R"({"action":"snapshot","arg":{"instType":"SPOT","channel":"books","instId":"BTCUSDT"},"data":[{"asks":[["26274.9","0.0009"],["26275.0","0.0500"]],"bids":[["26274.8","0.0009"]],"checksum":-1422482040,"seq":123,"ts":"1695710946294"}],"ts":1695710946294})";
// The quantity "0" removes the ask at 26275.0, leaving the one bid and one ask that the checksum
// covers. With no "pseq", 124 follows because it is above the snapshot's 123. The sequence test
// replaces the checksum and the "seq" by their exact text, so rewriting either here breaks it.
inline constexpr std::string_view books_update_message =
    R"({"action":"update","arg":{"instType":"SPOT","channel":"books","instId":"BTCUSDT"},"data":[{"asks":[["26275.0","0"]],"bids":[],"checksum":-306279066,"seq":124,"ts":"1695710946295"}],"ts":1695710946295})";
// A futures book as the venue streams it today, captured: no checksum, each row numbered by its
// "seq" and the "seq" before it, "pseq" (0 on the snapshot).
inline const model::Symbol mav_usdt{"MAV", "USDT"};
// The first of three linked messages. Its "seq", 427583461144, is the number the next one must
// name as its "pseq".
inline constexpr std::string_view chain_snapshot_message =
    R"({"action":"snapshot","arg":{"instType":"USDT-FUTURES","channel":"books","instId":"MAVUSDT"},"data":[{"asks":[["0.01039","4499.23"],["0.0104","116536.86"]],"bids":[["0.01038","4311.15"],["0.01037","175152.28"]],"ts":"1789456510736","seq":427583461144,"pseq":0}],"ts":1789456511968})";
// Follows the snapshot exactly: its "pseq" is 427583461144. The new bid at 0.00519 lies far below
// the others, so later bids have to be sorted in above it.
inline constexpr std::string_view chain_update_message =
    R"({"action":"update","arg":{"instType":"USDT-FUTURES","channel":"books","instId":"MAVUSDT"},"data":[{"asks":[],"bids":[["0.00519","30828.52"]],"ts":"1789456512452","seq":427583480559,"pseq":427583461144}],"ts":1789456512453})";
// Follows the update above, whose "seq" is 427583480559. Sent right after the snapshot it leaves a
// gap, since that number is past 427583461144, and so it serves as the update after a lost one.
// Its bids at 0.01036 and 0.01035 belong between 0.01037 and 0.00519.
inline constexpr std::string_view chain_next_update_message =
    R"({"action":"update","arg":{"instType":"USDT-FUTURES","channel":"books","instId":"MAVUSDT"},"data":[{"asks":[["0.0104","116536.86"],["0.01042","382403.68"]],"bids":[["0.01036","463711.3"],["0.01035","175053.47"]],"ts":"1789456512458","seq":427583480664,"pseq":427583480559}],"ts":1789456512511})";
// The row's "ts" is 11 ms before the message's own, 438018 against 438029 in the last digits, so a
// test can tell which of the two was taken.
inline constexpr std::string_view ticker_message =
    R"({"action":"snapshot","arg":{"instType":"SPOT","channel":"ticker","instId":"BTCUSDT"},"data":[{"instId":"BTCUSDT","lastPr":"27000.5","open24h":"27000.5","high24h":"30668.5","low24h":"26999.0","change24h":"-0.00002","bidPr":"27000","askPr":"27000.5","bidSz":"0.00004","askSz":"0.0003","baseVolume":"2.0","quoteVolume":"54001.0","openUtc":"27000.5","changeUtc24h":"0","ts":"1695702438018"}],"ts":1695702438029})";
// Besides the prices of the spot ticker it carries funding rate, next funding time, mark price,
// index price and open holdings, which derivatives events are made from. Mark and index differ,
// 27000.0 and 25702.4, so a mix-up of the two shows.
inline constexpr std::string_view futures_ticker_message =
    R"({"action":"snapshot","arg":{"instType":"USDT-FUTURES","channel":"ticker","instId":"BTCUSDT"},"data":[{"instId":"BTCUSDT","lastPr":"27000.5","bidPr":"27000","askPr":"27000.5","bidSz":"2.71","askSz":"8.76","open24h":"27000.5","high24h":"30668.5","low24h":"26999.0","change24h":"-0.00002","fundingRate":"0.000010","nextFundingTime":"1695722400000","markPrice":"27000.0","indexPrice":"25702.4","holdingAmount":"929.502","baseVolume":"368.900","quoteVolume":"10152429.961","openUtc":"27000.5","symbolType":1,"symbol":"BTCUSDT","deliveryPrice":"0","ts":"1695715383021"}],"ts":1695715383039})";
// The "arg" names the instrument "default", so the symbol can only come from the row. For this
// market buy "size" counts USDT, as it equals "notional": 0.0003 BTC at 26256.0 is 7.8768 of the
// 8, hence partially filled. The fee is negative and in BTC.
inline constexpr std::string_view orders_message =
    R"({"action":"snapshot","arg":{"instType":"SPOT","channel":"orders","instId":"default"},"data":[{"instId":"BTCUSDT","orderId":"1098394619458961408","clientOid":"3a1e6d2f","size":"8.0000","newSize":"500.0000","notional":"8.000000","orderType":"market","force":"gtc","side":"buy","fillPrice":"26256.0","tradeId":"1","baseVolume":"0.0003","fillTime":"1695797773286","fillFee":"-0.00000018","fillFeeCoin":"BTC","tradeScope":"T","accBaseVolume":"0.0003","priceAvg":"26256.0","status":"partially_filled","cTime":"1695797773257","uTime":"1695797773326","stpMode":"cancel_taker","enterPointSource":"WEB"}],"ts":1695797773370})";
// The second row has no "locked" and no "uTime", so a reader cannot count on either being there.
// Its balances are all zero.
inline constexpr std::string_view account_message =
    R"({"action":"snapshot","arg":{"instType":"SPOT","channel":"account","coin":"default"},"data":[{"coin":"USDT","available":"21.30","frozen":"0.50000000","locked":"0.00000000","limitAvailable":"0","uTime":"1697449935627"},{"coin":"BTC","available":"0","frozen":"0"}],"ts":1697449935642})";
// Carries "event" where pushed data carries "action", and has no "data" at all.
inline constexpr std::string_view subscribe_acknowledgement =
    R"({"event":"subscribe","arg":{"instType":"SPOT","channel":"ticker","instId":"BTCUSDT"}})";
// There is no "arg" here: the refused channel is named only inside "msg". The code is a bare
// number, while REST replies write theirs as text.
inline constexpr std::string_view error_event =
    R"({"event":"error","code":30003,"msg":"instType:SPOT,channel:ticker,instId:BTC-USDT doesn't exist"})";
// Success is the number 0 here, not the text "00000" of a REST reply.
inline constexpr std::string_view login_reply = R"({"event":"login","code":0})";

// Rows are read by position: start time, open, high, low, close, then volumes. They run oldest
// first and 60000 ms apart, and the first close, 37773.5, is the second open.
inline constexpr std::string_view candles_data =
    R"([["1656604800000","37834.5","37849.5","37773.5","37773.5","428.3462","16198849.1079","16198849.1079"],["1656604860000","37773.5","37788.2","37760.1","37780","21.7","819781.22","819781.22"]])";
// The REST row sits in an array and uses other names than the stream: "symbol" for "instId" and
// "open" for "open24h".
inline constexpr std::string_view ticker_data =
    R"([{"symbol":"BTCUSDT","high24h":"37775.65","open":"35134.2","low24h":"34413.1","lastPr":"34413.1","quoteVolume":"0","baseVolume":"120.5","usdtVolume":"0","bidPr":"34413","askPr":"34413.2","bidSz":"0.0663","askSz":"0.0119","openUtc":"23856.72","ts":"1625125755277","changeUtc24h":"0.00301","change24h":"0.00069"}])";
// A single object with neither sequence number nor checksum, unlike the rows of the stream. Best
// prices come first on both sides.
inline constexpr std::string_view book_data =
    R"({"asks":[["30002","0.25"],["30003.5","1"]],"bids":[["29999","0.5"]],"ts":"1695710946294"})";
// The same shape as book_data with the merging scale added. One ask against two bids makes swapped
// sides visible.
inline constexpr std::string_view merge_depth_data =
    R"({"asks":[["26347.5","0.25"]],"bids":[["26346.5","0.16"],["26346","1.2"]],"ts":"1695870968804","scale":"0.1","precision":"scale0","isMaxPrecision":"NO"})";
inline constexpr std::string_view place_data = R"({"orderId":"1001","clientOid":"121211212122"})";
// An order with nothing filled yet, wrapped in an array although it is one order. Its times have
// ten digits, so they count seconds, where the other texts mostly give milliseconds.
inline constexpr std::string_view spot_order_data =
    R"([{"userId":"9876543210","symbol":"BTCUSDT","orderId":"2222222","clientOid":"c-77","price":"34829.12","size":"1","orderType":"limit","side":"buy","status":"live","priceAvg":"0","baseVolume":"0","quoteVolume":"0","enterPointSource":"API","feeDetail":"","orderSource":"normal","cTime":"1622697148","uTime":"1622697148"}])";
// Differs from the spot order in shape: a bare object, with "state" in place of "status" and
// "reduceOnly" as the text "NO". It is wholly filled: 0.001 at 26500 is the 26.5 of "quoteVolume".
inline constexpr std::string_view mix_order_data =
    R"({"symbol":"BTCUSDT","size":"0.001","orderId":"1","clientOid":"","baseVolume":"0.001","priceAvg":"26500","fee":"0","price":"26500","state":"filled","side":"buy","force":"gtc","totalProfits":"0","posSide":"long","marginCoin":"USDT","quoteVolume":"26.5","orderType":"limit","leverage":"20","marginMode":"crossed","reduceOnly":"NO","enterPointSource":"API","tradeSide":"open","posMode":"hedge_mode","orderSource":"normal","cTime":"1695717000000","uTime":"1695717000000"})";
// The rows lie one level down, under "entrustedList", and use "status" where the single futures
// order uses "state". "endId" repeats the id of the last row.
inline constexpr std::string_view mix_pending_data =
    R"({"entrustedList":[{"symbol":"ETHUSDT","size":"0.5","orderId":"7","clientOid":"","baseVolume":"0","priceAvg":"","price":"1600","side":"sell","status":"live","orderType":"limit","force":"gtc","marginCoin":"USDT"}],"endId":"7"})";
// "available" and "frozen" are separate amounts, 120.5 and 4.5, so the whole USDT balance is 125.
// The BTC row is zero throughout.
inline constexpr std::string_view spot_assets_data =
    R"([{"coin":"USDT","available":"120.5","limitAvailable":"0","frozen":"4.5","locked":"0","uTime":"1622697148"},{"coin":"BTC","available":"0","frozen":"0","locked":"0"}])";
// Rows are keyed by "marginCoin", not "coin", and have "locked" but no "frozen". Two of the profit
// fields are null rather than texts, so a reader that expects a text in every field would fail on
// them.
inline constexpr std::string_view mix_accounts_data =
    R"([{"marginCoin":"USDT","locked":"2.5","available":"10000","crossedMaxAvailable":"10000","isolatedMaxAvailable":"10000","maxTransferOut":"10000","accountEquity":"10000","usdtEquity":"10000.000000","btcEquity":"0.3","crossedRiskRate":"0","unrealizedPL":"","coupon":"0","crossedUnrealizedPL":null,"isolatedUnrealizedPL":null}])";

}  // namespace testing
}  // namespace tarvex::exchanges::bitget
