/*
 * A static object's constructor fills both tables; other files' static initialisers may still read
 * zeros.
 */
#include "base/AngleTables.h"

#include "base/PortableMaths.h"

float SinTable[256];
float CosTable[256];

namespace
{
struct SFillAngleTables
{
	SFillAngleTables()
	{
		for (int i = 0; i < 256; ++i)
		{
			// Step 64 is a quarter turn.
			const double angle = i * 6.283185307179586 / 256.0;
			SinTable[i] = static_cast<float>(PortableSin(angle));
			CosTable[i] = static_cast<float>(PortableCos(angle));
		}
	}
} FillAngleTables;
} // namespace
