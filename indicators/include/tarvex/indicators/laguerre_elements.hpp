#pragma once
// The four elements of a Laguerre filter: the first a one-pole average of the price, each later
// one an all-pass delay of the one before. AdaptiveLaguerreFilter and LaguerreRsi run them.
namespace tarvex::indicators {

struct LaguerreElements {
    double l0 = 0.0;
    double l1 = 0.0;
    double l2 = 0.0;
    double l3 = 0.0;

    void fill(double p) { l0 = l1 = l2 = l3 = p; }

    // One price with the input weight w and the damping d, from the old elements.
    void step(double w, double d, double p) {
        const double n0 = w * p + d * l0;
        const double n1 = d * l1 + (l0 - d * n0);
        const double n2 = d * l2 + (l1 - d * n1);
        const double n3 = d * l3 + (l2 - d * n2);
        l0 = n0;
        l1 = n1;
        l2 = n2;
        l3 = n3;
    }
};

}  // namespace tarvex::indicators
