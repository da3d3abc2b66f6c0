/*
 * Lets a test drive an HtxAdapter without the real venue. ScriptedHtx builds the adapter on a
 * scripted transport and connector and keeps handles to both scripts and to the clock, so a test
 * queues replies in the order the adapter will ask for them, makes the call, then inspects the
 * requests sent. HtxAdapterAccess reads or sets adapter state that the public calls do not expose.
 * The clock, timestamp and key constants belong together: signature_query and params_of recognise
 * a signed request by them. The text builders and constants supply reply and push bodies for the
 * readers under test.
 */
#pragma once
// What the HTX tests share: endpoints of the tests' own, adapters over scripted transports or
// against the loopback venue, the way to the parts of the adapter that no operation fills, and
// the venue's wire texts as the venue writes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchanges/htx/adapter.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/path_segments.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "support/loopback_venue.hpp"
#include "support/printers.hpp"
#include "support/scripted_transport.hpp"
#include "support/scripted_ws.hpp"
#include "support/venue_fixture.hpp"

namespace tarvex::exchanges::htx {

// Holds no state of its own. The references it returns to strings and optionals point into the
// adapter, so they must not be kept beyond its life.
struct HtxAdapterAccess {
    static std::vector<std::string> subscriptions(const HtxAdapter& a) {
        // Here testing means exchanges::testing, because htx::testing is opened only further down.
        // Below that point the name would find htx::testing, whose using-declarations do not
        // include channel_parts.
        return testing::channel_parts(a.public_stream_);
    }
    static const std::vector<std::pair<std::string, model::Symbol>>& symbols(const HtxAdapter& a) {
        return a.venue_symbols_.entries();
    }
    static const std::string& rest_base(const HtxAdapter& a) { return a.rest_base_; }
    static const std::string& sign_host(const HtxAdapter& a) { return a.sign_host_; }
    static const std::string& public_url(const HtxAdapter& a) { return a.public_stream_.url(); }
    static const std::string& private_url(const HtxAdapter& a) { return a.private_url_; }
    static uint64_t next_client_id(const HtxAdapter& a) { return a.client_ids_.peek(); }
    static const std::optional<std::string>& spot_account_id(const HtxAdapter& a) { return a.spot_account_id_; }
    // Replaces the offset, in milliseconds, instead of adding to it. It is signed, so a test can
    // put the clock off in either direction.
    static void set_clock_offset(HtxAdapter& a, int64_t offset_ms) { a.clock_offset_ms_ = offset_ms; }

    // Private start, which no operation runs the first time.
    static std::expected<void, model::ExchangeError> start_private(HtxAdapter& a) { return a.start_private(); }
    // Only tells whether a connection object is held. private_active reads a separate flag, so a
    // test that cares about both must ask both.
    static bool private_connected(const HtxAdapter& a) { return a.private_conn_ != nullptr; }
    static bool private_active(const HtxAdapter& a) { return a.private_active_; }
    // The derivatives stream and its watch list, which nothing in the adapter fills.
    static void give_derivatives_stream(HtxAdapter& a, std::unique_ptr<net::WsConnection> connection) {
        // The adapter takes ownership, and a connection it held before is destroyed by the
        // assignment. The queue is reset along with it, so the new connection does not start with
        // what was kept for the old one.
        a.derivatives_conn_ = std::move(connection);
        a.derivatives_queue_.reset();
    }
    static void watch(HtxAdapter& a, std::string contract, DerivativeStream kind) {
        // Appends without looking for an equal entry, so watching the same contract and kind twice
        // leaves two entries.
        a.derivatives_watch_.emplace_back(std::move(contract), kind);
    }
};

namespace testing {

using exchanges::testing::config_for;
using exchanges::testing::ConnectionScript;
using exchanges::testing::ConnectorScript;
using exchanges::testing::dec;
using exchanges::testing::failure_of;
using exchanges::testing::LoopbackVenue;
using exchanges::testing::ScriptedConnection;
using exchanges::testing::ScriptedConnector;
using exchanges::testing::ScriptedTransport;
using exchanges::testing::TransportScript;

// Hosts of the tests' own: every service named apart, so a test sees which one was chosen.
inline HtxEndpoints test_endpoints() {
    // The .test domain is reserved for testing, so a request that slipped past the scripts would
    // reach no real venue.
    HtxEndpoints e;
    e.spot_rest = {"https", "api.spot.htx.test"};
    e.linear_rest = {"https", "api.linear.htx.test"};
    e.spot_stream = {"wss", "ws.spot.htx.test"};
    e.linear_stream = {"wss", "ws.linear.htx.test"};
    return e;
}

// Every service of the adapter at the loopback venue.
inline HtxEndpoints loopback_endpoints(const LoopbackVenue& venue) {
    // Filled by position, the two REST services before the two streams, so this depends on the
    // order in which HtxEndpoints declares its members. As spot and linear share an address here,
    // the host cannot show which one was chosen; test_endpoints serves for that.
    return HtxEndpoints{venue.rest_endpoint(), venue.rest_endpoint(), venue.stream_endpoint(), venue.stream_endpoint()};
}

// The key shows up in the clear in signature_query, while the secret goes only into the
// credentials.
inline constexpr std::string_view api_key = "htx-test-key-5e1d";
inline constexpr std::string_view api_secret = "htx-secret-9a8b7c6d";

inline Credentials test_credentials() { return Credentials(SecretString(api_key), SecretString(api_secret)); }

// The clock every test adapter reads: 2024-03-05T07:08:09.012Z.
inline constexpr uint64_t test_clock_ms = 1'709'622'489'012;
// The test clock in whole seconds, its 12 milliseconds cut off: 1709622489 is 25689 seconds past
// midnight UTC, which is 7 h 8 min 9 s. Whoever changes the clock must change this and the encoded
// form with it.
inline constexpr std::string_view test_timestamp = "2024-03-05T07:08:09";
// Each of the two colons becomes %3A, so 19 characters grow to 23.
inline constexpr std::string_view encoded_timestamp = "2024-03-05T07%3A08%3A09";

// The four signature parameters of every signed request with the test key and clock.
inline std::string signature_query() {
    // The names stand in ASCII order, with no leading question mark and no trailing ampersand.
    // Capitals sort before small letters, so parameters with small initials come after Timestamp,
    // which is where params_of looks for them.
    return "AccessKeyId=" + std::string(api_key) + "&SignatureMethod=HmacSHA256&SignatureVersion=2&Timestamp=" +
           std::string(encoded_timestamp);
}

// An adapter over a scripted transport and connector, on the test clock unless a test moves it.
struct ScriptedHtx {
    // The defaults give a spot adapter that can sign and stream. Pass std::nullopt for one without
    // credentials, or false for one that is given no connector.
    explicit ScriptedHtx(model::MarketKind market = model::MarketKind::Spot,
                         std::optional<Credentials> credentials = test_credentials(), bool with_connector = true,
                         PositionMode mode = PositionMode::OneWay) {
        AdapterSetup<HtxEndpoints> setup;
        // The transport works from the same script that the fixture keeps in rest, so replies
        // queued after construction still reach the adapter and its requests can be read back.
        setup.transport = std::make_unique<ScriptedTransport>(rest);
        if (with_connector) setup.connector = std::make_unique<ScriptedConnector>(streams);
        // The closure holds its own share of the clock and reads it at each call, so a test moves
        // time by writing through the clock member, even after the adapter is built.
        setup.clock = [now = clock] { return *now; };
        setup.endpoints = test_endpoints();
        adapter = std::make_unique<HtxAdapter>(std::move(setup), config_for(market, false, mode), std::move(credentials));
    }

    // Queues one reply with status 200 and returns the fixture for chaining. For another status,
    // call reply on rest directly.
    ScriptedHtx& reply(std::string_view body) {
        rest->reply(200, std::string(body));
        return *this;
    }
    // The spot accounts reply with account 100009 first, as every spot order and balance needs.
    ScriptedHtx& with_account() { return reply(accounts_reply()); }
    // The margin account comes first on purpose for the reader: taking the first entry would give
    // 100001, so the account has to be picked by its type.
    static std::string accounts_reply() {
        return R"({"status":"ok","data":[{"id":100001,"type":"margin","subtype":"btcusdt","state":"working"},)"
               R"({"id":100009,"type":"spot","subtype":"","state":"working"}]})";
    }

    // Declared before the adapter, the clock and both scripts are ready when the constructor uses
    // them, and they are destroyed after it.
    std::shared_ptr<uint64_t> clock = std::make_shared<uint64_t>(test_clock_ms);
    std::shared_ptr<TransportScript> rest = std::make_shared<TransportScript>();
    std::shared_ptr<ConnectorScript> streams = std::make_shared<ConnectorScript>();
    std::unique_ptr<HtxAdapter> adapter;
};

// The wire form depends on the market: btcusdt in spot channels, BTC-USDT as a linear contract
// code.
inline const model::Symbol btc_usdt{"BTC", "USDT"};
inline const model::Symbol eth_usdt{"ETH", "USDT"};

// The ids of a list of orders, in its order.
inline std::vector<std::string> ids(const std::vector<model::Order>& orders) {
    // Repeated ids are kept, so comparing the result also catches an order listed twice; an empty
    // list gives an empty result.
    std::vector<std::string> out;
    for (const model::Order& o : orders) out.push_back(o.id);
    return out;
}

// The path of a request, without its host and query.
inline std::string path_of(const net::HttpRequest& sent) {
    const std::string& url = sent.url;
    // The search for the path's slash starts after the scheme's own two: with https the mark is at
    // 5, so it starts at 8, inside the host. The URL must have a path, as substr throws when no
    // slash is found.
    const size_t start = url.find('/', url.find("://") + 3);
    // Without a query, find gives npos and the length comes out far too large; substr then stops
    // at the end of the URL, which leaves the whole path.
    return url.substr(start, url.find('?') - start);
}
// The parameters of a request's query between the four signature parameters and the signature.
inline std::string params_of(const net::HttpRequest& sent) {
    const std::string& url = sent.url;
    // Needs a request signed at test_clock_ms, since the encoded timestamp is the mark it starts
    // from. A test that has moved the clock to another second cannot use it.
    const size_t start = url.find(encoded_timestamp) + encoded_timestamp.size();
    // The equals sign keeps the search from stopping at SignatureMethod or SignatureVersion. The
    // result keeps its leading ampersand, as in &symbol=btcusdt, and is empty when the signature
    // follows the timestamp directly.
    return url.substr(start, url.find("&Signature=") - start);
}

// The data is spliced in as raw JSON, so a string must bring its own quotes: "59378" with them is
// a string, without them a number.
inline std::string ok_data(std::string_view data) { return R"({"status":"ok","data":)" + std::string(data) + "}"; }
// This envelope reports success by code 200 and names its text msg, where the V5 replies below say
// message.
inline std::string code_data(std::string_view data) { return R"({"code":200,"msg":"","data":)" + std::string(data) + "}"; }

// The symbol map of a spot BTC/USDT stream, and a depth push and a REST depth reply holding the
// given sides, each a JSON array of rows.
inline const SymbolMap& btc_usdt_symbols() {
    // Built on the first call and kept until the program ends, so the reference stays valid. The
    // key must match the symbol inside the channel name of the pushes.
    static const SymbolMap map = symbol_map({{"btcusdt", btc_usdt}});
    return map;
}
// The two times differ so that a test sees which one was used: a book from a push carries the
// outer ts, ending in 503, not the tick's 500. The version, 7, becomes the book's sequence.
inline std::string depth_push(std::string_view bids, std::string_view asks) {
    return R"({"ch":"market.btcusdt.depth.step0","ts":1630983549503,"tick":{"bids":)" + std::string(bids) + R"(,"asks":)" +
           std::string(asks) + R"(,"version":7,"ts":1630983549500}})";
}
// Here the book takes the tick's time, 2, and not the outer 1, the reverse of depth_push.
inline std::string depth_rest(std::string_view bids, std::string_view asks) {
    return R"({"ch":"market.btcusdt.depth.step0","status":"ok","ts":1,"tick":{"ts":2,"version":7,"bids":)" + std::string(bids) +
           R"(,"asks":)" + std::string(asks) + "}}";
}

// ---- wire texts, as the venue writes them ------------------------------------------------------

inline constexpr std::string_view trade_message =
    R"({"ch":"market.btcusdt.trade.detail","ts":1630994963175,"tick":{"id":137005445109,"ts":1630994963173,"data":[{"id":1.3700544510913463e+26,"ts":1630994963173,"tradeId":102523573486,"amount":0.006754,"price":52648.62,"direction":"buy"},{"id":1.3700544510913463e+26,"ts":1630994963174,"tradeId":102523573487,"amount":1.5,"price":52648.6,"direction":"sell"}]}})";
inline constexpr std::string_view depth_message =
    R"({"ch":"market.btcusdt.depth.step0","ts":1630983549503,"tick":{"bids":[[52690.69,0.36281],[52690.68,0.2]],"asks":[[52690.7,0.372591]],"version":138428334960,"ts":1630983549500}})";
// In this message vol is turnover in USDT and amount is in BTC: 687640987 / 13259.24 gives about
// 51861, which lies between low and high.
inline constexpr std::string_view ticker_message =
    R"({"ch":"market.btcusdt.ticker","ts":1630982370526,"tick":{"open":51732,"high":52785.64,"low":51000,"close":52735.63,"amount":13259.24137056181,"vol":687640987.4125315,"count":448737,"bid":52732.88,"bidSize":0.036,"ask":52732.89,"askSize":0.583653,"lastPrice":52735.63,"lastSize":0.03}})";
// Here the prices are strings, the turnover is in trade_turnover instead of vol, and ask and bid
// are single price and size pairs mixed in as numbers.
inline constexpr std::string_view detail_message =
    R"({"ch":"market.BTC-USDT.detail","ts":1603707934525,"tick":{"id":1603707934,"mrid":131599726,"open":"12916.2","close":"13065.8","high":"13076.6","low":"12809","amount":"117.1","vol":"1171","trade_turnover":"1513108.6","count":1011,"ask":[13065.8,56],"bid":[13065.7,1]}})";
// Side and order type share one field, sell-limit, and quantities are strings with 18 decimals,
// while the order id is a bare number.
inline constexpr std::string_view order_push =
    R"({"action":"push","ch":"orders#btcusdt","data":{"orderSize":"2.000000000000000000","orderCreateTime":1583853365586,"accountId":992701,"orderPrice":"77.000000000000000000","type":"sell-limit","orderId":27163533,"clientOrderId":"abc123","orderSource":"spot-api","orderStatus":"submitted","symbol":"btcusdt","eventType":"creation"}})";
// Balance 5 against available 3 leaves 2 held, so a reader that mixes up the two fields is
// noticed.
inline constexpr std::string_view balance_push =
    R"({"action":"push","ch":"accounts.update#2","data":{"currency":"usdt","accountId":123456,"balance":"5","available":"3","changeType":"transfer","accountType":"trade","changeTime":1568601800000}})";
// The topic has the contract in small letters, contract_code in capitals. The id comes as number
// and as string; being a multiple of 128, the step between doubles of this size, it would survive
// a pass through double, unlike the V5 id ending in 681.
inline constexpr std::string_view swap_order_notification =
    R"({"op":"notify","topic":"orders_cross.btc-usdt","ts":1639123456789,"symbol":"BTC","contract_code":"BTC-USDT","volume":1,"price":50000,"order_price_type":"limit","direction":"buy","offset":"open","status":6,"lever_rate":5,"order_id":918800256249405440,"order_id_str":"918800256249405440","client_order_id":57012021022,"trade_volume":1,"trade_avg_price":50000.5})";
// The amounts mix numbers and a string, and they add up: 80.25 available and 20.25 frozen make
// 100.5.
inline constexpr std::string_view swap_account_notification =
    R"({"op":"notify","topic":"accounts_cross","ts":1639123456789,"event":"order.match","data":[{"margin_mode":"cross","margin_account":"USDT","margin_asset":"USDT","margin_balance":100.5,"margin_available":"80.25","margin_frozen":20.25}]})";
// Volume 173 beside amount 0.173 puts one contract at 0.001 BTC, so confusing the two fields is
// off by a factor of 1000.
inline constexpr std::string_view liquidation_notification =
    R"({"op":"notify","topic":"public.BTC-USDT.liquidation_orders","ts":1639123456789,"data":[{"contract_code":"BTC-USDT","symbol":"BTC","direction":"sell","offset":"close","volume":173,"amount":0.173,"trade_turnover":8646.5,"price":49980.5,"created_at":1639123456000}]})";
// The times inside data are strings, though the outer ts is a number. Settlement is 28,800,000 ms
// after the funding time, which is 8 hours.
inline constexpr std::string_view funding_notification =
    R"({"op":"notify","topic":"public.BTC-USDT.funding_rate","ts":1639123456789,"data":[{"symbol":"BTC","contract_code":"BTC-USDT","fee_asset":"USDT","funding_time":"1639123200000","funding_rate":"0.000100000000000000","estimated_rate":"0.000100000000000000","settlement_time":"1639152000000"}]})";

// The newest candle comes first, and ids are start times in seconds, 60 apart, not milliseconds.
// One row has numbers and the other strings, so both forms are read.
inline constexpr std::string_view kline_reply =
    R"({"ch":"market.btcusdt.kline.1min","status":"ok","ts":1630983549503,"data":[{"id":1700000120,"open":101,"close":102,"low":100,"high":103,"amount":7.5,"vol":765,"count":3},{"id":1700000060,"open":"100","close":"101","low":"99","high":"102","amount":"5","vol":505,"count":2}]})";
// Bid and ask are one price and size pair each, not lists of rows as in a depth reply, and the
// tick has no time of its own.
inline constexpr std::string_view merged_reply =
    R"({"ch":"market.btcusdt.detail.merged","status":"ok","ts":1629788763750,"tick":{"id":272156789143,"version":272156789143,"open":50080,"close":49820.92,"low":48767,"high":50500,"amount":12055.365781937457,"vol":598780978.1104962,"count":516761,"bid":[49819.48,2.58112],"ask":[49819.49,0.002411]}})";
// One quantity is in exponent form, 1.82E-4, which must be read as 0.000182.
inline constexpr std::string_view depth_reply =
    R"({"ch":"market.btcusdt.depth.step0","status":"ok","ts":1629790438801,"tick":{"ts":1629790438215,"version":136107114472,"bids":[[49790.87,0.779876],[49785.9,1.82E-4]],"asks":[[49790.88,2.980472]]}})";
// A bare row, to be wrapped in an envelope before use. The amounts agree, 10.1 at 100.1 being
// 1011.01, but the state says partial-filled although the filled amount equals the order's, so
// state and quantities have to be read separately.
inline constexpr std::string_view spot_order_row =
    R"({"id":59378,"symbol":"ethusdt","account-id":100009,"client-order-id":"c-1","amount":"10.1000000000","price":"100.1000000000","created-at":1494901162595,"type":"buy-limit","field-amount":"10.1000000000","field-cash-amount":"1011.0100000000","field-fees":"0.0202000000","finished-at":1494901400468,"source":"api","state":"partial-filled","canceled-at":0})";

// ---- the V5 linear-swap replies, as the venue sent them ------------------------------------------

inline constexpr std::string_view v5_place_reply =
    R"({"code":200,"message":"Success","data":{"order_id":"1550915326489534464","client_order_id":"577024243446975415"},"args":null,"ts":1789808628460,"unknownException":false})";
// Names the order that the linear cancel test asks for, the id ending in 681, and so counts as its
// confirmation.
inline constexpr std::string_view v5_cancel_reply =
    R"({"code":200,"message":"Success","data":{"order_id":"1550497891998535681","client_order_id":"577024242451838431"},"args":null,"ts":1789716092325,"unknownException":false})";
inline constexpr std::string_view v5_resting_order_reply =
    R"({"code":200,"message":"Success","data":{"id":"1566430900657094661","side":"buy","type":"limit","price":"1500","volume":"1","state":"new","profit":null,"contract_code":"ETH-USDT","position_side":"long","price_match":null,"order_id":"1566430900657094661","client_order_id":"577024280439101322","margin_mode":"cross","lever_rate":1,"order_source":"api","reduce_only":false,"time_in_force":"gtc","tp_trigger_price":"","tp_order_price":"","tp_type":"0","tp_trigger_price_type":"","sl_trigger_price":"","sl_order_price":"","sl_type":"0","sl_trigger_price_type":"","trade_avg_price":"0","trade_volume":"0","trade_turnover":"0","fee_currency":"","fee":"0","price_protect":false,"real_profit":null,"contract_type":"swap","created_time":"1793507829595","updated_time":"1793507829595","cancel_reason":null,"self_match_prevent":"cancel_taker","cancel_volume":"0"},"ts":1793507829865})";
// The order of the resting reply 2191 ms later. Its id is now null, so the order can be recognised
// only by order_id, and several fields that were empty strings are null as well.
inline constexpr std::string_view v5_cancelled_order_reply =
    R"({"code":200,"message":"Success","data":{"id":null,"side":"buy","type":"limit","price":"1500","volume":"1","state":"canceled","profit":"0","contract_code":"ETH-USDT","position_side":"long","price_match":null,"order_id":"1566430900657094661","client_order_id":"577024280439101322","margin_mode":"cross","lever_rate":1,"order_source":"api","reduce_only":false,"time_in_force":"gtc","tp_trigger_price":null,"tp_order_price":null,"tp_type":null,"tp_trigger_price_type":null,"sl_trigger_price":null,"sl_order_price":null,"sl_type":null,"sl_trigger_price_type":null,"trade_avg_price":"0","trade_volume":"0","trade_turnover":"0","fee_currency":"USDT","fee":"0","price_protect":false,"real_profit":"0","contract_type":"swap","created_time":"1793507829595","updated_time":"1793507831786","cancel_reason":"Limit order cancelation by the client","self_match_prevent":"cancel_taker","cancel_volume":"1"},"ts":1793507832045})";
// An empty array is a successful answer with no orders, unlike the null data of a refusal.
inline constexpr std::string_view v5_no_open_orders_reply =
    R"({"code":200,"message":"Success","data":[],"args":null,"ts":1789704083063,"unknownException":false})";
// Both orders have the same contract, side, price and volume, so only the ids and creation times
// tell them apart.
inline constexpr std::string_view v5_two_open_orders_reply =
    R"({"code":200,"message":"Success","data":[{"id":"1550497891998535681","side":"buy","type":"limit","price":"1000","volume":"1","state":"new","profit":null,"contract_code":"ETH-USDT","position_side":"long","price_match":null,"order_id":"1550497891998535681","client_order_id":"577024242451838431","margin_mode":"cross","lever_rate":1,"order_source":"api","reduce_only":false,"time_in_force":"gtc","tp_trigger_price":"","tp_order_price":"","tp_type":"0","tp_trigger_price_type":"","sl_trigger_price":"","sl_order_price":"","sl_type":"0","sl_trigger_price_type":"","trade_avg_price":"0","trade_volume":"0","trade_turnover":"0","fee_currency":"","fee":"0","price_protect":false,"contract_type":"swap","created_time":"1789709104310","updated_time":"1789714153083","cancel_reason":null,"self_match_prevent":"cancel_taker","cancel_volume":"0"},{"id":"1550512244980690944","side":"buy","type":"limit","price":"1000","volume":"1","state":"new","profit":null,"contract_code":"ETH-USDT","position_side":"long","price_match":null,"order_id":"1550512244980690944","client_order_id":"577024242486035090","margin_mode":"cross","lever_rate":1,"order_source":"api","reduce_only":false,"time_in_force":"gtc","tp_trigger_price":"","tp_order_price":"","tp_type":"0","tp_trigger_price_type":"","sl_trigger_price":"","sl_order_price":"","sl_type":"0","sl_trigger_price_type":"","trade_avg_price":"0","trade_volume":"0","trade_turnover":"0","fee_currency":"","fee":"0","price_protect":false,"contract_type":"swap","created_time":"1789712526327","updated_time":"1789714153083","cancel_reason":null,"self_match_prevent":"cancel_taker","cancel_volume":"0"}],"args":null,"ts":1789714153658,"unknownException":false})";
// The account totals sit beside the per-currency details: equity less initial margin,
// 74999.9030801324 - 2.8999998, is the available margin 74997.0030803324. The USDT row has
// negative amounts, and the voucher fields are empty strings, not zeros.
inline constexpr std::string_view v5_balance_reply =
    R"({"code":200,"data":{"available_margin":"74997.0030803324","created_time":1736736784249,"details":[{"available":"-0.0050448676","created_time":1736756095314,"currency":"USDT","equity":"-0.0969198676","initial_margin":"2.8999998","initial_margin_rate":"-29.921623623844075494","maintenance_margin":"0.05437499625","maintenance_margin_rate":"-0.561030442947076415","profit_unreal":"-0.091875","voucher":"","voucher_value":"","withdraw_available":"123456","updated_time":1736995068674},{"available":"1","created_time":1736994815496,"currency":"BTC","equity":"1","initial_margin":"0","initial_margin_rate":"0","maintenance_margin":"0","maintenance_margin_rate":"0","profit_unreal":"0","voucher":"","voucher_value":"","withdraw_available":"123456","updated_time":1736994815496}],"equity":"74999.9030801324","initial_margin":"2.8999998","maintenance_margin":"0.05437499625","maintenance_margin_rate":"0.000000725000886893","profit_unreal":"-0.091875","state":"normal","voucher_value":"","updated_time":1736995068674},"message":"Success","ts":1736995070573})";
// The refusal is told by the code in the body, 1061, with null data; a linear cancel turns it into
// a not-found error with this message.
inline constexpr std::string_view v5_not_found_reply =
    R"({"code":1061,"message":"The order does not exist.","data":null,"ts":1793504784995})";
// Shaped unlike the V5 refusals: status, err_code and err_msg take the place of code and message,
// and there is no data key.
inline constexpr std::string_view v1_discontinued_reply =
    R"({"status":"error","err_code":6023,"err_msg":"The new feature is temporarily unavailable.","ts":1780224170348})";

}  // namespace testing
}  // namespace tarvex::exchanges::htx
