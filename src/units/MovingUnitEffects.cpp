// The effects that move with a unit (engine, dust and water plumes) and the track marks it leaves.
#include "buildings/Building.h"
#include "objects/Explosion.h"
#include "objects/ExplosionMarks.h"
#include "objects/FollowingEffect.h"
#include "units/MovingUnit.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/GameRandom.h"
#include "world/ModelPart.h"
#include "world/ParameterDatabase.h"

namespace
{

/** Whether @p point is eOwnPositionPoint or a point of @p model; its world offset in @p offset. */
bool EffectPointOf(const CModelPart* model, i32 point, u8 heading, CShortTriple& offset)
{
	offset = {0, 0, 0};
	if (point == CMovingUnit::eOwnPositionPoint)
	{
		return true;
	}
	return GetSlotPosition(model, point, heading, offset) != 0;
}

/**
 * Lifts @p at onto the water surface when it lies below it over a water cell of the surface: what the ground effects
 * leave there (the wake) lies on the water, while a unit that tilts with the ground rides partly under it.
 */
void LiftOntoWater(CPosition& at)
{
	if ((at.z >> 13) != 0 || !IsWaterCell(at.x >> 8, at.y >> 8))
	{
		return;
	}
	CPosition surface = at;
	const i32 water = WaterHeightAtPoint(surface);
	if (water > (at.z & 0x1FFF))
	{
		at.z = static_cast<u16>((at.z & 0xE000) | water);
	}
}

} // namespace

void CMovingUnit::SetEffectPair(i32 pair, i32 definitionId, i32 point1, i32 point2, i32 moving, i32 turning)
{
	for (i32 k = 0; k < 2; ++k)
	{
		CWorldObject*& slot = effects[pair][k];
		if (slot)
		{
			if (IsOfClass(slot, eClassFollowingEffect))
			{
				static_cast<CFollowingEffect*>(slot)->DieOut();
			}
			slot->Release();
			slot = nullptr;
		}
		const i32 point = k == 0 ? point1 : point2;
		CShortTriple offset{};
		if (definitionId == -1 || (k == 1 && point >= eOwnPositionPoint) ||
			!EffectPointOf(model, point, direction, offset))
		{
			continue;
		}
		CFollowingEffect* effect = new CFollowingEffect;
		if (!effect->InitFromDefinition(definitionId))
		{
			effect->Release();
			continue;
		}
		if (turning)
		{
			effect->SetFlags0x38();
		}
		else
		{
			effect->SetFlags0x28();
		}
		effect->SetVisibilityMask(GetVisibilityMask());
		CPosition at = position;
		at.x = static_cast<u16>(at.x + offset.x);
		at.y = static_cast<u16>(at.y + offset.y);
		at.z = static_cast<u16>(at.z + offset.z);
		if (pair == eGroundPair)
		{
			LiftOntoWater(at);
		}
		(void)effect->SetPosition(at, direction, 0, 0, 1);
		effect->SetTarget(this);
		effect->SetFlag1();
		if (!moving)
		{
			effect->SetFlag4();
		}
		slot = effect;
	}
}

void CMovingUnit::DropEffects()
{
	SetEffectPair(eGroundPair, -1, eOwnPositionPoint, eOwnPositionPoint, 1, 1);
	SetEffectPair(eEnginePair, -1, eOwnPositionPoint, eOwnPositionPoint, 1, 1);
}

void CMovingUnit::LeaveTrack(u32 nibble, i32 x, i32 y, i32 level)
{
	const i32 mark = definition ? definition->GetWord(eWordTrackMark) : -1;
	if ((nibble != 1 && nibble != 3) || mark == -1 || !IsGridCell(x, y, level) ||
		(ExplosionMarkMap[CellIndex(x, y)] & 4))
	{
		return;
	}
	const CParameterTable* table = ParameterDatabase.GetTable(mark >> 16);
	const i32 versions = table ? table->GetRecordCount() : 0;
	if (versions <= 0)
	{
		return;
	}
	const i32 version = (mark & ~0xFFFF) | (NextGameRandom() % versions);
	if (CExplosion* track = CExplosion::Create(version, GetVisibilityMask(), position, direction, 0, 0))
	{
		track->Release();
	}
}

void CMovingUnit::StartMovingEffects(u32 nibble)
{
	if (!definition)
	{
		return;
	}
	const i32 engine = definition->GetWord(eWordEngineEffect);
	if (engine != -1)
	{
		SetEffectPair(eEnginePair, engine, 40, 41, 1, 1);
	}
	if (nibble >= 8 && nibble <= 10)
	{
		SetEffectPair(eGroundPair, definition->GetWord(eWordWaterEffect), 42, 43, 0, 1);
	}
	else if (nibble == 1 || nibble == 3)
	{
		SetEffectPair(eGroundPair, definition->GetWord(eWordDustEffect), 38, 39, 1, 1);
	}
	else
	{
		SetEffectPair(eGroundPair, -1, eOwnPositionPoint, eOwnPositionPoint, 1, 1);
	}
}

void CMovingUnit::CrossGroundEffects(u32 fromNibble, u32 nibble, i32 level)
{
	if (!definition)
	{
		return;
	}
	const auto water = [](u32 n) { return n >= 8 && n <= 10; };
	const auto dusty = [](u32 n) { return n == 1 || n == 3; };
	const i32 waterEffect = definition->GetWord(eWordWaterEffect);
	const i32 dust = definition->GetWord(eWordDustEffect);
	if (water(nibble) && waterEffect != -1)
	{
		// Still on water the plume goes on; coming onto it a new one starts.
		if (!water(fromNibble))
		{
			SetEffectPair(eGroundPair, waterEffect, 42, 43, 0, 1);
		}
	}
	else if (!dusty(nibble) || dust == -1)
	{
		SetEffectPair(eGroundPair, -1, eOwnPositionPoint, eOwnPositionPoint, 1, 1);
	}
	else if (level != 0 || !dusty(fromNibble))
	{
		SetEffectPair(eGroundPair, dust, 38, 39, 1, 1);
	}
}

void CMovingUnit::StopMovingEffects(u32 nibble)
{
	SetEffectPair(eEnginePair, -1, eOwnPositionPoint, eOwnPositionPoint, 1, 1);
	const i32 idle = definition && nibble >= 8 && nibble <= 10 ? definition->GetWord(eWordIdleWaterEffect) : -1;
	SetEffectPair(eGroundPair, idle, eOwnPositionPoint, eOwnPositionPoint, 0, 1);
}

u32 CMovingUnit::TerrainNibbleOf(i32 x, i32 y, i32 level)
{
	if (!IsGridCell(x, y, level))
	{
		return 15;
	}
	const u32 word = CellWords[CellIndex(x, y)];
	return level == 0 ? (word & 15) : ((word & CellTunnelOpen) ? 0u : 15u);
}
