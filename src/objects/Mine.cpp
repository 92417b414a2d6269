/*
 * Runs a mine that waits in a cell for an enemy and goes off under it. Each mine mirrors its
 * presence as a bit in ExplosionMarkMap, set on placing and registering and cleared on removal,
 * and the cell searches trust that bit before they scan any objects. Update counts down to
 * CheckCell, which picks a target and hands it to GoOff; the 0 that follows travels back through
 * Update. Visibility is kept in two masks, the current one and that of the previous refresh, so
 * that sight fades a step late.
 */
#include "objects/Mine.h"

#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "objects/ExplosionMarks.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/LocalView.h"
#include "world/ParameterDatabase.h"
#include "world/RecordIo.h"

constinit CObjectPool MinePool(sizeof(CMine));

CClassRegistration CMine::classRegistration(0x801, sizeof(CMine), CreateRegisteredObject<CMine>);

namespace
{
/** Ticks between two checks, less one. */
constexpr i32 MineCheckInterval = 6;

/** The mine bit of @p level in ExplosionMarkMap (0 for a level without one). */
u8 MineBit(i32 level)
{
	// Levels 0, 1 and 2 give 0x08, 0x10 and 0x20; other levels give no bit, so searches there find
	// nothing.
	return level >= 0 && level <= 2 ? static_cast<u8>(0x08 << level) : 0;
}

/** The first mine of the cell whose owner's bit is in @p playerMask (0xFFFF: any). */
i32 FindMine(i32 x, i32 y, i32 level, u16 playerMask, CRefHolder<CMine>& out)
{
	out.Reset();
	// The mark bit spares the scan in cells without a mine, so a mine whose bit is not set cannot
	// be found here.
	if (!IsGridCell(x, y, level) || !(ExplosionMarkMap[CellIndex(x, y)] & MineBit(level)))
	{
		return 0;
	}
	CMapObject* found = ScanBlock(x, y,
								  [&](CMapObject& object)
								  {
									  // The scan covers a whole block, so the cell and level must
									  // be compared for each object. The type test comes first
									  // because the cast to CMine below relies on it.
									  if (object.GetTypeId() != 0x801 || object.CellX() != x || object.CellY() != y ||
										  object.Level() != level)
									  {
										  return false;
									  }
									  CLevelPlayer* owner = static_cast<CMine&>(object).owner;
									  // A mine without an owner is found only with the mask
									  // 0xFFFF.
									  return playerMask == 0xFFFF || (owner && (owner->ownBit & playerMask));
								  });
	out.Reset(static_cast<CMine*>(found));
	return found ? 1 : 0;
}
} // namespace

i32 FindMineInCell(i32 x, i32 y, i32 level, CRefHolder<CMine>& out)
{
	return FindMine(x, y, level, 0xFFFF, out);
}

i32 FindOwnMineInCell(i32 x, i32 y, i32 level, u16 playerMask, CRefHolder<CMine>& out)
{
	// A mask of every player still asks for the owner's bit.
	return FindMine(x, y, level, playerMask == 0xFFFF ? 0x7FFF : playerMask, out);
}

void CMine::WalkRecord(CRecordIo& io)
{
	if (io.reading)
	{
		(void)CWorldObject::ReadLevelPlayerRef(io.stream, owner);
	}
	else
	{
		(void)CWorldObject::WriteLevelPlayerRef(io.stream, owner);
	}
	io.Value(checkCountdown);
	io.Value(previousMask);
}

int CMine::Save(CStream& stream)
{
	if (!CMapObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkRecord(io);
	return stream.status == 0 ? 1 : 0;
}

int CMine::Load(CStream& stream)
{
	if (!CMapObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkRecord(io);
	return stream.status == 0 ? 1 : 0;
}

i32 CMine::SetOwner(CLevelPlayer* levelPlayer)
{
	owner = levelPlayer;
	return 1;
}

void CMine::ReleaseReferences()
{
	owner = nullptr;
	CMapObject::ReleaseReferences();
}

void CMine::SetCellMineBit(bool on) const
{
	const i32 x = CellX();
	const i32 y = CellY();
	if (!IsGridCell(x, y, 0))
	{
		return;
	}
	u8& marks = ExplosionMarkMap[CellIndex(x, y)];
	// Only this level's bit changes; the other bits of the cell's byte belong to other marks or
	// levels and must survive.
	marks = on ? static_cast<u8>(marks | MineBit(Level())) : static_cast<u8>(marks & ~MineBit(Level()));
}

i32 CMine::PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode)
{
	(void)CMapObject::PlaceAtCell(cellX, cellY, level, newDirection, mode);
	CPosition where = position;
	u8 newPitch = pitch;
	u8 newRoll = roll;
	u8 heading = direction;
	if (DefinitionWord(20, 0) == 1)
	{
		(void)FitToGround(where, heading, newPitch, newRoll, 0, 0);
	}
	else
	{
		// Each level adds 8192 to z, so level 1 stands at 8192 plus the default terrain height.
		const i32 ground = level > 0 ? DefaultTerrainHeight
									 : (IsGridCell(cellX, cellY, 0) ? TerrainHeights[CellIndex(cellX, cellY)] : 0);
		where.z = static_cast<u16>((ground + level * 8192) & 0xFFFF);
	}
	(void)SetPosition(where, heading, newPitch, newRoll, (flags & eFlagOnGrid) ? 3 : 0);
	SetCellMineBit(true);
	return 1;
}

void CMine::RegisterId()
{
	CMapObject::RegisterId();
	SetCellMineBit(true);
}

void CMine::RemoveFromMap(i32 mode)
{
	// The bit is cleared first, while the mine's cell and level are still those under which it was
	// set.
	SetCellMineBit(false);
	CMapObject::RemoveFromMap(mode);
}

void CMine::GetTargetPoint(i32, CPosition& out)
{
	out = position;
}

i32 CMine::GetNearestTargetPoint(const CPosition&, CPosition& out)
{
	out = position;
	return 0;
}

i32 CMine::GetNearestEffectPoint(const CPosition&, CPosition& out)
{
	out = position;
	return 0;
}

u16 CMine::GetVisibilityMask()
{
	return static_cast<u16>(previousMask | visibilityMask);
}

i32 CMine::IsSeenBy(u16 mask)
{
	return mask & (previousMask | visibilityMask);
}

void CMine::MakeVisibleTo(u16 mask)
{
	visibilityMask = static_cast<u16>(visibilityMask | mask);
	// The minimap is marked only if the local view did not already see the mine at the last
	// refresh.
	if ((mask & LocalViewMask) && !(previousMask & LocalViewMask))
	{
		MarkOnMinimap(80, CellX(), CellY(), Level(), 1);
	}
}

void CMine::StepVisibility(i32)
{
	RefreshVisibility();
}

void CMine::RefreshVisibility()
{
	// Sight granted by MakeVisibleTo outlasts one refresh, by moving into previousMask. If it is
	// not granted again, the second refresh finds it only there and takes the mark off the
	// minimap.
	if ((previousMask & LocalViewMask) && !(visibilityMask & LocalViewMask))
	{
		MarkOnMinimap(80, CellX(), CellY(), Level(), 0);
	}
	previousMask = visibilityMask;
	visibilityMask = owner ? owner->visionMask : 0;
}

i32 CMine::Update(i32 tickFlags)
{
	if (!CMapObject::Update(tickFlags))
	{
		return 0;
	}
	// The old value is tested, so from 6 six calls return early and the seventh checks the cell.
	if (checkCountdown-- > 0)
	{
		return 1;
	}
	checkCountdown = MineCheckInterval;
	return CheckCell();
}

i32 CMine::CheckCell()
{
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 level = Level();
	// A mine without an owner or player has no enemies to look for, and an occupancy code of 0
	// saves the scan of an empty cell.
	if (!owner || !owner->player || !IsGridCell(x, y, level) ||
		GetOccupancyCode(CellWords[CellIndex(x, y)], level) == 0)
	{
		return 1;
	}
	const u16 enemies = owner->player->enemyMask;
	CMapObject* target =
		ScanBlock(x, y,
				  [&](CMapObject& object)
				  {
					  // Objects in the air do not set off the mine, but a flying type that has
					  // landed does.
					  if (&object == this || !object.IsHittable() || (object.IsFlying() && !object.IsLanded()))
					  {
						  return false;
					  }
					  CLevelPlayer* objectOwner = object.GetLevelPlayer();
					  if (!objectOwner || !(enemies & objectOwner->ownBit))
					  {
						  return false;
					  }
					  // An object listed in the block may stand on other cells, so its footprint
					  // must cover this one.
					  return object.IsInFootprint(x, y, level);
				  });
	if (!target)
	{
		return 1;
	}
	// The holder keeps the target alive through GoOff, even if the hit destroys it.
	CMapObjectHolder held(target);
	// A hovering object (ground contact 2) or one without ground contact passes over; nothing behind it is looked at.
	const i32 contact = target->definition ? target->definition->GetWord(eWordGroundFitMode) : 0;
	if (!IsClassId(target->GetTypeId(), eClassBuilding) && (contact == 0 || contact == 2))
	{
		return 1;
	}
	GoOff(target);
	return 0;
}

void CMine::GoOff(CMapObject* target)
{
	Census(ECensus::eMineGoneOff);
	// The mine holds a count on itself because Kill may give up the last other one.
	AddRef();
	// Whoever sees the target is also given sight of the mine as it goes off.
	SetVisibilityMask(static_cast<u16>(GetVisibilityMask() | target->GetVisibilityMask()));
	CPosition at;
	target->GetTargetPoint(0, at);
	const i32 damage = DefinitionWord(eWordDamage, 0);
	const i32 damageFlags = DefinitionWord(eWordDamageFlags, 0);
	if (target->HitBySplash(at, 0, damage, damageFlags))
	{
		CountDestroyedObject(owner, target);
	}
	Kill(0, 0);
	Release();
}
