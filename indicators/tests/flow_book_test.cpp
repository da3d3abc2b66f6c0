// Worked examples of the order-book kinds, built through the factory, one row per kind and case.
// The terminal never delivers a book with an empty side; the kinds still define a value for it.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace flow_book_test {

const Input ONE_SIDED_BIDS = book({{100, 2}, {99, 1}}, {});
const Input ONE_SIDED_ASKS = book({}, {{101, 2}, {102, 1}});
const Input EMPTY_BOOK = book({}, {});

const Example BOOK_MEASURES[] = {
    {.name = "QuotedSpreadBasisPoints", .kind = "QuotedSpread", .inputs = {book({{100, 1}}, {{100.1, 1}})},
     .values = {(100.1 - 100.0) / 100.05 * 10000.0}, .warmup = 1},
    {.name = "QuotedSpreadOneSided", .kind = "QuotedSpread", .inputs = {ONE_SIDED_BIDS, ONE_SIDED_ASKS, EMPTY_BOOK},
     .values = {0.0, 0.0, 0.0}},
    {.name = "QuotedSpreadNeedsABook", .kind = "QuotedSpread", .inputs = {trade(100, 1), price(100)},
     .values = {none, none}},
    // Each price weighted by the quantity on the other side: (3 * 101 + 100 * 1) / 4.
    {.name = "MicropriceWeighted", .kind = "Microprice", .inputs = {book({{100, 3}}, {{101, 1}})},
     .values = {100.75}},
    {.name = "MicropriceZeroQuantitiesFallBackToTheMid", .kind = "Microprice",
     .inputs = {book({{100, 0}}, {{101, 0}})}, .values = {100.5}},
    {.name = "MicropriceOneSided", .kind = "Microprice", .inputs = {ONE_SIDED_BIDS, ONE_SIDED_ASKS, EMPTY_BOOK},
     .values = {0.0, 0.0, 0.0}},
    {.name = "MicropriceNaNQuantity", .kind = "Microprice", .inputs = {book({{100, NaN}}, {{101, 1}})},
     .values = {none}},
    {.name = "Top1Imbalance", .kind = "OrderBookImbalanceTop1",
     .inputs = {book({{100, 3}, {99, 50}}, {{101, 1}}), book({{100, 0}}, {{101, 0}})}, .values = {0.5, 0.0}},
    {.name = "Top1OneSided", .kind = "OrderBookImbalanceTop1",
     .inputs = {ONE_SIDED_BIDS, ONE_SIDED_ASKS, EMPTY_BOOK}, .values = {0.0, 0.0, 0.0}},
    {.name = "TopNSumsTheFirstLevels", .kind = "OrderBookImbalanceTopN", .params = {2},
     .inputs = {book({{100, 1}, {99, 2}, {98, 10}}, {{101, 1}, {102, 1}, {103, 40}})}, .values = {0.2}, .warmup = 1},
    {.name = "TopNLargerThanTheBookSumsTheWholeSide", .kind = "OrderBookImbalanceTopN", .params = {10},
     .inputs = {book({{100, 1}, {99, 2}, {98, 10}}, {{101, 1}, {102, 1}})}, .values = {11.0 / 15.0}},
    {.name = "TopNOneSided", .kind = "OrderBookImbalanceTopN", .params = {5},
     .inputs = {ONE_SIDED_BIDS, ONE_SIDED_ASKS, EMPTY_BOOK}, .values = {1.0, -1.0, 0.0}},
    {.name = "TopNNonFiniteQuantity", .kind = "OrderBookImbalanceTopN", .params = {5},
     .inputs = {book({{100, 1}, {99, Inf}}, {{101, 1}}), book({{100, 1}}, {{101, NaN}})}, .values = {none, none}},
    {.name = "TopNZeroLevels", .kind = "OrderBookImbalanceTopN", .params = {0},
     .refusal = "OrderBookImbalanceTopN: period must be greater than zero"},
    {.name = "FullSumsEveryLevel", .kind = "OrderBookImbalanceFull",
     .inputs = {book({{100, 1}, {99, 2}, {98, 10}}, {{101, 1}, {102, 1}})}, .values = {11.0 / 15.0}},
    {.name = "FullOneSided", .kind = "OrderBookImbalanceFull", .inputs = {ONE_SIDED_BIDS, ONE_SIDED_ASKS, EMPTY_BOOK},
     .values = {1.0, -1.0, 0.0}},
    // Bids: distances 1, 2 against depths 1, 2 (slope 1); asks: distances 1, 2 against 2, 6 (slope 4).
    {.name = "DepthSlopeMeansBothSides", .kind = "DepthSlope",
     .inputs = {book({{99, 1}, {98, 1}}, {{101, 2}, {102, 4}})}, .values = {2.5}},
    {.name = "DepthSlopeOneLevelOnASide", .kind = "DepthSlope",
     .inputs = {book({{99, 1}}, {{101, 2}, {102, 4}, {103, 8}}), book({{99, 1}, {98, 3}, {97, 5}}, {{101, 2}})},
     .values = {0.0, 0.0}},
    {.name = "DepthSlopeOneSided", .kind = "DepthSlope", .inputs = {ONE_SIDED_BIDS, ONE_SIDED_ASKS, EMPTY_BOOK},
     .values = {0.0, 0.0, 0.0}},
    // Increments: bid added 2 and ask taken 1 (3); bid up with 2 resting (2); bid down taking 2
    // and ask down adding 3 (-5).
    {.name = "OrderFlowImbalanceWindowOne", .kind = "OrderFlowImbalance", .params = {1},
     .inputs = {book({{100, 5}}, {{101, 5}}), book({{100, 7}}, {{101, 4}}), book({{100.5, 2}}, {{101, 4}}),
                book({{100, 1}}, {{100.8, 3}})},
     .values = {none, 3.0, 2.0, -5.0}, .warmup = 2},
    // A book with an empty side or no book at all changes nothing: the next increment compares
    // with the last book that had both sides.
    {.name = "OrderFlowImbalanceSkipsOneSidedBooks", .kind = "OrderFlowImbalance", .params = {2},
     .inputs = {book({{100, 5}}, {{101, 5}}), ONE_SIDED_BIDS, book({{100, 7}}, {{101, 4}}), trade(100, 1),
                book({{100.5, 2}}, {{101, 4}}), EMPTY_BOOK, book({{100, 1}}, {{100.8, 3}})},
     .values = {none, none, none, none, 5.0, none, -3.0}, .warmup = 3},
    {.name = "OrderFlowImbalanceZeroWindow", .kind = "OrderFlowImbalance", .params = {0},
     .refusal = "OrderFlowImbalance: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(OrderBookMeasures, KindExample, ::testing::ValuesIn(BOOK_MEASURES), example_name);

}  // namespace flow_book_test
}  // namespace tarvex::indicators::testing
