#include "objects/WeatherStrike.h"

#include "objects/Missile.h"
#include "world/Active.h"
#include "world/CellLine.h"
#include "world/CellQueries.h"
#include "world/Position.h"

namespace
{
/** Visible to every player. */
constexpr u16 AllPlayers = 0xFFFF;
/** The range addition of a lightning missile. */
constexpr i32 LightningRange = 16;
/** Pitch of a lightning missile: straight down. */
constexpr u8 LightningPitch = 64;
/** How far a lightning missile starts above a shielded object, so that it strikes the shield. */
constexpr i32 ShieldRaise = 128;
} // namespace

void LaunchWeatherStrike(i32 kind, const CPosition& start, const CPosition& target, i32 record, i32 version)
{
	if (record == -1 || (kind != 0 && kind != 1))
	{
		return;
	}
	const i32 definition =
		static_cast<i32>((static_cast<u32>(record) & 0xFFFF0000u) | (static_cast<u32>(version) & 0xFFFFu));
	CMissile* missile = new CMissile;
	if (!missile->InitFromDefinition(definition))
	{
		missile->Release();
		return;
	}
	missile->SetVisibilityMask(AllPlayers);
	if (kind == 0)
	{
		CMapObjectHolder found;
		CMapObject* ground = FindGroundObjectInCell(target.x >> 8, target.y >> 8, 0, found);
		CPosition point = target;
		const CActive* active = dynamic_cast<const CActive*>(ground);
		if (active && active->shield != 0)
		{
			point.z = static_cast<u16>(point.z + ShieldRaise);
		}
		missile->Launch(0, LightningRange, nullptr, 0, 0);
		(void)missile->SetPosition(point, 0, LightningPitch, 0, 1);
		if (ground)
		{
			missile->SetTargetObject(ground, 0);
		}
		else
		{
			missile->SetTargetPoint(point);
		}
	}
	else
	{
		const i32 distance =
			OctagonalLength3(static_cast<i32>(target.x) - start.x, static_cast<i32>(target.y) - start.y,
							 static_cast<i32>(target.z) - start.z);
		// Ranges are in cells; positions in 1/256 of a cell.
		missile->Launch(0, distance >> 8, nullptr, 0, 0);
		(void)missile->SetPosition(start, 0, 0, 0, 1);
		missile->SetTargetPoint(target);
	}
	missile->Release();
}
