/** @file
 * Sine, cosine, tangent and arc tangent that give the same bits on every machine.
 *
 * The C library's versions differ between libraries and versions in the last bit, and a last bit that decides a
 * rounded or truncated angle makes two peers' games drift apart. These functions use only IEEE double addition,
 * subtraction, multiplication and division in a fixed order (ISO C++ mode leaves floating-point contraction off), so
 * their results are fully determined by their arguments. They are accurate to about one unit in the last place:
 * argument reduction by pi / 2 in three parts and the minimax polynomials of the classic freely distributable maths
 * library. Everything that reaches game state uses them instead of <cmath>; drawing code may use either.
 *
 * Arguments of sine, cosine and tangent must lie within +-2^30 (angles in radians); outside that, and for NaN or an
 * infinity, the result is NaN. Any thread; no state.
 */
#pragma once

/** sin (@p x). */
double PortableSin(double x);
/** cos (@p x). */
double PortableCos(double x);
/** tan (@p x): sin / cos of the same reduced argument; large but finite near the quarter turns. */
double PortableTan(double x);
/** atan (@p x), in [-pi / 2, pi / 2]. */
double PortableAtan(double x);
/** The angle of the vector (@p x, @p y) from the +x axis, in [-pi, pi], with the C library's signs and quadrants:
 * (0, 0) gives 0 (or pi / -pi for a negative zero x), an infinite component gives its axis' angle, NaN gives NaN. */
double PortableAtan2(double y, double x);
