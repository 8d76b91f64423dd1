#pragma once
#include <cmath>

#include <emmintrin.h>

namespace tavrel {

// Two doubles side by side in an SSE2 register, one per channel. Every
// operation works on each lane as the same operation on a double would, with
// the same rounding, so code written once for double and for TwoLanes gives
// the same bits in each lane as the double code gives alone.
struct TwoLanes
{
  TwoLanes() = default;
  TwoLanes(__m128d lanes) : v(lanes) {}
  // The same value in both lanes.
  TwoLanes(double both) : v(_mm_set1_pd(both)) {}
  TwoLanes(double lane0, double lane1) : v(_mm_set_pd(lane1, lane0)) {}

  double Lane0() const { return _mm_cvtsd_f64(v); }
  double Lane1() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

  __m128d v;
};

inline TwoLanes operator+(TwoLanes a, TwoLanes b) { return _mm_add_pd(a.v, b.v); }
inline TwoLanes operator-(TwoLanes a, TwoLanes b) { return _mm_sub_pd(a.v, b.v); }
inline TwoLanes operator*(TwoLanes a, TwoLanes b) { return _mm_mul_pd(a.v, b.v); }
inline TwoLanes operator/(TwoLanes a, TwoLanes b) { return _mm_div_pd(a.v, b.v); }

inline double Abs(double x) { return std::fabs(x); }
inline TwoLanes Abs(TwoLanes x) { return _mm_andnot_pd(_mm_set1_pd(-0.0), x.v); }

// 1 where x is above 1, -1 where it is below -1, inside elsewhere (and
// where x is not a number).
inline double ClipOr(double x, double inside) { return x > 1.0 ? 1.0 : x < -1.0 ? -1.0 : inside; }
inline TwoLanes ClipOr(TwoLanes x, TwoLanes inside)
{
  const __m128d above = _mm_cmpgt_pd(x.v, _mm_set1_pd(1.0));
  const __m128d below = _mm_cmplt_pd(x.v, _mm_set1_pd(-1.0));
  const __m128d belowOr = _mm_or_pd(_mm_and_pd(below, _mm_set1_pd(-1.0)), _mm_andnot_pd(below, inside.v));
  return _mm_or_pd(_mm_and_pd(above, _mm_set1_pd(1.0)), _mm_andnot_pd(above, belowOr));
}

} // namespace tavrel
