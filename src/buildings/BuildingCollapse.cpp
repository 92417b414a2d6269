// The end of a building: the timed collapse into the ground with its remains, the immediate death without a collapse
// record, and the fall of a building that its lifter lets go of in the air.
#include "buildings/Building.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/GameRandom.h"
#include "world/ModelPart.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"

#include <algorithm>

namespace
{
/** Height above its ground from which a carried building that is destroyed falls instead of dying at once. */
constexpr i32 FallHeight = 30;
/** What a falling building gains in speed each tick (height units per tick). */
constexpr i32 FallAcceleration = 7;
/** Height of the floor of the tunnel level. */
constexpr i32 TunnelFloor = 2048;
/** The level bits of a height. */
constexpr i32 LevelBits = 0xE000;

/** The cell centre of a coordinate in 1/256 cell. */
u16 CellCentre(u16 coordinate)
{
	return static_cast<u16>((coordinate & 0xFF00) | 0x80);
}

/** One shake of a coordinate: -16 to +15 in 1/256 cell, one draw of the game's generator (whose draw is bits 16 to
 * 30 of its seed, so its low five bits are the seed's bits 16 to 20). */
u16 Shaken(u16 coordinate)
{
	const i32 offset = (NextGameRandom() & 31) - 16;
	return static_cast<u16>(coordinate + offset);
}
} // namespace

bool CBuilding::FindCollapseRecord(i32& delay, i32& sinking) const
{
	const i32 id = Word(eWordDestruction, -1);
	const CParameterRecord* record = id == -1 ? nullptr : GetDefinitionRecord(id);
	if (!record || !IsClassId(static_cast<u32>(record->GetWord(CParameterRecord::eWordClassId)), eClassObjectSpawner) ||
		record->GetWord(eWordCollapseFlag) == 0)
	{
		return false;
	}
	// Negative times in a record count as none.
	delay = std::max(record->GetWord(eWordCollapseDelay), 0);
	sinking = std::max(record->GetWord(eWordCollapseSinking), 0);
	return true;
}

void CBuilding::Destroy(i32 damage, i32 damageFlags)
{
	if (buildingKind == 35 && position.z > groundHeight + FallHeight)
	{
		workState = 34;
		workTicks = 0;
		working = 1;
		flags &= ~static_cast<u32>(eFlagInitialised);
		return;
	}
	i32 delay = 0;
	i32 sinking = 0;
	if (!FindCollapseRecord(delay, sinking))
	{
		CActive::Destroy(damage, damageFlags);
		return;
	}
	if (destructionFlags & eCollapsing)
	{
		return;
	}
	flags &= ~static_cast<u32>(eFlagInitialised);
	SpawnExplosion();
	destructionFlags |= eCollapsing;
	// The countdown is 16 bits wide: a record whose two stages add up to more waits the longest it can.
	destructionTicks = static_cast<u16>(std::min(delay + sinking, 0xFFFF));
	stageTicks = std::min(sinking, 0xFFFF);
	stageValue = static_cast<i32>(static_cast<u32>(damageFlags) << 16 | static_cast<u32>(damage & 0xFFFF));
	if (buildingKind == 35)
	{
		aimPoint = position;
		aimPoint.z = static_cast<u16>(GetGroundHeightAt(CellX(), CellY()) + (model ? model->BoxHeights[0] : 0));
	}
}

CWorldObject* CBuilding::SpawnRemains(i32 damage, i32 damageFlags)
{
	return buildingKind == 35 ? nullptr : CActive::SpawnRemains(damage, damageFlags);
}

void CBuilding::StepCollapse()
{
	if (destructionTicks == stageTicks && !(destructionFlags & (eAutodestruction | eChainDestruction)))
	{
		(void)SpawnRemains(stageValue & 0xFFFF, static_cast<i32>(static_cast<u32>(stageValue) >> 16));
	}
	const i32 levelBits = position.z & LevelBits;
	const i32 ground =
		levelBits == 0 && IsGridCell(CellX(), CellY(), 0) ? GetGroundHeightAt(CellX(), CellY()) : TunnelFloor;
	const i32 target = ground + levelBits;
	CPosition moved = position;
	if (stageTicks > 0 && aimPoint.z > target)
	{
		// A building on low ground sinks to the bottom of its level, never through it into the level bits.
		const i32 height = (moved.z & ~LevelBits) - (aimPoint.z - target) / stageTicks;
		moved.z = static_cast<u16>(levelBits | std::max(height, 0));
	}
	if ((moved.x & 0xFF) == 0x80 && (moved.y & 0xFF) == 0x80)
	{
		moved.x = Shaken(moved.x);
		moved.y = Shaken(moved.y);
	}
	else
	{
		moved.x = CellCentre(moved.x);
		moved.y = CellCentre(moved.y);
	}
	(void)SetPosition(moved, direction, pitch, roll, 3);
}

void CBuilding::EndCollapse()
{
	if ((position.x & 0xFF) != 0x80 || (position.y & 0xFF) != 0x80)
	{
		const CPosition centred{CellCentre(position.x), CellCentre(position.y), position.z};
		(void)SetPosition(centred, direction, pitch, roll, 3);
	}
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 level = Level();
	RemoveFromMap(0);
	const i32 remainsId = definition ? definition->GetWord(CParameterRecord::eWordRemains) : -1;
	if (remainsId < 0 || !IsGridCell(x, y, 0))
	{
		return;
	}
	// The removal cleared the cells under the building, the remains' among them: the remains mark theirs again.
	CMapObject* remains = ScanBlock(x, y,
									[&](CMapObject& object)
									{
										return IsClassId(object.GetTypeId(), eClassPassiveObject) &&
											   object.CellX() == x && object.CellY() == y && object.Level() == level &&
											   object.definitionId == remainsId;
									});
	if (!remains)
	{
		return;
	}
	if (!IsClassId(remains->GetTypeId(), eClassPickupBase))
	{
		remains->SetFootprintCode(4, -1, -1, -1, -1);
	}
	remains->Release();
}

void CBuilding::UpdateFalling()
{
	if (workState != 34 && workState != 35)
	{
		return;
	}
	const i32 n = workTicks;
	const i32 z = position.z;
	if (z - FallAcceleration * n <= groundHeight)
	{
		CRefHolder<CBuilding> keep(this);
		AddRef();
		if (workState != 35)
		{
			CreateOutlineEffects(CellX(), CellY(), 0, direction);
			workState = 35;
		}
		const CPosition landed{position.x, position.y, static_cast<u16>(groundHeight)};
		(void)SetPosition(landed, direction, 0, 0, 3);
		CrushObjectsBelow(0, FallAcceleration * n);
		working = 0;
		Kill(0, 0);
		return;
	}
	workTicks = n + 1;
	const CPosition lower{position.x, position.y, static_cast<u16>(z - FallAcceleration * n)};
	(void)SetPosition(lower, direction, 0, 0, 3);
	CrushObjectsBelow(0, FallAcceleration * (n + 1));
	if (lower.z <= groundHeight + FallHeight && workState != 35)
	{
		CreateOutlineEffects(CellX(), CellY(), 0, direction);
		workState = 35;
	}
}
