/** @file
 * Job-kind and cell tests that the builder's job cells and its work positions share.
 */
#pragma once

#include "units/Builder.h"

namespace BuilderInternal
{
inline bool IsFourNeighbour(i32 x, i32 y, i32 cx, i32 cy)
{
	const i32 dx = x > cx ? x - cx : cx - x;
	const i32 dy = y > cy ? y - cy : cy - y;
	return dx + dy == 1;
}

inline bool IsLineKind(i32 kind)
{
	return kind == buildWall || kind == buildTrench || kind == buildFlatTerrain || kind == buildCells;
}

inline bool IsTunnelKind(i32 kind)
{
	return kind == buildWideTunnel || kind == buildNarrowTunnel;
}

inline bool IsBridgeKind(i32 kind)
{
	return kind == buildWideBridge || kind == buildNarrowBridge;
}
} // namespace BuilderInternal
