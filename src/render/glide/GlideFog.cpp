/*
 * Holds the depth mapping and builds fog coordinates that double every 16 entries: entry 239 is
 * 0.5.
 */
#include "render/glide/GlideFog.h"

#include <cmath>

float GlideDepthScale = -65535.0f;
float GlideDepthOffset = 65535.0f;
i32 GlideFogCoordinates = 0;
float FogCoordinateTable[256];

void FillFogCoordinateTable()
{
	for (i32 i = 0; i < 256; ++i)
	{
		FogCoordinateTable[i] = float(std::pow(2.0, double(i - 255) / 16.0));
	}
}
