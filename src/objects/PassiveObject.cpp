#include "objects/PassiveObject.h"

#include "base/CountedString.h"
#include "game/ParameterDatabase.h"
#include "level/CellGrid.h"

#include <cstdio>

CClassRegistration CPassiveObject::classRegistration(0x201, sizeof(CPassiveObject),
													 CreateRegisteredObject<CPassiveObject>);

i32 CPassiveObject::PlaceOnCell(i32 x, i32 y, i32 newDirection, i32 height, i32 newConnection)
{
	connection = newConnection;
	CPosition where;
	where.x = static_cast<u16>((x * 256 + 128) & 0xFFFF);
	where.y = static_cast<u16>((y * 256 + 128) & 0xFFFF);
	where.z = static_cast<u16>(height & 0xFFFF);
	SetPosition(where, static_cast<u8>(newDirection), 0, 0, 1);
	RegisterId();
	return 1;
}

void CPassiveObject::WriteBridgeLine(CCountedString& out, i32 originX, i32 originY) const
{
	const char* name = GetDefinitionName(definitionId);
	char text[320];
	std::snprintf(text, sizeof(text), "bridge %s %d, %d, %d, %d, %d", name ? name : "", (position.x >> 8) - originX,
				  (position.y >> 8) - originY, direction, position.z, connection);
	out = text;
}

void CPassiveObject::CellBeside(i32 side, i32& x, i32& y) const
{
	// The axis is the nearest of the four sides the container faces: 0 north, 1 east, 2 south, 3 west.
	static constexpr i32 StepX[4] = {0, 1, 0, -1};
	static constexpr i32 StepY[4] = {-1, 0, 1, 0};
	const i32 facing = ((direction + 32) >> 6) & 3;
	const i32 sign = side == 0 ? 1 : -1;
	x = (position.x >> 8) + sign * StepX[facing];
	y = (position.y >> 8) + sign * StepY[facing];
}

void CPassiveObject::GetContainerPickUpPoint(CPosition& out, i32 flying, u8& heading)
{
	if (flying)
	{
		out = position;
		heading = direction;
		return;
	}
	const i32 level = position.z >> 13;
	for (i32 side = 0; side < 2; ++side)
	{
		i32 x = 0;
		i32 y = 0;
		CellBeside(side, x, y);
		if (side == 1 || (IsGridCell(x, y, level) && GetOccupancyCode(CellWords[CellIndex(x, y)], level) == 0))
		{
			out.x = static_cast<u16>((x << 8) + 128);
			out.y = static_cast<u16>((y << 8) + 128);
			out.z = position.z;
			heading = static_cast<u8>(direction + (side == 0 ? 128 : 0));
			return;
		}
	}
}

i32 CPassiveObject::IsAtContainerPickUpPoint(const CPosition& at, i32 flying, u8& heading, u16& altitude)
{
	if ((at.z >> 13) != (position.z >> 13))
	{
		return 0;
	}
	if (flying)
	{
		if ((at.x >> 8) != (position.x >> 8) || (at.y >> 8) != (position.y >> 8))
		{
			return 0;
		}
		heading = direction;
		altitude = static_cast<u16>((position.z & 0x1FFF) + 32);
		return 1;
	}
	for (i32 side = 0; side < 2; ++side)
	{
		i32 x = 0;
		i32 y = 0;
		CellBeside(side, x, y);
		if ((at.x >> 8) == x && (at.y >> 8) == y)
		{
			heading = static_cast<u8>(direction + (side == 0 ? 128 : 0));
			return 1;
		}
	}
	return 0;
}
