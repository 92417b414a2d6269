// Domes: the temporary building under which another one is raised. It opens with dust, takes the price in
// instalments, moves the ground of the site step by step, counts the build time down, sets the building on its cell,
// closes and leaves; the building comes to life when the dome has gone. A dome raising a tunnel entrance starts a
// second dome with the partner entrance on the other level.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "objects/Explosion.h"
#include "world/CellGrid.h"
#include "world/ObjectCreation.h"

namespace
{
/** Work states of a dome. */
enum : i32
{
	eOpening = 19,
	eRaising = 20,
	eSettingDown = 21,
	eClosing = 22,
};

/** Dome flags: the opening runs on track 2; the progress shows on track 2 while track 3 loops. */
constexpr i32 DomeOpensOnTrack2 = 1;
constexpr i32 DomeShowsProgress = 2;
/** Dome flags bits 2 to 5: the sides of the dust; all four set: every side. */
constexpr i32 DustSideBits = 0x3C;

/** Statistics words of the money a dome pays, by what it raises. */
constexpr i32 ModuleMoneySlot = 9;
constexpr i32 WallMoneySlot = 7;
constexpr i32 BuildingMoneySlot = 5;

/** The money reason for raising @p raised. */
i32 MoneySlotFor(CWorldObject* raised)
{
	const CBuilding* building = AsBuilding(raised);
	if (!building)
	{
		return WallMoneySlot;
	}
	const i32 kind = building->DefinitionKind();
	if (kind >= 20 && kind <= 23)
	{
		return ModuleMoneySlot;
	}
	return kind == 27 ? WallMoneySlot : BuildingMoneySlot;
}

/** The side s added to the heading's side for the dust: the first of bits 2, 3, 4 that is set picks from @p sides. */
i32 DustSide(i32 flags, const i32 (&sides)[4])
{
	for (i32 bit = 0; bit < 3; ++bit)
	{
		if (flags & (4 << bit))
		{
			return sides[bit];
		}
	}
	return sides[3];
}

/** The split column (or row) of the side dust for a footprint of @p width starting at @p first. */
i32 SplitOf(i32 first, i32 width, i32 side, i32 opening)
{
	const bool leading = (side == 0 || side == 3);
	if (width >= 4)
	{
		return first + 1;
	}
	if (width == 2)
	{
		return first;
	}
	if (width == 1)
	{
		return (leading && !opening) || (!leading && opening) ? first - 1 : first;
	}
	return (leading && opening) || (!leading && !opening) ? first + 1 : first;
}
} // namespace

void CBuilding::StartRaising(CBuilding* building, const CPosition& cell, i32 newDirection, i32 levelFlag, i32 noPartner)
{
	if (!building)
	{
		return;
	}
	building->AddRef();
	domeBuilding.Reset(building);
	const i32 time = building->Word(eWordBuildTime, 0);
	stageTicks = workTicks = time;
	domeCell = cell;
	domeDirection = newDirection;
	levelGround = levelFlag;
	const i32 domeFlags = Word(eWordDomeFlags, 0);
	if (!(domeFlags & (DomeOpensOnTrack2 | DomeShowsProgress)))
	{
		SetChangeFlags(0x20);
		workState = eRaising;
	}
	else
	{
		workState = eOpening;
		animation[2] = 0;
		if (domeFlags & DomeShowsProgress)
		{
			animation[1] = 0;
		}
		SetChangeFlagsNow(2);
	}
	StartInstalments(building->Word(eWordCost, 0), time);
	if (noPartner || building->buildingKind != 25)
	{
		return;
	}
	// The partner entrance: version 1 of the entrance's table under a surface dome, version 0 under a tunnel one.
	builtUnderDome = 1;
	building->builtUnderDome = 1;
	const i32 version = (cell.z & 1) == 0 ? 1 : 0;
	const i32 partnerId = static_cast<i32>(static_cast<u32>(building->definitionId) & 0xFFFF0000u) | version;
	CBuilding* partner = AsBuilding(CreateObjectFromDefinition(partnerId, owner, 0));
	if (!partner)
	{
		return;
	}
	CRefHolder<CBuilding> keepPartner(partner);
	building->SetLinkedBuilding(partner);
	partner->SetLinkedBuilding(building);
	partner->builtUnderDome = 1;
	CBuilding* second = AsBuilding(CreateObjectFromDefinition(partner->Word(eWordCarrierDefinition, -1), owner, 0));
	if (!second)
	{
		return;
	}
	CRefHolder<CBuilding> keepSecond(second);
	SetLinkedBuilding(second);
	second->SetLinkedBuilding(this);
	second->StartRaising(partner, CPosition{cell.x, cell.y, static_cast<u16>(1 - (cell.z & 1))}, newDirection,
						 levelFlag, 1);
}

void CBuilding::UpdateDome()
{
	const i32 domeFlags = Word(eWordDomeFlags, 0);
	switch (workState)
	{
	case eOpening:
		if (!(domeFlags & DomeOpensOnTrack2))
		{
			const i32 next = animation[1] + 1;
			if (next == 1)
			{
				CreateFootprintEffects(CellX(), CellY(), 0, direction);
			}
			if (next < TrackFrames(model, 1))
			{
				animation[1] = static_cast<u8>(next);
				return;
			}
			workState = eRaising;
			SetChangeFlags(0x20);
			animation[3] = 0;
			return;
		}
		else
		{
			const i32 next = animation[2] + 1;
			const i32 opening = Word(eWordOpeningFrames, 0);
			if (next == 6)
			{
				CreateOpeningDust();
			}
			if (next == opening - 5)
			{
				CreateClosingDust();
			}
			if (next >= opening)
			{
				workState = eRaising;
				SetChangeFlags(0x20);
			}
			if (next < TrackFrames(model, 2))
			{
				animation[2] = static_cast<u8>(next);
			}
			return;
		}
	case eRaising:
		if (domeFlags & DomeShowsProgress)
		{
			const i32 next = animation[3] + 1;
			animation[3] = static_cast<u8>(next >= TrackFrames(model, 3) ? 0 : next);
		}
		RaiseStep();
		return;
	case eClosing:
		if (!(domeFlags & DomeOpensOnTrack2))
		{
			if (animation[1] == 0)
			{
				FinishDome();
				return;
			}
			--animation[1];
			return;
		}
		else
		{
			const i32 next = animation[2] + 1;
			if (next >= TrackFrames(model, 2))
			{
				FinishDome();
				return;
			}
			animation[2] = static_cast<u8>(next);
			return;
		}
	default:
		return;
	}
}

void CBuilding::RaiseStep()
{
	// A dome whose time ran out before the price was paid goes on paying at 0 ticks, as a factory does; without that
	// an instalment that falls due with 19 to 21 ticks left would be the last and the dome would wait for ever.
	if (workTicks < 1 && amountPaid >= amountTotal)
	{
		return;
	}
	if (!StepInstalments(MoneySlotFor(domeBuilding.Get())))
	{
		return;
	}
	if (workTicks >= 1)
	{
		if (levelGround == 1)
		{
			MoveGroundStep();
		}
		--workTicks;
		if (Word(eWordDomeFlags, 0) & DomeShowsProgress)
		{
			const i32 frames = TrackFrames(model, 2);
			animation[2] = static_cast<u8>(stageTicks > 0 ? (stageTicks - workTicks) * (frames - 1) / stageTicks : 0);
		}
	}
	if (workTicks >= 1)
	{
		return;
	}
	if (amountPaid < amountTotal)
	{
		workTicks = 0;
		return;
	}
	SetDown();
}

void CBuilding::MoveGroundStep()
{
	CBuilding* raised = AsBuilding(domeBuilding.Get());
	const bool waterSide = raised && raised->DefinitionKind() == 7;
	const i32 level = Level();
	// On the tunnel level only the tunnel's standing heights move; the surface heights belong to the land above.
	const i32 target = groundHeight - level * 8192;
	for (i32 y = groundRect[1]; y <= groundRect[3]; ++y)
	{
		for (i32 x = groundRect[0]; x <= groundRect[2]; ++x)
		{
			if (!IsGridCell(x, y, 0))
			{
				continue;
			}
			const i32 index = CellIndex(x, y);
			const u32 word = CellWords[index];
			if (waterSide && IsWaterKind(GetSurfaceKind(word)))
			{
				continue;
			}
			// The tunnel level's ground is its own standing height (reading the tunnel floor's 2048 every tick would
			// never get there).
			const i32 old = level == 0 ? TerrainHeights[index] : GroundHeights[GridCellCount + index];
			if (old == target)
			{
				continue;
			}
			const i32 difference = old > target ? old - target : target - old;
			const i32 height = difference < stageValue ? target : old > target ? old - stageValue : old + stageValue;
			if (level == 0)
			{
				TerrainHeights[index] = static_cast<u16>(height);
				// The minimap redraws the cell only when it shows this level.
				(void)RedrawMinimapCell(2, x, y, level);
			}
			const bool bridge = level == 0 && GetSurfaceKind(word) == eCellKindBridge;
			if (GetOccupancyCode(word, level) == 0 && !bridge)
			{
				GroundHeights[level * GridCellCount + index] = static_cast<u16>(height);
			}
		}
	}
}

void CBuilding::SetDown()
{
	const i32 domeFlags = Word(eWordDomeFlags, 0);
	CBuilding* raised = AsBuilding(domeBuilding.Get());
	if (!(domeFlags & (DomeOpensOnTrack2 | DomeShowsProgress)))
	{
		// Without animations the dome goes at once and the building is placed and comes to life.
		// Leaving the map drops the dome's references, the raised building's among them: both are held here.
		CRefHolder<CBuilding> keep(this);
		AddRef();
		CRefHolder<CBuilding> keepRaised(raised);
		if (raised)
		{
			raised->AddRef();
		}
		RemoveFromMap(0);
		if (raised)
		{
			raised->SetVisibilityMask(GetVisibilityMask());
			raised->groundHeight = position.z;
			(void)raised->PlaceAtCell(domeCell.x, domeCell.y, Level(), domeDirection, 1);
		}
		domeBuilding.Reset();
		return;
	}
	workState = eSettingDown;
	SetFootprintCode(0, -1, -1, -1, -1);
	if (raised)
	{
		raised->buildingKind = 34;
		raised->SelectTickRoutine();
		raised->SetChanged();
		raised->groundHeight = position.z;
		raised->SetVisibilityMask(GetVisibilityMask());
		(void)raised->PlaceAtCell(domeCell.x, domeCell.y, Level(), domeDirection, 1);
		// The building that shows its progress comes out with the snow that lay on its dome.
		if (domeFlags & DomeShowsProgress)
		{
			raised->snowCover = snowCover;
		}
	}
	workState = eClosing;
	const i32 opening = Word(eWordOpeningFrames, 0);
	if (opening < TrackFrames(model, 2))
	{
		animation[2] = static_cast<u8>(opening);
	}
	animation[3] = 0;
	ClearChangeFlags(0x20);
	SetChangeFlagsNow(4);
}

void CBuilding::FinishDome()
{
	CRefHolder<CBuilding> keep(this);
	AddRef();
	// Leaving the map drops the dome's references, the raised building's among them.
	CBuilding* raised = AsBuilding(domeBuilding.Get());
	CRefHolder<CBuilding> keepRaised(raised);
	if (raised)
	{
		raised->AddRef();
	}
	RemoveFromMap(0);
	if (!raised || !(raised->flags & eFlagInitialised))
	{
		return;
	}
	raised->buildingKind = raised->DefinitionKind();
	raised->SelectTickRoutine();
	raised->SetChanged();
	raised->Activate();
}

void CBuilding::CreateEdgeEffect(i32 x, i32 y, i32 level, i32 edge, i32 definition)
{
	if (!IsGridCell(x, y, level) || definition == -1)
	{
		return;
	}
	CPosition point{static_cast<u16>(x * 256 + 128 + SideStepX[edge & 3] * 128),
					static_cast<u16>(y * 256 + 128 + SideStepY[edge & 3] * 128),
					static_cast<u16>(GroundHeights[level * GridCellCount + CellIndex(x, y)] + level * 8192)};
	if (CExplosion* dust = CExplosion::Create(definition, GetVisibilityMask(), point, static_cast<u8>(edge * 64), 0, 0))
	{
		dust->Release();
	}
}

void CBuilding::CreateOutlineEffects(i32 x, i32 y, i32 level, i32 heading)
{
	const i32 dust = Word(eWordDustDefinition, -1);
	const u32 word = FootprintWord(heading);
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			if (!FootprintHasRowColumn(word, row, column))
			{
				continue;
			}
			for (i32 edge = 0; edge < 4; ++edge)
			{
				const i32 r = row + SideStepY[edge];
				const i32 c = column + SideStepX[edge];
				if (r < 0 || r > 3 || c < 0 || c > 3 || !FootprintHasRowColumn(word, r, c))
				{
					CreateEdgeEffect(x + column - FootprintXOffset(word), y + row - FootprintYOffset(word), level, edge,
									 dust);
				}
			}
		}
	}
}

void CBuilding::CreateFootprintEffects(i32 x, i32 y, i32 level, i32 heading)
{
	const i32 dust = Word(eWordDustDefinition, -1);
	if (dust == -1)
	{
		return;
	}
	const u32 word = FootprintWord(heading);
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			const i32 cx = x + column - FootprintXOffset(word);
			const i32 cy = y + row - FootprintYOffset(word);
			if (!FootprintHasRowColumn(word, row, column) || !IsGridCell(cx, cy, level))
			{
				continue;
			}
			CPosition point{static_cast<u16>(cx * 256 + 128), static_cast<u16>(cy * 256 + 128),
							static_cast<u16>(GroundHeights[level * GridCellCount + CellIndex(cx, cy)] + level * 8192)};
			if (CExplosion* effect = CExplosion::Create(dust, GetVisibilityMask(), point, 0, 0, 0))
			{
				effect->Release();
			}
		}
	}
}

void CBuilding::CreateSideDust(i32 opening, i32 side)
{
	const i32 dust = Word(eWordDustDefinition, -1);
	if (dust == -1)
	{
		return;
	}
	const u32 word = FootprintWord(direction);
	i32 c1 = 4, c2 = -1, r1 = 4, r2 = -1;
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			if (FootprintHasRowColumn(word, row, column))
			{
				c1 = column < c1 ? column : c1;
				c2 = column > c2 ? column : c2;
				r1 = row < r1 ? row : r1;
				r2 = row > r2 ? row : r2;
			}
		}
	}
	if (c2 < 0)
	{
		return;
	}
	const i32 splitColumn = SplitOf(c1, c2 - c1 + 1, side, opening);
	const i32 splitRow = SplitOf(r1, r2 - r1 + 1, side, opening);
	for (i32 row = r1; row <= r2; ++row)
	{
		for (i32 column = c1; column <= c2; ++column)
		{
			if (!FootprintHasRowColumn(word, row, column))
			{
				continue;
			}
			for (i32 edge = 0; edge < 4; ++edge)
			{
				const i32 r = row + SideStepY[edge];
				const i32 c = column + SideStepX[edge];
				if (r >= 0 && r <= 3 && c >= 0 && c <= 3 && FootprintHasRowColumn(word, r, c))
				{
					continue;
				}
				bool wanted = edge == side;
				if (edge == 0 || edge == 2)
				{
					wanted = wanted || (side == 1 && column > splitColumn) || (side == 3 && column <= splitColumn);
				}
				else
				{
					wanted = wanted || (side == 2 && row > splitRow) || (side == 0 && row <= splitRow);
				}
				if (wanted)
				{
					CreateEdgeEffect(CellX() + column - FootprintXOffset(word), CellY() + row - FootprintYOffset(word),
									 Level(), edge, dust);
				}
			}
		}
	}
}

void CBuilding::CreateOpeningDust()
{
	const i32 domeFlags = Word(eWordDomeFlags, 0);
	if ((domeFlags & DustSideBits) == DustSideBits)
	{
		CreateOutlineEffects(CellX(), CellY(), Level(), direction);
		return;
	}
	CreateSideDust(1, (direction / 64 + DustSide(domeFlags, {2, 3, 0, 1})) & 3);
}

void CBuilding::CreateClosingDust()
{
	const i32 domeFlags = Word(eWordDomeFlags, 0);
	if ((domeFlags & DustSideBits) == DustSideBits)
	{
		return;
	}
	CreateSideDust(0, (DustSide(domeFlags, {0, 1, 2, 3}) + direction / 64) & 3);
}
