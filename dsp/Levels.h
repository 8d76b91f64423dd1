#pragma once
#include <cmath>

namespace tavrel {

// The signal path's own conversion constants; they are not 20/ln 10 and
// ln 10/20 at full precision, and every level and gain uses exactly these.
constexpr double kDbPerNeper = 8.685889638065037;
constexpr double kNeperPerDb = 0.1151292546497;

inline double AmpToDb(double amplitude) { return std::log(amplitude) * kDbPerNeper; }
inline double DbToAmp(double db) { return std::exp(db * kNeperPerDb); }

// One-pole coefficient for a time constant of t seconds at rate Hz.
inline double TimeCoefficient(double rate, double seconds) { return 1.0 - std::exp(-1.0 / (rate * seconds)); }

} // namespace tavrel
