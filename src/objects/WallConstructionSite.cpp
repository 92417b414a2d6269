/*
 * Builds a wall or bridge piece over time while charging its owner in instalments. LayPiece
 * creates the piece and, if its definition names a site, a site that holds the piece until it is
 * done. Update takes the site through rising, building and sinking; BuildStep advances time and
 * payment together, and Complete puts the piece on the map once both are finished. The site then
 * plays its rise backward and removes itself.
 */
#include "objects/WallConstructionSite.h"

#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "objects/Explosion.h"
#include "world/CellGrid.h"
#include "world/ModelPart.h"
#include "world/ParameterDatabase.h"
#include "world/RecordIo.h"

CClassRegistration CWallConstructionSite::classRegistration(0x10201, sizeof(CWallConstructionSite),
															CreateRegisteredObject<CWallConstructionSite>);

namespace
{
/** Statistics slot of the money a site takes. */
constexpr i32 SiteSpendingSlot = 7;
/** Ticks between two instalments, less one. */
constexpr i32 InstalmentInterval = 20;
} // namespace

CWallConstructionSite::~CWallConstructionSite()
{
	if (piece)
	{
		piece->Release();
	}
}

void CWallConstructionSite::ReleaseReferences()
{
	if (CPassiveObject* old = piece)
	{
		piece = nullptr;
		old->Release();
	}
	// The level player goes away with its level; a site must not keep pointing at it.
	owner = nullptr;
	CPassiveObject::ReleaseReferences();
}

void CWallConstructionSite::WalkRecord(CRecordIo& io)
{
	if (io.reading)
	{
		(void)CWorldObject::ReadLevelPlayerRef(io.stream, owner);
	}
	else
	{
		(void)CWorldObject::WriteLevelPlayerRef(io.stream, owner);
	}
	io.Counted(piece);
	io.Value(remainingTime);
	io.Value(buildTime);
	io.Value(state);
	io.Value(paymentCountdown);
	io.Value(waitingForMoney);
	io.Value(instalment);
	io.Value(paid);
	io.Value(cost);
	io.Value(bridgeHeight);
	io.Value(bridgeVariant);
	// The state picks the branch in Update, whose default would take an unknown value for sinking,
	// so a value above the last state marks the data as bad.
	if (io.reading && state > eSinking)
	{
		io.BadData();
	}
}

int CWallConstructionSite::Save(CStream& stream)
{
	if (!CPassiveObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkRecord(io);
	return stream.status == 0 ? 1 : 0;
}

int CWallConstructionSite::Load(CStream& stream)
{
	if (!CPassiveObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkRecord(io);
	return stream.status == 0 ? 1 : 0;
}

void CWallConstructionSite::SetBridgeParams(i32 height, i32 newVariant)
{
	bridgeHeight = height;
	bridgeVariant = static_cast<i8>(newVariant);
}

void CWallConstructionSite::StartConstruction(CPassiveObject* newPiece)
{
	// Taken before the old piece is released, so passing the piece already held is harmless.
	if (newPiece)
	{
		newPiece->AddRef();
	}
	if (piece)
	{
		piece->Release();
	}
	piece = newPiece;
	const CParameterRecord* record = newPiece ? newPiece->definition : nullptr;
	state = eRising;
	buildTime = record ? record->GetWord(eWordBuildTime) : 0;
	buildTime = buildTime < 0 ? 0 : buildTime;
	remainingTime = buildTime;
	riseFrame = 0;
	buildFrame = 0;
	SetChangeFlagsNow(2);
	paymentCountdown = 0;
	paid = 0;
	waitingForMoney = 0;
	cost = record ? record->GetWord(eWordCost) : 0;
	cost = cost < 0 ? 0 : cost;
	// The added 1 makes up for the rounded-down division: build time 100 and cost 503 give 503 / 5
	// + 1 = 101, and five of those cover the cost. A build time below 20 would divide by zero, so
	// the whole cost is then one instalment.
	instalment = buildTime >= InstalmentInterval ? cost / (buildTime / InstalmentInterval) + 1 : cost;
}

i32 CWallConstructionSite::PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode)
{
	(void)CMapObject::PlaceAtCell(cellX, cellY, level, newDirection, mode & ~1);
	// The base call above ran with mode bit 0 cleared; the height is corrected first and only then
	// is the position set with that bit. Off a bridge, ground 300 on level 1 gives 300 + 8192 =
	// 8492.
	CPosition where = position;
	const i32 height = IsBridgeSite() ? bridgeHeight : GroundOf(cellX, cellY, level) + level * 8192;
	where.z = static_cast<u16>(height & 0xFFFF);
	(void)SetPosition(where, direction, pitch, roll, mode & 1);
	if (mode & 1)
	{
		MarkCells(4, -1, -1, -1, -1);
	}
	if (PassiveType() & eFlagWall)
	{
		UpdateNeighbourWalls();
	}
	return 1;
}

void CWallConstructionSite::MarkCells(i32 code, i32 x, i32 y, i32 level, i32 heading)
{
	// Code 0 puts the cells back to bare ground. A sinking site skips this, because Complete has
	// already placed the finished piece there.
	if (code == 0 && state == eSinking)
	{
		return;
	}
	// A single -1 replaces all three values with the site's own cell and level.
	if (x == -1 || y == -1 || level == -1)
	{
		x = CellX();
		y = CellY();
		level = Level();
	}
	heading = heading == -1 ? direction : heading;
	// The quarter turn, 0..3, for looking up the cell height: heading 130 gives 2.
	const i32 q = (heading >> 6) & 3;
	CCellRect bounds{x, y, x + 1, y + 1};
	ForFootprintCells(x, y, heading,
					  [&](i32 cx, i32 cy, i32 i, i32 j)
					  {
						  if (!IsGridCell(cx, cy, level))
						  {
							  return;
						  }
						  const i32 ground = GroundOf(cx, cy, level);
						  i32 height = ground;
						  if (code != 0)
						  {
							  // The mask drops the level part of a bridge height, since the grid
							  // has a separate section for each level: 8492 becomes 300.
							  height = IsBridgeSite() ? (bridgeHeight & 0x1FFF) : ground + CellHeightAt(i, j, q);
						  }
						  GroundHeights[level * GridCellCount + CellIndex(cx, cy)] = static_cast<u16>(height);
						  MarkOnMinimap(GetMinimapKind(), cx, cy, level, code != 0 ? 1 : 0);
						  // The bounds grow with each cell written, so the terrain update below
						  // covers the whole footprint.
						  bounds.left = cx < bounds.left ? cx : bounds.left;
						  bounds.top = cy < bounds.top ? cy : bounds.top;
						  bounds.right = cx + 1 > bounds.right ? cx + 1 : bounds.right;
						  bounds.bottom = cy + 1 > bounds.bottom ? cy + 1 : bounds.bottom;
					  });
	if (CurrentLevel)
	{
		(void)CurrentLevel->UpdateTerrainRect(bounds.left - 1, bounds.top - 1, bounds.right + 1, bounds.bottom + 1,
											  level);
	}
}

i32 CWallConstructionSite::RiseFrameCount() const
{
	return model ? model->GetFrameCount() : 1;
}

i32 CWallConstructionSite::BuildFrameCount() const
{
	const i32 frames = model ? static_cast<i32>((model->FrameCounts >> 16) & 0xFF) : 0;
	// At least 1, because BuildStep multiplies by the count less one and would get negative frames
	// from 0.
	return frames ? frames : 1;
}

i32 CWallConstructionSite::Update(i32 tickFlags)
{
	if (!CPassiveObject::Update(tickFlags))
	{
		return 0;
	}
	switch (state)
	{
	case eRising:
	{
		const i32 frame = riseFrame + 1;
		const i32 effectId = DefinitionWord(eWordEffect, -1);
		// Frame 1 comes up only on the first rising update, so the effect starts once.
		if (frame == 1 && effectId != -1)
		{
			// The map holds the explosion; the creation reference goes.
			if (CExplosion* explosion = CExplosion::Create(effectId, visibilityMask, position, direction, 0, 0))
			{
				explosion->Release();
			}
		}
		// With 4 frames, three updates store frames 1 to 3 and the fourth starts building. The
		// last frame stays in riseFrame, and sinking counts down from it.
		if (frame >= RiseFrameCount())
		{
			state = eBuilding;
			SetChangeFlags(32);
		}
		else
		{
			riseFrame = frame;
		}
		return 1;
	}
	case eBuilding:
		BuildStep();
		// Read after the step, because the step may have completed the piece and changed what
		// stands on the map.
		return (flags & eFlagAttached) ? 1 : 0;
	default:
	{
		const i32 frame = riseFrame - 1;
		// From frame 3 the site shows 2, 1 and 0, and the fourth update removes it.
		if (frame < 0)
		{
			RemoveFromMap(0);
			return 0;
		}
		riseFrame = frame;
		return 1;
	}
	}
}

i32 CWallConstructionSite::TakeInstalment(i32 amount)
{
	// Without an owner nobody can pay, so the site waits and asks again when the next instalment
	// falls due.
	if (!owner)
	{
		waitingForMoney = 1;
		return 0;
	}
	if (owner->money < amount)
	{
		// The owner gives what it has and hears that money is missing; the rest falls due with later instalments.
		const i32 all = owner->money > 0 ? owner->money : 0;
		(void)owner->SpendMoney(all, SiteSpendingSlot);
		// Part payments count toward the cost, or the owner would be charged for them again: 30
		// given toward 101 leaves 71 of that instalment still owed.
		paid += all;
		waitingForMoney = 1;
		(void)owner->PlayPlayerTalk(owner->side == 1 ? 5 : 4, 0);
		return 0;
	}
	waitingForMoney = 0;
	(void)owner->SpendMoney(amount, SiteSpendingSlot);
	paid += amount;
	return 1;
}

void CWallConstructionSite::BuildStep()
{
	// The test uses the value before the decrement, so a countdown of 20 lets 20 steps pass and
	// the 21st takes money. It runs on while the site waits, which is what brings the next
	// attempt.
	const i32 before = paymentCountdown--;
	if (before > 0)
	{
		// Unpaid work stands still: the build time does not move until an instalment succeeds.
		if (waitingForMoney)
		{
			return;
		}
	}
	else
	{
		paymentCountdown = InstalmentInterval;
		if (paid < cost)
		{
			// The last instalment is cut to what is owed: with cost 500 and instalment 101, four
			// payments make 404 and the fifth is 96.
			const i32 amount = instalment < cost - paid ? instalment : cost - paid;
			if (!TakeInstalment(amount))
			{
				return;
			}
			// Near the end the rest falls due at once.
			if (remainingTime < 19 && paid < cost && !TakeInstalment(cost - paid))
			{
				return;
			}
		}
		else
		{
			waitingForMoney = 0;
		}
	}
	if (remainingTime > 0)
	{
		--remainingTime;
	}
	const i32 frames = BuildFrameCount();
	// Build time 100 with 40 remaining and 6 frames gives 60 * 5 / 100 = frame 3; the last frame,
	// 5, is reached only when no time remains.
	const i32 frame = buildTime > 0 ? (buildTime - remainingTime) * (frames - 1) / buildTime : 0;
	if (frame < frames)
	{
		buildFrame = frame;
	}
	// Both conditions must hold: a site whose time is up still waits for the rest of its money.
	if (remainingTime > 0 || paid < cost)
	{
		return;
	}
	Complete();
}

void CWallConstructionSite::Complete()
{
	if (piece)
	{
		// Set before placing, so the piece enters the map with the site's visibility.
		piece->SetVisibilityMask(visibilityMask);
		if (IsBridgeSite())
		{
			(void)piece->PlaceOnCell(CellX(), CellY(), direction, bridgeHeight, bridgeVariant);
		}
		else
		{
			(void)piece->PlaceAtCell(CellX(), CellY(), Level(), direction, 1);
		}
	}
	// Changed only after the piece is placed; from here on MarkCells leaves the cells alone when
	// asked to clear them.
	state = eSinking;
	buildFrame = 0;
	ClearChangeFlags(32);
	SetChangeFlagsNow(4);
}

CPassiveObject* CWallConstructionSite::LayPiece(i32 pieceId, CLevelPlayer* levelPlayer, i32 x, i32 y, i32 level,
												i32 heading, i32 bridgeHeight, i32 bridgeVariant)
{
	CPassiveObject* made = dynamic_cast<CPassiveObject*>(CWorldObject::CreateObjectForDefinition(pieceId));
	if (!made)
	{
		return nullptr;
	}
	const CParameterRecord* record = made->definition;
	const i32 siteId = record ? record->GetWord(eWordSite) : -1;
	// A piece without a site definition goes straight onto the map, with no build time and no
	// charge here.
	if (siteId == -1 || siteId == 0)
	{
		if (made->IsBridgeSegment())
		{
			(void)made->PlaceOnCell(x, y, heading, bridgeHeight, bridgeVariant);
		}
		else
		{
			(void)made->PlaceAtCell(x, y, level, heading, 1);
		}
		// The creation reference is dropped before returning, so the caller gets a pointer it does
		// not own and must not release.
		made->Release();
		return made;
	}
	CWallConstructionSite* site = dynamic_cast<CWallConstructionSite*>(CWorldObject::CreateObjectForDefinition(siteId));
	if (!site)
	{
		made->Release();
		return nullptr;
	}
	// Owner, bridge parameters and piece go in before placing, because PlaceAtCell takes a bridge
	// site's height from them.
	site->SetOwner(levelPlayer);
	site->SetBridgeParams(bridgeHeight, bridgeVariant);
	site->StartConstruction(made);
	// StartConstruction has taken its own reference, so the site keeps the piece alive.
	made->Release();
	(void)site->PlaceAtCell(x, y, level, heading, 1);
	site->Release();
	return site;
}
