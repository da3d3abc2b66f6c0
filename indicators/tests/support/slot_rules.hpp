/*
 * Holds the expected answers as plain name lists and declares three lookups over them. A name
 * leads to a Warmup rule through the eight WARMUP lists, and the rule together with the parameters
 * leads to a number. The list of named outputs is looked up separately, so a kind can stand in
 * both. A name in no WARMUP list falls to Own, which gives no expected number. Moving a kind
 * between lists changes only what is expected of it, not how it behaves.
 */
#pragma once
// Which kinds share which answer to outputs and warmup (the book kinds are flagged in the
// catalogue's rows). The tests check every built kind against these lists; they are written out
// apart from the kinds, so that a kind whose answer drifts from its family's rule shows.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarvex::indicators::slot_rules {

// Adding a rule takes matching changes in four places: an enumerator here, a list below, a branch
// in warmup_rule and a case in expected_warmup. Own has no list, being what remains, so a misspelt
// or unlisted name also ends up there instead of failing.
enum class Warmup : uint8_t {
    Own,  // the kind answers with its own routine
    W1,   // the constant 1
    W2,   // the constant 2
    W3,   // the constant 3
    W4,   // parameter 0
    W5,   // parameter 0 plus 1
    W6,   // parameter 1
    W7,   // max(n, n / 2 + 2) with n = parameter 0
    W8,   // the fixed window 5
};

// The lists are searched from W1 to W8 and the first hit decides, so a name belongs in one of them
// at most. Names must match exactly, case included: Sma gives W4, sma gives Own.
Warmup warmup_rule(std::string_view kind);
// The warm-up that the kind's rule gives for the parameters it was built with; none for a
// kind with its own routine.
std::optional<size_t> expected_warmup(std::string_view kind, std::span<const double> params);
// The 92 kinds whose outputs name their components; every other kind answers the empty list.
bool has_named_outputs(std::string_view kind);

namespace lists {
using namespace std::string_view_literals;

// The array size is written out, so adding a name means raising it as well. Too small a size does
// not compile; too large a one leaves empty names at the end, which an empty kind would match. The
// same holds for the lists below. Sorting only helps the reader, since the lookup scans from the
// start.
inline constexpr std::array<std::string_view, 92> NAMED_OUTPUT_KINDS{
    "AccelerationBands"sv, "Adx"sv, "Alligator"sv, "AndrewsPitchfork"sv, "Aroon"sv, "AtrBands"sv,
    "AtrRatchet"sv, "AutoFib"sv, "BollingerBands"sv, "BomarBands"sv, "Camarilla"sv,
    "CandleVolume"sv, "CentralPivotRange"sv, "ChandeKrollStop"sv, "ChandelierExit"sv,
    "ClassicPivots"sv, "Cointegration"sv, "CompositeProfile"sv, "DemarkPivots"sv, "Donchian"sv,
    "DonchianStop"sv, "DoubleBollinger"sv, "ElderRay"sv, "ElderSafeZone"sv, "Equivolume"sv,
    "FibArcs"sv, "FibChannel"sv, "FibConfluence"sv, "FibExtension"sv, "FibFan"sv, "FibProjection"sv,
    "FibRetracement"sv, "FibTimeZones"sv, "FibonacciPivots"sv, "FractalChaosBands"sv,
    "GatorOscillator"sv, "GoldenPocket"sv, "HeikinAshi"sv, "HighLowVolumeNodes"sv, "HtPhasor"sv,
    "HurstChannel"sv, "Ichimoku"sv, "InitialBalance"sv, "KalmanHedgeRatio"sv, "KaseDevStop"sv,
    "KasePermissionStochastic"sv, "Keltner"sv, "Kst"sv, "LeadLagCrossCorrelation"sv,
    "LinRegChannel"sv, "LiquidationFeatures"sv, "MaEnvelope"sv, "MacdExt"sv, "MacdFix"sv,
    "MacdIndicator"sv, "Mama"sv, "MedianChannel"sv, "ModifiedMaStop"sv, "MurreyMathLines"sv,
    "Nrtr"sv, "OpeningRange"sv, "OvernightIntradayReturn"sv, "ProjectionBands"sv, "Qqe"sv,
    "QuartileBands"sv, "RelativeStrengthAB"sv, "Rwi"sv, "SessionHighLow"sv, "SessionRange"sv,
    "SmoothedHeikinAshi"sv, "SpreadBollingerBands"sv, "StandardErrorBands"sv, "StarcBands"sv,
    "Stochastic"sv, "SuperTrend"sv, "TdLines"sv, "TdMovingAverage"sv, "TdRangeProjection"sv,
    "TdRiskLevel"sv, "TdSequential"sv, "TtmSqueeze"sv, "ValueArea"sv, "VolatilityCone"sv,
    "VolumeWeightedMacd"sv, "VolumeWeightedSr"sv, "Vortex"sv, "VwapStdDevBands"sv, "WaveTrend"sv,
    "WilliamsFractals"sv, "WoodiePivots"sv, "ZeroLagMacd"sv, "ZigZag"sv,
};

// The parameters are not read for these names. Some of them, such as Camarilla and Ichimoku, also
// stand in the list above because they report components; neither list follows from the other.
inline constexpr std::array<std::string_view, 104> WARMUP_W1{
    "AbsoluteBreadthIndex"sv, "AdVolumeLine"sv, "Adl"sv, "AdvanceDecline"sv,
    "AdvanceDeclineRatio"sv, "AnchoredVwap"sv, "AvgPrice"sv, "BalanceOfPower"sv, "BandpassFilter"sv,
    "BeltHold"sv, "BodySizePct"sv, "BullishPercentIndex"sv, "CalendarSpread"sv, "Camarilla"sv,
    "CentralPivotRange"sv, "ClassicPivots"sv, "CloseVsOpen"sv, "ClosingMarubozu"sv,
    "CumulativeVolumeDelta"sv, "CumulativeVolumeIndex"sv, "CyberneticCycle"sv, "Decycler"sv,
    "DecyclerOscillator"sv, "DemarkPivots"sv, "DepthSlope"sv, "Doji"sv, "DragonflyDoji"sv,
    "DrawdownDuration"sv, "EffectiveSpread"sv, "EstimatedLeverageRatio"sv, "FibonacciPivots"sv,
    "FundingBasis"sv, "FundingImpliedApr"sv, "FundingRate"sv, "GravestoneDoji"sv, "Hammer"sv,
    "HangingMan"sv, "HeikinAshi"sv, "HighLowRange"sv, "HighWave"sv, "HighpassFilter"sv,
    "Ichimoku"sv, "InitialBalance"sv, "InstantaneousTrendline"sv, "IntradayIntensity"sv,
    "InvertedHammer"sv, "InverseFisherTransform"sv, "Jma"sv, "KalmanHedgeRatio"sv, "LaguerreRsi"sv,
    "LiquidationFeatures"sv, "LongLeggedDoji"sv, "LongShortRatio"sv, "MarketFacilitationIndex"sv,
    "Marubozu"sv, "McClellanOscillator"sv, "McClellanSummationIndex"sv, "MedianPrice"sv,
    "Microprice"sv, "NewHighsNewLows"sv, "Nrtr"sv, "Nvi"sv, "OIWeighted"sv, "Obv"sv,
    "OiToVolumeRatio"sv, "OpeningMarubozu"sv, "OpeningRange"sv, "OrderBookImbalanceFull"sv,
    "OrderBookImbalanceTop1"sv, "OrderBookImbalanceTopN"sv, "PercentAboveMa"sv,
    "PercentageTrailingStop"sv, "PerpetualPremiumIndex"sv, "Pvi"sv, "QuotedSpread"sv,
    "RecoveryFactor"sv, "RenkoTrailingStop"sv, "RickshawMan"sv, "RoofingFilter"sv,
    "SessionHighLow"sv, "SessionRange"sv, "SessionVwap"sv, "ShootingStar"sv, "SignedVolume"sv,
    "SpinningTop"sv, "StepTrailingStop"sv, "SuperSmoother"sv, "TakerBuySellRatio"sv, "Takuri"sv,
    "TdRangeProjection"sv, "TermStructureBasis"sv, "TickIndex"sv, "TimeBasedStop"sv, "Trin"sv,
    "TrueRange"sv, "TypicalPrice"sv, "UpDownVolumeRatio"sv, "VolumePriceTrend"sv, "Vpin"sv,
    "Vwap"sv, "VwapStdDevBands"sv, "WeightedClose"sv, "WickRatio"sv, "WoodiePivots"sv,
};

// Expected to answer 2 whatever their parameters. A kind whose warm-up grows with a parameter
// belongs in W4 to W7 or, if none of those formulas fits, in no WARMUP list at all.
inline constexpr std::array<std::string_view, 44> WARMUP_W2{
    "AnchoredRsi"sv, "AutoFib"sv, "Counterattack"sv, "DojiStar"sv, "Engulfing"sv,
    "EwmaVolatility"sv, "FibArcs"sv, "FibExtension"sv, "FibFan"sv, "FibRetracement"sv,
    "FibTimeZones"sv, "Garch11"sv, "GoldenPocket"sv, "Harami"sv, "HaramiCross"sv, "HoltWinters"sv,
    "HomingPigeon"sv, "InNeck"sv, "Kicking"sv, "KickingByLength"sv, "MatchingLow"sv,
    "NewPriceLines"sv, "OnNeck"sv, "OpenInterestDelta"sv, "OvernightGap"sv,
    "OvernightIntradayReturn"sv, "PiercingDarkCloud"sv, "Pmo"sv, "Psar"sv, "SarExt"sv,
    "SeasonalZScore"sv, "SeparatingLines"sv, "TdCamouflage"sv, "TdClop"sv, "TdClopwin"sv,
    "TdOpen"sv, "TdPropulsion"sv, "ThreeLineBreak"sv, "Thrusting"sv, "TradeVolumeIndex"sv,
    "TurnOfMonth"sv, "Tweezer"sv, "Wad"sv, "ZigZag"sv,
};

// A shared prefix does not decide the rule: FibChannel, FibConfluence and FibProjection are here,
// while FibArcs and FibFan are in W2 and FibonacciPivots is in W1.
inline constexpr std::array<std::string_view, 29> WARMUP_W3{
    "AbandonedBaby"sv, "AdvanceBlock"sv, "DownsideGapThreeMethods"sv, "EvenBetterSinewave"sv,
    "EveningDojiStar"sv, "FibChannel"sv, "FibConfluence"sv, "FibProjection"sv,
    "GapSideBySideWhite"sv, "Hikkake"sv, "IdenticalThreeCrows"sv, "MorningDojiStar"sv,
    "MorningEveningStar"sv, "StalledPattern"sv, "StickSandwich"sv, "TasukiGap"sv,
    "TdDifferential"sv, "TdTrap"sv, "ThreeInside"sv, "ThreeOutside"sv, "ThreeSoldiersOrCrows"sv,
    "ThreeStarsInSouth"sv, "TowerTopBottom"sv, "Tristar"sv, "TwoCrows"sv, "UniqueThreeRiver"sv,
    "UniversalOscillator"sv, "UpsideGapThreeMethods"sv, "UpsideGapTwoCrows"sv,
};

// Parameter 0 is the whole answer, so Sma built with 20 is expected to give 20. The rule ignores
// further parameters, so a kind whose warm-up also depends on a second one cannot stand here.
// HeikinAshiOscillator is in this list, HeikinAshi in W1.
inline constexpr std::array<std::string_view, 87> WARMUP_W4{
    "AdaptiveCci"sv, "Alma"sv, "Atr"sv, "AtrTrailingStop"sv, "Autocorrelation"sv,
    "AverageDailyRange"sv, "AverageDrawdown"sv, "BetterVolume"sv, "BreadthThrust"sv, "BurkeRatio"sv,
    "CalmarRatio"sv, "Cci"sv, "CenterOfGravity"sv, "Cfo"sv, "ChaikinMoneyFlow"sv,
    "ChandelierExit"sv, "CoefficientOfVariation"sv, "Cointegration"sv, "CommonSenseRatio"sv,
    "ConditionalValueAtRisk"sv, "CorrelationTrendIndicator"sv, "DetrendedStdDev"sv,
    "DisparityIndex"sv, "DistanceSsd"sv, "Donchian"sv, "DumplingTop"sv, "Ema"sv, "Evwma"sv,
    "Expectancy"sv, "FisherTransform"sv, "Frama"sv, "FryPanBottom"sv, "FundingRateMean"sv,
    "FundingRateZScore"sv, "GainToPainRatio"sv, "GeometricMa"sv, "HeikinAshiOscillator"sv,
    "HighLowIndex"sv, "HighLowVolumeNodes"sv, "HurstExponent"sv, "IntradayMomentumIndex"sv,
    "JarqueBera"sv, "KRatio"sv, "KellyCriterion"sv, "M2Measure"sv, "MartinRatio"sv,
    "McGinleyDynamic"sv, "MedianAbsoluteDeviation"sv, "MedianMa"sv, "MidPoint"sv, "MidPrice"sv,
    "OuHalfLife"sv, "PainIndex"sv, "Pin"sv, "ProfileShape"sv, "ProjectionOscillator"sv, "Qstick"sv,
    "RollingIqr"sv, "RollingMinMaxScaler"sv, "RollingPercentileRank"sv, "RollingQuantile"sv,
    "SampleEntropy"sv, "ShannonEntropy"sv, "SineWeightedMa"sv, "SinglePrints"sv, "Sma"sv, "Smma"sv,
    "SortinoRatio"sv, "SpreadAr1Coefficient"sv, "StandardError"sv, "SterlingRatio"sv, "TailRatio"sv,
    "TdPressure"sv, "TradeImbalance"sv, "TradeSignAutocorrelation"sv, "TrendLabel"sv,
    "TrendStrengthIndex"sv, "Trima"sv, "TsfOscillator"sv, "TtmTrend"sv, "UpsidePotentialRatio"sv,
    "ValueAtRisk"sv, "Variance"sv, "WilliamsR"sv, "WinRate"sv, "Wma"sv, "ZScore"sv,
};

// A change over 10 steps needs 11 inputs, so Mom built with 10 is expected to give 11.
// AroonOscillator is here, while Aroon is in no WARMUP list and gets Own.
inline constexpr std::array<std::string_view, 21> WARMUP_W5{
    "AmihudIlliquidity"sv, "AroonOscillator"sv, "BipowerVariation"sv, "Cmo"sv, "EaseOfMovement"sv,
    "ForceIndex"sv, "GainLossRatio"sv, "LogReturn"sv, "MinusDm"sv, "Mom"sv,
    "OpenInterestMomentum"sv, "OrderFlowImbalance"sv, "PlusDm"sv, "ProfitFactor"sv,
    "RealizedVolatility"sv, "Roc"sv, "Rocp"sv, "Rocr"sv, "Rocr100"sv, "RollMeasure"sv, "TdSetup"sv,
};

// The second parameter alone decides: 5 and 34 give 34, while 34 and 5 would give 5. With a single
// parameter the rule gives 0.
inline constexpr std::array<std::string_view, 2> WARMUP_W6{
    "AwesomeOscillator"sv, "VolumeOscillator"sv,
};

// Halving is integer division: parameter 5 gives max(5, 4) = 5 and parameter 1 gives max(1, 2) =
// 2.
inline constexpr std::array<std::string_view, 1> WARMUP_W7{
    "Dpo"sv,
};

// The 5 is a constant of the rule, not a parameter, so a different window in these kinds also
// needs a new number in expected_warmup.
inline constexpr std::array<std::string_view, 2> WARMUP_W8{
    "LongLine"sv, "ShortLine"sv,
};

}  // namespace lists
}  // namespace tarvex::indicators::slot_rules
