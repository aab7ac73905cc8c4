#pragma once

// Conversions of iSAC's LPC models between polynomial, reflection-coefficient
// and log-area-ratio (LAR) forms, and the upper band's interpolation.

namespace webrtc {
namespace isac {

// a[0..order] with a[0] = 1 to k[0..order-1] (step-down recursion).
void PolyToReflection(const double* a, int order, double* k);
// k[0..order-1] to a[0..order] (step-up recursion from a = [1]).
void ReflectionToPoly(const double* k, int order, double* a);
void ReflectionToLar(const double* k, int order, double* lar);
void LarToReflection(const double* lar, int order, double* k);

// Lower band, per subframe: [gain, a1..a12] and [gain, a1..a6] to
// [low gain, high gain, 12 low LARs, 6 high LARs], and back.
void LowerBandModelToLar(const double low_model[6][13], const double high_model[6][7],
                         double lar_form[6][20]);
void LowerBandLarToModel(const double lar_form[6][20], double low_model[6][13],
                         double high_model[6][7]);

// Upper band: [a1..a4] (a leading 1 implied) to 4 LARs, and back to
// [1, a1..a4].
void UpperBandVectorToLar(const double* vector, double* lar);
void UpperBandLarToPoly(const double* lar, double* poly);
// |points| polynomials on the straight line from LAR vector a to b.
void InterpolateLar(const double* a, const double* b, int points, double (*polys)[5]);

}  // namespace isac
}  // namespace webrtc
