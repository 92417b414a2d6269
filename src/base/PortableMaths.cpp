#include "base/PortableMaths.h"

#include <cmath>
#include <limits>

// Only std::fabs, std::nearbyint, std::ilogb and the classification functions of <cmath> are used here: they are
// exact. Every other step is one IEEE operation whose order the code fixes.

namespace
{
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

// pi / 2 as 33 + 33 + 33 bits, each part's product with the quadrant exact; the Rest values are pi / 2 less the parts
// up to and including that one.
constexpr double InvPio2 = 6.36619772367581382433e-01;
constexpr double Pio2Part1 = 1.57079632673412561417e+00;
constexpr double Pio2Part2 = 6.07710050630396597660e-11;
constexpr double Pio2Part2Rest = 2.02226624879595063154e-21;
constexpr double Pio2Part3 = 2.02226624871116645580e-21;
constexpr double Pio2Part3Rest = 8.47842766036889956997e-32;

constexpr double Pi = 3.1415926535897931160e+00;
constexpr double PiLow = 1.2246467991473531772e-16;
constexpr double HalfPi = 1.5707963267948965580e+00;

/** A reduced argument: x = quadrant * pi / 2 + hi + lo, |hi + lo| <= pi / 4. */
struct SReduced
{
	int quadrant;
	double hi;
	double lo;
};

/** Reduces @p x (|x| < 2^30) by the nearest multiple of pi / 2, to about 118 bits. */
SReduced Reduce(double x)
{
	const double n = std::nearbyint(x * InvPio2);
	// n has at most 30 bits and each part of pi / 2 at most 33 bits, so the product with each part is exact. The second
	// and the third part each take what cancelled off the front of the remainder (good to about 151 bits).
	double r = x - n * Pio2Part1;
	double w = n * Pio2Part2;
	double t = r;
	r = t - w;
	w = n * Pio2Part2Rest - ((t - r) - w);
	t = r;
	w = n * Pio2Part3;
	r = t - w;
	w = n * Pio2Part3Rest - ((t - r) - w);
	const double hi = r - w;
	const double lo = (r - hi) - w;
	const long long q = static_cast<long long>(n);
	return SReduced{static_cast<int>(q & 3), hi, lo};
}

/** sin (x + y) for |x + y| <= pi / 4, y the tail of x. */
double KernelSin(double x, double y)
{
	constexpr double S1 = -1.66666666666666324348e-01;
	constexpr double S2 = 8.33333333332248946124e-03;
	constexpr double S3 = -1.98412698298579493134e-04;
	constexpr double S4 = 2.75573137070700676789e-06;
	constexpr double S5 = -2.50507602534068634195e-08;
	constexpr double S6 = 1.58969099521155010221e-10;
	const double z = x * x;
	const double v = z * x;
	const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
	return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

/** cos (x + y) for |x + y| <= pi / 4, y the tail of x. */
double KernelCos(double x, double y)
{
	constexpr double C1 = 4.16666666666666019037e-02;
	constexpr double C2 = -1.38888888888741095749e-03;
	constexpr double C3 = 2.48015872894767294178e-05;
	constexpr double C4 = -2.75573143513906633035e-07;
	constexpr double C5 = 2.08757232129817482790e-09;
	constexpr double C6 = -1.13596475577881948265e-11;
	const double z = x * x;
	const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
	const double hz = 0.5 * z;
	const double w = 1.0 - hz;
	return w + (((1.0 - w) - hz) + (z * r - x * y));
}

/** Whether @p x lies where the reduction holds. */
bool Reducible(double x)
{
	return std::fabs(x) < 1073741824.0;
}

double SinOf(const SReduced& a)
{
	switch (a.quadrant)
	{
	case 0:
		return KernelSin(a.hi, a.lo);
	case 1:
		return KernelCos(a.hi, a.lo);
	case 2:
		return -KernelSin(a.hi, a.lo);
	default:
		return -KernelCos(a.hi, a.lo);
	}
}

double CosOf(const SReduced& a)
{
	switch (a.quadrant)
	{
	case 0:
		return KernelCos(a.hi, a.lo);
	case 1:
		return -KernelSin(a.hi, a.lo);
	case 2:
		return -KernelCos(a.hi, a.lo);
	default:
		return KernelSin(a.hi, a.lo);
	}
}
} // namespace

double PortableSin(double x)
{
	return Reducible(x) ? SinOf(Reduce(x)) : Nan;
}

double PortableCos(double x)
{
	return Reducible(x) ? CosOf(Reduce(x)) : Nan;
}

double PortableTan(double x)
{
	if (!Reducible(x))
	{
		return Nan;
	}
	const SReduced a = Reduce(x);
	return SinOf(a) / CosOf(a);
}

double PortableAtan(double x)
{
	// atan of 7/16, 11/16, 19/16 and infinity, high and low parts.
	constexpr double AtanHi[4] = {4.63647609000806093515e-01, 7.85398163397448278999e-01, 9.82793723247329054082e-01,
								  1.57079632679489655800e+00};
	constexpr double AtanLo[4] = {2.26987774529616870924e-17, 3.06161699786838301793e-17, 1.39033110312309984516e-17,
								  6.12323399573676603587e-17};
	constexpr double T[11] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
							  -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
							  6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
							  -3.65315727442169155270e-02, 1.62858201153657823623e-02};
	if (std::isnan(x))
	{
		return x;
	}
	const bool negative = std::signbit(x);
	double a = std::fabs(x);
	if (a >= 7.378697629483820646e19) // 2^66: atan is pi / 2 to the last bit
	{
		return negative ? -(AtanHi[3] + AtanLo[3]) : AtanHi[3] + AtanLo[3];
	}
	int id = -1;
	if (a < 0.4375)
	{
		if (a < 7.450580596923828125e-9) // 2^-27: atan (x) rounds to x
		{
			return x;
		}
		a = x;
	}
	else if (a < 1.1875)
	{
		if (a < 0.6875)
		{
			id = 0;
			a = (2.0 * a - 1.0) / (2.0 + a);
		}
		else
		{
			id = 1;
			a = (a - 1.0) / (a + 1.0);
		}
	}
	else if (a < 2.4375)
	{
		id = 2;
		a = (a - 1.5) / (1.0 + 1.5 * a);
	}
	else
	{
		id = 3;
		a = -1.0 / a;
	}
	const double z = a * a;
	const double w = z * z;
	const double s1 = z * (T[0] + w * (T[2] + w * (T[4] + w * (T[6] + w * (T[8] + w * T[10])))));
	const double s2 = w * (T[1] + w * (T[3] + w * (T[5] + w * (T[7] + w * T[9]))));
	if (id < 0)
	{
		return a - a * (s1 + s2);
	}
	const double r = AtanHi[id] - ((a * (s1 + s2) - AtanLo[id]) - a);
	return negative ? -r : r;
}

double PortableAtan2(double y, double x)
{
	if (std::isnan(x) || std::isnan(y))
	{
		return x + y;
	}
	// Quadrant code: bit 0 the sign of y, bit 1 the sign of x.
	const int m = (std::signbit(y) ? 1 : 0) | (std::signbit(x) ? 2 : 0);
	if (y == 0.0)
	{
		return m == 0 || m == 1 ? y : (m == 2 ? Pi : -Pi);
	}
	if (x == 0.0)
	{
		return m & 1 ? -HalfPi : HalfPi;
	}
	if (std::isinf(x))
	{
		if (std::isinf(y))
		{
			const double r = m & 2 ? 3.0 * Pi / 4.0 : Pi / 4.0;
			return m & 1 ? -r : r;
		}
		const double r = m & 2 ? Pi : 0.0;
		return m & 1 ? -r : r;
	}
	if (std::isinf(y))
	{
		return m & 1 ? -HalfPi : HalfPi;
	}
	const int k = std::ilogb(y) - std::ilogb(x);
	double z;
	if (k > 60)
	{
		z = HalfPi + 0.5 * PiLow;
	}
	else if ((m & 2) && k < -60)
	{
		z = 0.0;
	}
	else
	{
		z = PortableAtan(std::fabs(y / x));
	}
	switch (m)
	{
	case 0:
		return z;
	case 1:
		return -z;
	case 2:
		return Pi - (z - PiLow);
	default:
		return (z - PiLow) - Pi;
	}
}
