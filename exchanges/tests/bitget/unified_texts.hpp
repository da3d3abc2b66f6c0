/*
 * Holds complete JSON bodies as compile-time string constants, for tests to feed to readers or
 * compare with what is sent. The replies share an envelope of code, message, request time and
 * data, but the shape of the data varies: null in a refusal, an object for one order or the
 * assets, a list with a cursor for open orders, and a bare array for strategy orders. They are raw
 * literals, so a line break or space added inside one becomes part of the text.
 */
#pragma once
// The venue's own texts of a unified trading account's v3 interface, byte for byte: the two
// refusals of a key on the other kind's paths, and the replies of its trading operations.
#include <string_view>

namespace tarvex::exchanges::bitget::testing {

// A unified account's key on a classic private path (HTTP 400), and a classic account's key on a
// v3 path.
inline constexpr std::string_view unified_mode_refusal =
    R"({"code":"40085","msg":"You are in Unified Account mode, and the Classic Account API is not supported at this time","requestTime":1757926150447,"data":null})";
// Differs from the refusal above in code, 40084 against 40085, as well as in wording; the data is
// null in both.
inline constexpr std::string_view classic_mode_refusal =
    R"({"code":"40084","msg":"You are in Classic Account mode, and the Unified Account API is not supported at this time","requestTime":1757926150447,"data":null})";
// Repeats the `msg` of unified_mode_refusal by hand; nothing derives one from the other, so they
// must be changed together.
inline constexpr std::string_view unified_mode_text =
    "You are in Unified Account mode, and the Classic Account API is not supported at this time";
// Pairs in the same way with classic_mode_refusal.
inline constexpr std::string_view classic_mode_text =
    "You are in Classic Account mode, and the Unified Account API is not supported at this time";

// Price and quantity are JSON strings, not numbers. The client id is the one that v3_place_reply
// returns.
inline constexpr std::string_view v3_place_request =
    R"({"category":"USDT-FUTURES","symbol":"BTCUSDT","clientOid":"testBTC0123","side":"buy","posSide":"long","orderType":"limit","price":"50000","qty":"0.1","timeInForce":"gtc"})";
// The data holds the two ids and no status, so this reply alone does not say whether the order is
// live or filled.
inline constexpr std::string_view v3_place_reply =
    R"({"code":"00000","msg":"success","requestTime":1695806875837,"data":{"clientOid":"testBTC0123","orderId":"1234567890"}})";
// A spot market buy sized by its quote amount: `qty` is "0" and `amount` "100", so the base
// quantity has to come from `cumExecQty`. The figures agree: 0.0372 at 2684.23 is 99.853356.
// Fields that do not apply are empty strings, not nulls.
inline constexpr std::string_view v3_order_info_reply =
    R"({"code":"00000","msg":"success","requestTime":1730369201783,"data":{"orderId":"111111111111111111","clientOid":"111111111111111111","category":"SPOT","symbol":"ETHUSDT","orderType":"market","side":"buy","price":"0","qty":"0","amount":"100","cumExecQty":"0.0372","cumExecValue":"99.853356","avgPrice":"2684.23","timeInForce":"gtc","orderStatus":"filled","posSide":"","holdMode":"","tradeSide":"open","reduceOnly":"NO","marginMode":"crossed","stpMode":"none","takeProfit":"","stopLoss":"","tpTriggerBy":"","slTriggerBy":"","tpOrderType":"","slOrderType":"","tpLimitPrice":"","slLimitPrice":"","feeDetail":[{"feeCoin":"ETH","fee":"0.00000744"}],"delegateType":"normal","cancelReason":"","execType":"","createdTime":"1730295766596","updatedTime":"1730295766691"}})";
// The rows sit under `list`, beside a cursor. This order has no fills, which shows as "0" amounts
// and as nulls inside `feeDetail`.
inline constexpr std::string_view v3_unfilled_orders_reply =
    R"({"code":"00000","msg":"success","requestTime":1730186730084,"data":{"list":[{"orderId":"111111111111111111","clientOid":"111111111111111111","category":"USDT-FUTURES","symbol":"BTCUSDT","orderType":"limit","side":"buy","price":"45000","qty":"0.01","amount":"0","cumExecQty":"0","cumExecValue":"0","avgPrice":"0","timeInForce":"gtc","orderStatus":"live","posSide":"long","holdMode":"hedge_mode","delegateType":"normal","reduceOnly":"NO","marginMode":"crossed","stpMode":"none","takeProfit":"","stopLoss":"","tpTriggerBy":"","slTriggerBy":"","tpOrderType":"","slOrderType":"","tpLimitPrice":"","slLimitPrice":"","feeDetail":[{"feeCoin":null,"fee":null}],"channelCode":"","createdTime":"1730186725663","updatedTime":"1730186725691"}],"cursor":"1235058132196622336"}})";
// The two ids differ here, so a reader that swaps them is noticeable; in the order replies above
// they are equal.
inline constexpr std::string_view v3_cancel_reply =
    R"({"code":"00000","msg":"success","requestTime":1695806875837,"data":{"clientOid":"121211212122","orderId":"111111111111111111"}})";
// The account totals are not exact sums of the rows: the two `usdValue` figures add up to
// 11.13917806, while `accountEquity` is 11.13919278. The spelling also varies, `unrealisedPnl` but
// `btcUnrealizedPnl`.
inline constexpr std::string_view v3_assets_reply =
    R"({"code":"00000","msg":"success","requestTime":1746687063471,"data":{"accountEquity":"11.13919278","usdtEquity":"11.13921165","btcEquity":"0.00011256","unrealisedPnl":"0","usdtUnrealisedPnl":"0","btcUnrealizedPnl":"0","effEquity":"6.19299777","mmr":"0","imr":"0","mgnRatio":"0","positionMgnRatio":"0","positionValue":"0","leverage":"1","assets":[{"coin":"USDT","equity":"6.19300826","usdValue":"6.19299777","balance":"6.19300826","balanceOriginal":"6.19300826","available":"6.19300826","debt":"0","locked":"0","bonus":"10","interestBase":"0","collateralLimitStatus":"normal"},{"coin":"BGB","equity":"1.15582129","usdValue":"4.94618029","balance":"1.15582129","balanceOriginal":"1.15582129","available":"1.15582129","debt":"0","locked":"0","bonus":"0","interestBase":"0","collateralLimitStatus":"normal"}]}})";
// Here the array is the data itself, with no `list` or cursor. The row uses `status` and
// `triggerOrderType` where ordinary orders have `orderStatus` and `orderType`, and the trigger
// price, 100000, is separate from the order price, 100500.
inline constexpr std::string_view v3_unfilled_strategy_reply =
    R"({"code":"00000","msg":"success","requestTime":1730186730084,"data":[{"orderId":"111111111111111111","clientOid":"111111111111111111","category":"USDT-FUTURES","symbol":"BTCUSDT","qty":"0.01","side":"sell","posSide":"long","status":"pending","tpTriggerBy":"market","slTriggerBy":"market","takeProfit":"110000","stopLoss":"90000","tpOrderType":"market","slOrderType":"market","tpLimitPrice":"91000","slLimitPrice":"111000","triggerBy":"market","triggerPrice":"100000","triggerOrderType":"limit","triggerOrderPrice":"100500","marginMode":"crossed","createdTime":"1730186725663","updatedTime":"1730186725691"}]})";

}  // namespace tarvex::exchanges::bitget::testing
