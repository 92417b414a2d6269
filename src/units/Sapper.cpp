// The mine layer: laying, the field walk, the mine clearing ahead, the uncovering around, script methods and record.
#include "units/Sapper.h"

#include "base/AngleTables.h"
#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "objects/Mine.h"
#include "script/ScriptHostTable.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/ClassIds.h"
#include "world/GameRandom.h"
#include "world/MapObject.h"
#include "world/ModelPart.h"
#include "world/ParameterRecord.h"
#include "world/RecordIo.h"
#include "world/SightCircles.h"
#include "world/TakeOutAt.h"

#include <cmath>
#include <cstdlib>

// Runs a mine layer: it lays single mines, keeps a plan of cells to mine, and deals with mines
// ahead and around. A laying order goes through state 8 (settling, chassis classes 3 to 5 only),
// 10 (arm opens), 11 (mine laid) and 12 (arm closes) back to 0, with animation[2] as the arm's
// frame and armSteps as the frames left. The plan is separate from these states: fieldMode tells
// whether a rectangle walk or cellList is in use, and NextMinePoint moves it on. LayMine works on
// the sapper's own cell and does not read the plan. Mine clearing and uncovering run from
// PreUpdate and OnMarksUpdated, whatever the laying state.
CClassRegistration CSapper::classRegistration(0x8c00101, sizeof(CSapper), CreateRegisteredObject<CSapper>);

namespace
{
/** The sapper's items, in record order. */
void WalkSapperRecord(CSapper& s, CRecordIo& io)
{
	// Loading and saving share this walk, so both keep the same order. Adding, removing or moving
	// an item changes the record layout and makes records written before unreadable.
	io.Value(s.mineCount);                                             // 1
	io.Value(s.fieldMode);                                             // 2
	io.Value(s.detectionCountdown);                                    // 3
	io.Value(s.armSteps);                                              // 4
	io.Value(s.armStep);                                               // 5
	for (i16* corner : {s.firstCorner, s.secondCorner, s.currentCell}) // 6, 7, 8
	{
		for (i32 i = 0; i < 3; ++i)
		{
			io.Value(corner[i]);
		}
	}
	io.Value(s.sweepDirection); // 9
	io.Array(s.cellList);       // 10
}

/** The player bit of @p mine's owner; 0 for a mine without one. */
u16 MineOwnerBit(const CMine& mine)
{
	return mine.owner ? mine.owner->ownBit : 0;
}

/**
 * Walks the live map objects of block @p block: dead entries are dropped from the list on the way. @p visit answers
 * true to stop; the walk answers the object it stopped at (the list keeps it), or null.
 */
template <class Visit>
CMapObject* WalkBlock(i32 block, Visit visit)
{
	CBlockObjectList* list = block >= 0 && block < GridBlockCount ? BlockObjectLists[block] : nullptr;
	if (!list)
	{
		return nullptr;
	}
	for (i32 i = 0; i < list->count;)
	{
		CWorldObject* entry = list->items[i];
		if (!entry || !(entry->flags & CWorldObject::eFlagAttached))
		{
			// The index stays where it is, because after the removal another entry that has not
			// been visited stands at i. The loop still ends, since the count shrinks instead.
			RemoveBlockListEntry(*list, i);
			continue;
		}
		CMapObject* object = MapObjectOf(entry->GetLiveObject());
		if (object && visit(*object))
		{
			return object;
		}
		++i;
	}
	return nullptr;
}

} // namespace

// ---- Record and definition ----

int CSapper::Save(CStream& stream)
{
	if (!CMovingUnit::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkSapperRecord(*this, io);
	return 1;
}

int CSapper::Load(CStream& stream)
{
	if (!CMovingUnit::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkSapperRecord(*this, io);
	// The mine kind and capacity are not in the record; they come from the definition again on
	// each load.
	mineKind = DefinitionWord(eWordMineDefinition, -1);
	maxMines = DefinitionWord(eWordMineCapacity, 0);
	// The values are tested after the whole record has been read. A single bad one resets the
	// plan, the mine count and the arm step together, reports bad data and still answers 1, so the
	// unit itself is kept.
	if (fieldMode < eFieldNone || fieldMode > eFieldList || sweepDirection > 7 || mineCount < 0 ||
		(armStep != 1 && armStep != -1))
	{
		fieldMode = eFieldNone;
		sweepDirection = 0;
		mineCount = 0;
		armStep = 1;
		cellList.SetSize(0, -1, 1);
		io.BadData();
	}
	return 1;
}

int CSapper::InitFromDefinition(i32 id)
{
	if (!CMovingUnit::InitFromDefinition(id))
	{
		return 0;
	}
	mineKind = DefinitionWord(eWordMineDefinition, -1);
	maxMines = DefinitionWord(eWordMineCapacity, 0);
	mineCount = maxMines;
	SetArmFrame(DefinitionWord(eWordArmRest, 0));
	return 1;
}

u16 CSapper::GetAmmo()
{
	return static_cast<u16>(CMovingUnit::GetAmmo() + mineCount);
}

u16 CSapper::GetMaxAmmo()
{
	return static_cast<u16>(CMovingUnit::GetMaxAmmo() + maxMines);
}

void CSapper::AddMines(i32, i32 count)
{
	// Adds without a limit and ignores the kind. RefillMines stays within the capacity by passing
	// just the difference: 3 mines of 10 add 7.
	mineCount += count;
}

i32 CSapper::RefillMines()
{
	if (!IsShortOfMines())
	{
		return 0;
	}
	AddMines(mineKind, maxMines - mineCount);
	return 1;
}

i32 CSapper::ChassisClass() const
{
	// The class is held in bits 3 to 5 of the movement word: 0x28 gives 5.
	return (DefinitionWord(eWordMovement, 0) >> 3) & 7;
}

void CSapper::SetArmFrame(i32 frame)
{
	// Frames outside the model's range are ignored and the arm keeps its last frame. Without a
	// model only frame 0 is accepted.
	const i32 frames = model ? model->GetFrameCount() : 1;
	if (frame >= 0 && frame < frames)
	{
		animation[2] = static_cast<u8>(frame);
	}
}

bool CSapper::IsInsideMap(i32 x, i32 y, i32 level) const
{
	return IsInsideLevelMap(GetLevelMap(), x, y, level) != 0;
}

// ---- Owner changes and commands ----

void CSapper::StopLaying()
{
	// Stops according to how far the laying has come: a settling sapper goes to 9, which ends in
	// idle without opening the arm, and an open or opening arm is closed. State 12 is left to
	// finish. The plan is dropped in each case.
	if (unitState == 10 || unitState == 11)
	{
		CloseArm();
	}
	else if (unitState == 8 || unitState == 9)
	{
		SetUnitState(9);
	}
	cellList.SetSize(0, -1, 1);
	fieldMode = eFieldNone;
}

void CSapper::ChangeOwner(CObjectOwner* levelPlayer)
{
	// The old owner's vision mask decides. A missing old or new owner counts as not allied, so
	// laying and plan are dropped; a change to an allied player keeps both.
	const bool allied = levelPlayer && owner && (owner->visionMask & levelPlayer->ownBit);
	if (!allied)
	{
		StopLaying();
	}
	CMovingUnit::ChangeOwner(levelPlayer);
}

void CSapper::ClearCommand()
{
	CMovingUnit::ClearCommand();
	StopLaying();
}

void CSapper::CloseArm()
{
	// The closing frames may lie above or below the laying frame, so both sign and count are
	// worked out here. With start 10, end 20 and the arm at 10, it takes 10 steps of +1; with
	// start 20, end 10 and the arm at 20, 10 steps of -1. An arm stopped early in its opening can
	// give a count of zero or less, which state 12 treats as finished.
	const i32 end = DefinitionWord(eWordLayingEnd, 0);
	if (end > DefinitionWord(eWordLayingStart, 0))
	{
		armStep = 1;
		armSteps = end - animation[2];
	}
	else
	{
		armStep = -1;
		armSteps = animation[2] - end;
	}
	SetUnitState(12);
}

void CSapper::RunCommandCode()
{
	// Includes state 12, so another order arriving while the arm closes does nothing here and the
	// closing goes on undisturbed.
	const bool laying = unitState >= 8 && unitState <= 12;
	if (commandCode != eCommandLayMine)
	{
		if (unitState == 8 || unitState == 9)
		{
			SetUnitState(9);
		}
		else if (unitState == 10 || unitState == 11)
		{
			CloseArm();
		}
		else if (!laying)
		{
			CMovingUnit::RunCommandCode();
		}
		return;
	}
	if (unitState != 0 && !laying)
	{
		CMovingUnit::RunCommandCode();
		return;
	}
	CUnitCommandRecord record;
	TakeUnitCommand(record);
	CRefHolder<CMine> there;
	// The order has already been taken, so with no mines left or a mine in this cell it ends here
	// without any change of state.
	if (mineCount <= 0 || FindMineInCell(CellX(), CellY(), Level(), there))
	{
		return;
	}
	const i32 chassis = ChassisClass();
	SetPushable(0);
	// These chassis classes first settle to the height of the cell in state 8, and the arm opens
	// only when that move is over. The others start with the arm at once.
	if (chassis >= 3 && chassis <= 5)
	{
		SettleAt(direction, GetCellHeight(CellX(), CellY(), Level()));
		SetUnitState(8);
		return;
	}
	// Counted from the present frame, so a new order during laying carries on from where the arm
	// stands: open frame 12 at frame 5 leaves 7 steps. Zero or less makes state 10 go straight on
	// to the laying frame.
	armSteps = DefinitionWord(eWordArmOpen, 0) - animation[2];
	SetChangeFlags(eChangeArm);
	SetUnitState(10);
}

// ---- States ----

i32 CSapper::StepState()
{
	MoveStep();
	switch (unitState)
	{
	case 8:
	case 9:
		if (ContinueMove())
		{
			break;
		}
		if (unitState == 8)
		{
			armSteps = DefinitionWord(eWordArmOpen, 0) - animation[2];
			SetChangeFlags(eChangeArm);
			SetUnitStateNotify(10);
		}
		else
		{
			SetPushable(1);
			ClearChangeFlags(eChangeArm);
			SetUnitStateNotify(0);
		}
		break;
	case 10:
		if (armSteps > 0)
		{
			--armSteps;
			SetArmFrame(animation[2] + 1);
			break;
		}
		SetArmFrame(DefinitionWord(eWordLayingStart, 0));
		SetUnitStateNotify(11);
		break;
	case 11:
		if (mineCount > 0)
		{
			LayMine();
		}
		CloseArm();
		// CloseArm has already set 12 with the plain setter; this repeats it in the notifying form
		// that the other changes in the tick use.
		SetUnitStateNotify(12);
		break;
	case 12:
		if (armSteps > 0)
		{
			--armSteps;
			SetArmFrame(animation[2] + armStep);
			break;
		}
		SetArmFrame(DefinitionWord(eWordArmRest, 0));
		ClearChangeFlags(eChangeArm);
		SetPushable(1);
		SetUnitStateNotify(0);
		break;
	default:
		break;
	}
	return 1;
}

void CSapper::LayMine()
{
	MakeLayingEffects();
	--mineCount;
	CWorldObject* made = mineKind >= 0 ? CWorldObject::CreateObjectForDefinition(mineKind) : nullptr;
	CMine* mine = IsOfClass(made, eClassMine) ? static_cast<CMine*>(made) : nullptr;
	if (mine && owner)
	{
		// The laying side's vision mask is set before the mine is placed, so the owner and the
		// players in that mask can see it from the start.
		mine->SetVisibilityMask(owner->visionMask);
		(void)mine->SetOwner(owner);
		(void)mine->PlaceAtCell(CellX(), CellY(), Level(), 0, 1);
		Census(ECensus::eMineLaid);
	}
	// Drops the reference held since creation, also when the object turned out not to be a mine or
	// the sapper has no owner.
	if (made)
	{
		made->Release();
	}
	// State 11 calls this only with a mine left, so zero is reached exactly once per load, and the
	// script event and the handing over to the supply center happen with the last mine.
	if (mineCount == 0)
	{
		(void)SendUnitScriptEvent1(eEventAmmoOut, -1);
		if (!IsFlying() && owner)
		{
			(void)owner->HandToSupplyCenter(this, 0);
		}
	}
}

void CSapper::MakeLayingEffects()
{
	const i32 effect = DefinitionWord(eWordLayingEffect, -1);
	if (effect < 0 || !model)
	{
		return;
	}
	for (i32 anchor : {36, 37})
	{
		CShortTriple offset{};
		if (!GetSlotPosition(model, anchor, direction, offset))
		{
			continue;
		}
		CWorldObject* made = CWorldObject::CreateObjectForDefinition(effect);
		if (!made)
		{
			continue;
		}
		if (CMapObject* mapObject = dynamic_cast<CMapObject*>(made))
		{
			mapObject->SetVisibilityMask(GetVisibilityMask());
		}
		// The anchor offset is added in 16-bit map units, and the effect faces backwards: 128 is
		// half of the 256 heading steps, so direction 32 gives 160.
		CPosition at = position;
		at.x = static_cast<u16>(at.x + offset.x);
		at.y = static_cast<u16>(at.y + offset.y);
		at.z = static_cast<u16>(at.z + offset.z);
		(void)made->SetPosition(at, static_cast<u8>(direction - 128), 0, 0, 1);
		made->Release();
	}
}

// ---- Mines ahead and around ----

void CSapper::PreUpdate()
{
	// The test comes before the decrement, so a stored 11 skips eleven calls and the search runs
	// on the twelfth.
	if (detectionCountdown-- <= 0)
	{
		ClearMinesAhead();
		detectionCountdown = 11;
	}
}

void CSapper::ClearMinesAhead()
{
	if (!owner)
	{
		return;
	}
	const u16 side = owner->visionMask;
	const i32 h = direction;
	const struct
	{
		i32 heading;
		// The probes look straight ahead and 45 degrees (32 of 256 steps) to each side. A cell is
		// 256 units wide, and 362 is about 256 times the square root of 2, so the side probes
		// reach the diagonal neighbours. For heading 0 the cells are the three with the next
		// smaller y.
		float distance;
	} probes[3] = {{(h + 32) & 0xFF, 362.0f}, {h, 256.0f}, {(h - 32) & 0xFF, 362.0f}};
	for (const auto& probe : probes)
	{
		const i32 x = (position.x + static_cast<i32>(std::lround(SinTable[probe.heading] * probe.distance))) >> 8;
		const i32 y = (position.y - static_cast<i32>(std::lround(CosTable[probe.heading] * probe.distance))) >> 8;
		CRefHolder<CMine> mine;
		// The complement of the vision mask is passed, so the lookup is given the players outside
		// the sapper's own side.
		if (FindOwnMineInCell(x, y, Level(), static_cast<u16>(~side), mine))
		{
			(void)mine->HitBySplash(mine->position, -1, 32767, 2);
		}
	}
}

void CSapper::OnMarksUpdated()
{
	CMovingUnit::OnMarksUpdated();
	UncoverMines();
}

void CSapper::UncoverMines()
{
	CLevelMap* map = GetLevelMap();
	if (!owner || !map)
	{
		return;
	}
	const i32 radius = DefinitionWord(eWordDetectionRadius, 0);
	// The radius picks a row of the SightCircles table, so a value outside it must not get
	// through.
	if (radius < 0 || radius >= SightCircleRadii)
	{
		return;
	}
	const u16 side = owner->visionMask;
	const i32 level = Level();
	// The search works in blocks of 4 by 4 cells, and the radius counts blocks: cell 13 lies in
	// block 3. The map's x1 and y1 are exclusive, hence the -1 for the last block.
	const i32 blockX = CellX() >> 2;
	const i32 blockY = CellY() >> 2;
	const i32 left = map->x0 >> 2;
	const i32 top = map->y0 >> 2;
	const i32 right = (map->x1 - 1) >> 2;
	const i32 bottom = (map->y1 - 1) >> 2;
	for (i32 dy = -radius; dy <= radius; ++dy)
	{
		// The table is centred on 32, both in its rows and in the span limits. With a span of 30
		// to 34 the blocks run from blockX - 2 to blockX + 2. A first greater than last is an
		// empty row.
		const CCircleSpan span = SightCircles[radius][dy + 32];
		const i32 by = blockY + dy;
		if (by < top || by > bottom || span.first > span.last)
		{
			continue;
		}
		for (i32 bx = blockX + span.first - 32; bx <= blockX + span.last - 32; ++bx)
		{
			if (bx < left || bx > right)
			{
				continue;
			}
			(void)WalkBlock(by * BlockGridSize + bx,
							[&](CMapObject& object)
							{
								// A mine without an owner has owner bit 0 and is therefore
								// uncovered too. The visitor answers false throughout, so the walk
								// goes through the whole block.
								if (IsOfClass(&object, eClassMine) && object.Level() == level &&
									!(MineOwnerBit(static_cast<CMine&>(object)) & side))
								{
									static_cast<CMine&>(object).MakeVisibleTo(side);
								}
								return false;
							});
		}
	}
}

// ---- The field ----

i32 CSapper::IsCellMineable(i32 x, i32 y, i32 level)
{
	if (!IsGridCell(x, y, level))
	{
		return 0;
	}
	const u32 word = CellWords[CellIndex(x, y)];
	// Level 0 takes the terrain from the low four bits. Other levels have one bit each, from bit
	// 19 for level 1: set counts as terrain 0, clear as 15, which no chassis class accepts. Class
	// 2, which needs 8 to 10, can thus mine on level 0 only.
	const u32 terrain = level == 0 ? (word & 0xF) : ((word & (1u << (18 + level))) ? 0 : 15);
	bool passes = false;
	switch (ChassisClass())
	{
	case 0:
		passes = terrain <= 7;
		break;
	case 2:
		passes = terrain >= 8 && terrain <= 10;
		break;
	case 1:
	case 3:
	case 4:
	case 5:
		passes = terrain <= 10;
		break;
	default:
		break;
	}
	if (!passes)
	{
		return 0;
	}
	// The sapper's own cell is accepted although it is occupied, since the unit standing there is
	// the sapper itself.
	return GetOccupancyCode(word, level) == 0 || (x == CellX() && y == CellY() && level == Level()) ? 1 : 0;
}

i32 CSapper::SetMineField(i32 x1, i32 y1, i32 level1, i32 x2, i32 y2, i32 level2, i32 pattern)
{
	// The corners are sorted so that the walk can compare against a low and a high end. The levels
	// are not sorted; the walk stays on the first one.
	firstCorner[0] = static_cast<i16>(x1 < x2 ? x1 : x2);
	firstCorner[1] = static_cast<i16>(y1 < y2 ? y1 : y2);
	firstCorner[2] = static_cast<i16>(level1);
	secondCorner[0] = static_cast<i16>(x1 < x2 ? x2 : x1);
	secondCorner[1] = static_cast<i16>(y1 < y2 ? y2 : y1);
	secondCorner[2] = static_cast<i16>(level2);
	const i32 sx = CellX();
	const i32 sy = CellY();
	// The walk starts at the corner nearest to the sapper, and its lanes follow the longer side.
	// For corners (10, 20) and (14, 22) with the sapper at (9, 25), the start is (10, 22), and the
	// table gives direction 1: x grows along the row and y falls from row to row.
	const bool startX1 = std::abs(sx - firstCorner[0]) < std::abs(sx - secondCorner[0]);
	const bool startY2 = std::abs(sy - secondCorner[1]) < std::abs(sy - firstCorner[1]);
	currentCell[0] = startX1 ? firstCorner[0] : secondCorner[0];
	currentCell[1] = startY2 ? secondCorner[1] : firstCorner[1];
	currentCell[2] = firstCorner[2];
	const bool tall = (secondCorner[0] - firstCorner[0]) < (secondCorner[1] - firstCorner[1]);
	static constexpr u8 Directions[2][2][2] = {{{0, 4}, {1, 6}}, {{2, 5}, {3, 7}}};
	sweepDirection = Directions[startX1 ? 0 : 1][startY2 ? 1 : 0][tall ? 1 : 0];
	// Set before the walk, because NextFieldCell reads its pattern from here. A caller that gets 0
	// has to take it back, as StartField does.
	fieldMode = pattern;
	if (IsCellMineable(currentCell[0], currentCell[1], currentCell[2]))
	{
		return 1;
	}
	return NextFieldCell();
}

i32 CSapper::AdvanceWalk(i32 step, bool offsetRows)
{
	const bool rows = sweepDirection < 4;
	const i32 axis = rows ? 0 : 1;
	const i32 across = rows ? 1 : 0;
	// Directions 0, 1, 4, 5 walk toward larger coordinates; 0, 2, 4, 6 move on toward larger rows or columns.
	const i32 along = (sweepDirection & 2) ? -1 : 1;
	const i32 onward = (sweepDirection & 1) ? -1 : 1;
	const i32 low = firstCorner[axis];
	const i32 high = secondCorner[axis];
	const i32 next = currentCell[axis] + along * step;
	if (next >= low && next <= high)
	{
		currentCell[axis] = static_cast<i16>(next);
		return 1;
	}
	const i32 row = currentCell[across] + onward;
	if (row < firstCorner[across] || row > secondCorner[across])
	{
		return 0;
	}
	const i32 end = along > 0 ? high : low;
	i32 start = end;
	// With a step of 2 this shifts neighbouring lanes by one cell, which gives a checkerboard. For
	// x from 0 to 4 the first lane is 0, 2, 4 and the next starts at 3 and runs 3, 1; that one
	// stops short of 0, so the third starts at 0 again. The clamp keeps a lane one cell wide
	// inside the field.
	if (offsetRows && currentCell[axis] == end)
	{
		start = end - along;
		start = start < low ? low : (start > high ? high : start);
	}
	currentCell[across] = static_cast<i16>(row);
	currentCell[axis] = static_cast<i16>(start);
	// Flipping bit 1 reverses the direction along the lane, so the sapper walks back and forth.
	// The onward direction in bit 0 stays.
	sweepDirection = static_cast<u8>(sweepDirection ^ 2);
	return 1;
}

i32 CSapper::NextFieldCell()
{
	const i32 pattern = fieldMode;
	i32 seen = 0;
	while (AdvanceWalk(pattern == eFieldSparse ? 2 : 1, pattern == eFieldSparse))
	{
		if (!IsCellMineable(currentCell[0], currentCell[1], currentCell[2]))
		{
			continue;
		}
		if (pattern != eFieldRandom)
		{
			return 1;
		}
		// Only cells that can be mined are counted. Each is taken with a chance of about one in
		// three, and the fourth is taken in any case, so no more than three are passed over in a
		// row.
		++seen;
		if (NextGameRandom() % 3 == 0 || seen > 3)
		{
			return 1;
		}
	}
	return 0;
}

i32 CSapper::NextListCell()
{
	while (cellList.count > 0)
	{
		// The front cell is the one just dealt with, so it is removed before anything is tested.
		// With A, B, C and B blocked, A and B go and C becomes the front.
		TakeOutAt(cellList, 0);
		if (cellList.count > 0 && IsCellMineable(cellList.items[0].x, cellList.items[0].y, cellList.items[0].z))
		{
			return 1;
		}
	}
	cellList.SetSize(0, -1, 1);
	return 0;
}

i32 CSapper::AppendCells(const CPointArray& cells)
{
	for (const CMapPoint& cell : cells)
	{
		(void)cellList.Add(cell);
	}
	// Only the front cell is tested when a new list plan begins; the others are tested when their
	// turn comes. If none can be used, NextListCell has emptied the list and the mode stays
	// eFieldNone, yet the answer is still 1.
	if (fieldMode == eFieldNone && cellList.count > 0)
	{
		const CMapPoint& first = cellList.items[0];
		if (IsCellMineable(first.x, first.y, first.z) || NextListCell())
		{
			fieldMode = eFieldList;
		}
	}
	return 1;
}

i32 CSapper::GetMineLayingTarget(CMapPoint& cell, i32& directionOut) const
{
	if (fieldMode < eFieldAll || fieldMode > eFieldRandom)
	{
		return 0;
	}
	cell = {static_cast<u16>(currentCell[0]), static_cast<u16>(currentCell[1]), static_cast<u16>(currentCell[2])};
	directionOut = sweepDirection;
	return 1;
}

i32 CSapper::GetNextListCell(CMapPoint& cell) const
{
	if (fieldMode != eFieldList || cellList.count == 0)
	{
		return 0;
	}
	cell = cellList.items[0];
	return 1;
}

i32 CSapper::CopyCellList(CPointArray& out) const
{
	if (fieldMode != eFieldList || cellList.count == 0)
	{
		return 0;
	}
	out.SetSize(0, -1, 0);
	for (const CMapPoint& cell : cellList)
	{
		(void)out.Add(cell);
	}
	return 1;
}

// ---- The unit-script methods ----

void CSapper::StartCommand13()
{
	SetUnitCommand(eCommandLayMine);
}

i32 CSapper::IsLayingMines()
{
	// State 9 does not count, because there the laying has been called off and the unit is only
	// finishing its move.
	return unitState == 8 || (unitState >= 10 && unitState <= 12) ? 1 : 0;
}

i32 CSapper::HasMines()
{
	return mineCount > 0 ? 1 : 0;
}

i32 CSapper::GetMineCount()
{
	return mineCount;
}

i32 CSapper::CanLayMineAt(i32 x, i32 y, i32 level)
{
	return IsInsideMap(x, y, level) ? IsCellMineable(x, y, level) : 0;
}

i32 CSapper::StartField(i32 x1, i32 y1, i32 level1, i32 x2, i32 y2, i32 level2, i32 pattern)
{
	if (!IsInsideMap(x1, y1, level1) || !IsInsideMap(x2, y2, level2) || fieldMode != eFieldNone)
	{
		return 0;
	}
	if (SetMineField(x1, y1, level1, x2, y2, level2, pattern))
	{
		return 1;
	}
	// SetMineField has already stored the pattern, so a field without a single usable cell must be
	// cleared here or it would block the next plan.
	fieldMode = eFieldNone;
	return 0;
}

i32 CSapper::PlanMineLine(i32 x1, i32 y1, i32 level1, i32 x2, i32 y2, i32 level2)
{
	// Covers each cell of the rectangle that can be mined, not just a line between the corners.
	return StartField(x1, y1, level1, x2, y2, level2, eFieldAll);
}

i32 CSapper::PlanMineArea(i32 x1, i32 y1, i32 level1, i32 x2, i32 y2, i32 level2)
{
	// Takes every second cell, shifted from lane to lane.
	return StartField(x1, y1, level1, x2, y2, level2, eFieldSparse);
}

i32 CSapper::PlanMineBorder(i32 x1, i32 y1, i32 level1, i32 x2, i32 y2, i32 level2)
{
	// Picks cells at random across the whole rectangle, not along its border.
	return StartField(x1, y1, level1, x2, y2, level2, eFieldRandom);
}

i32 CSapper::ExtendMinePlan(i32 x1, i32 y1, i32 level1, i32 x2, i32 y2, i32 level2)
{
	if (!IsInsideMap(x1, y1, level1) || !IsInsideMap(x2, y2, level2) ||
		(fieldMode != eFieldNone && fieldMode != eFieldList))
	{
		return 0;
	}
	if (cellList.count >= MaxScriptPlanCells)
	{
		ReportRunningHostCall();
		return 0;
	}
	CPointArray line;
	// Both ends are traced on level1; level2 matters only for the test that the end lies inside
	// the map.
	TraceCellLine({static_cast<u16>(x1), static_cast<u16>(y1), static_cast<u16>(level1)},
				  {static_cast<u16>(x2), static_cast<u16>(y2), static_cast<u16>(level1)}, eCellLineThin, &line);
	if (line.count == 0)
	{
		// Nothing was added, so the answer is whether a list plan is already there.
		return fieldMode == eFieldList ? 1 : 0;
	}
	for (CMapPoint& cell : line)
	{
		cell.z = static_cast<u16>(level1);
	}
	return AppendCells(line);
}

i32 CSapper::AddMinePoint(i32 x, i32 y, i32 level)
{
	if (!IsInsideMap(x, y, level) || (fieldMode != eFieldNone && fieldMode != eFieldList))
	{
		return 0;
	}
	if (cellList.count >= MaxScriptPlanCells)
	{
		ReportRunningHostCall();
		return 0;
	}
	CPointArray cell;
	(void)cell.Add({static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(level)});
	return AppendCells(cell);
}

void CSapper::ClearMinePlan()
{
	cellList.SetSize(0, -1, 1);
	fieldMode = eFieldNone;
}

i32 CSapper::HasMinePlan()
{
	return fieldMode != eFieldNone ? 1 : 0;
}

i32 CSapper::MineTarget(i32 index)
{
	if (fieldMode >= eFieldAll && fieldMode <= eFieldRandom)
	{
		return currentCell[index];
	}
	if (fieldMode != eFieldList)
	{
		return 0;
	}
	if (cellList.count > 0)
	{
		const CMapPoint& first = cellList.items[0];
		return index == 0 ? first.x : (index == 1 ? first.y : first.z);
	}
	// A list plan without cells answers the sapper's own position.
	return index == 0 ? CellX() : (index == 1 ? CellY() : Level());
}

i32 CSapper::GetMinePlanX()
{
	return MineTarget(0);
}

i32 CSapper::GetMinePlanY()
{
	return MineTarget(1);
}

i32 CSapper::GetMinePlanZ()
{
	return MineTarget(2);
}

i32 CSapper::NextMinePoint()
{
	i32 found = 0;
	if (fieldMode >= eFieldAll && fieldMode <= eFieldRandom)
	{
		found = NextFieldCell();
	}
	else if (fieldMode == eFieldList)
	{
		found = NextListCell();
	}
	else
	{
		return 0;
	}
	if (!found)
	{
		// A used-up plan ends itself, so HasMinePlan answers 0 from here on and a new plan can be
		// started.
		fieldMode = eFieldNone;
	}
	return found;
}

i32 CSapper::IsMinePlanShaped()
{
	return fieldMode >= eFieldAll && fieldMode <= eFieldRandom ? 1 : 0;
}

i32 CSapper::IsMineLinePlan()
{
	return fieldMode == eFieldAll ? 1 : 0;
}

i32 CSapper::IsMineAreaPlan()
{
	return fieldMode == eFieldSparse ? 1 : 0;
}

i32 CSapper::IsMineBorderPlan()
{
	return fieldMode == eFieldRandom ? 1 : 0;
}

i32 CSapper::IsMinePointPlan()
{
	return fieldMode == eFieldList ? 1 : 0;
}
