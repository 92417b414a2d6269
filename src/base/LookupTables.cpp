#include "base/LookupTables.h"

#include "base/CRuntime.h"
#include "base/PortableMaths.h"

float SineTable[256];
float CosineTable[256];
float TangentTable[256];
u8 BitCountTable[256];
u8 RandomByteTable[256];

namespace
{
// pi / 128 with pi truncated to 3.1415926535: the tables keep its small error (sin at 128 is about 9e-11, not 0).
constexpr double AngleStep = 0.02454369260546875;
} // namespace

void InitLookupTables()
{
	for (int i = 0; i < 256; ++i)
	{
		// The portable functions give every machine the same bits; rounded once to float.
		const double angle = static_cast<double>(i) * AngleStep;
		SineTable[i] = static_cast<float>(PortableSin(angle));
		CosineTable[i] = static_cast<float>(PortableCos(angle));
		TangentTable[i] = static_cast<float>(PortableTan(angle));
	}

	for (int value = 0; value < 256; ++value)
	{
		u8 count = 0;
		for (int bits = value; bits != 0; bits >>= 1)
			count = static_cast<u8>(count + (bits & 1));
		BitCountTable[value] = count;
	}

	CrtSrand(17);
	for (int i = 0; i < 256; ++i)
		RandomByteTable[i] = static_cast<u8>((CrtRand() * 255) / 32767);
}
