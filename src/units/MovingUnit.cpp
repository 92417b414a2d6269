/** @file
 * The moving unit's fields, placing, occupancy, map and owner changes, pushes, and its save record. Requests, commands
 * and the per-tick state machine are in units/MovingUnitCommands.cpp.
 */
#include "units/MovingUnit.h"

#include "base/GameTick.h"
#include "base/ObjectArchive.h"
#include "base/Stream.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "level/AirPlanner.h"
#include "level/LevelMap.h"
#include "units/Platoon.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ParameterDatabase.h"
#include "world/RecordIo.h"

CClassRegistration CMovingUnit::classRegistration(0xc00101, sizeof(CMovingUnit), CreateRegisteredObject<CMovingUnit>);

const u8 DirectionHeading[8] = {0, 64, 128, 192, 224, 32, 96, 160};
const u8 OppositeDirection[8] = {2, 3, 0, 1, 6, 7, 4, 5};

namespace
{
/** Minimap mark kinds of flying and ground units. */
constexpr i32 FlyingMarkKind = -224;
constexpr i32 GroundMarkKind = 16;

/** The push stamp wraps by clearing the stamps of every moving unit on the grid. */
const bool PushStampClearerSet = (
	PushStampClearer = [](CWorldObject* unit) { static_cast<CMovingUnit*>(unit)->pushStamp = 0; }, true);
} // namespace

CMovingUnit::~CMovingUnit()
{
	if (boundObject)
	{
		boundObject->Release();
		boundObject = nullptr;
	}
	for (i32 pair = eGroundPair; pair >= eEnginePair; --pair)
	{
		for (i32 k = 1; k >= 0; --k)
		{
			if (effects[pair][k])
			{
				effects[pair][k]->Release();
				effects[pair][k] = nullptr;
			}
		}
	}
	EmptyRoute();
}

i32 CMovingUnit::DriveStyle() const
{
	return definition ? definition->GetWord(eWordMovement) & 7 : 0;
}

i32 CMovingUnit::ChassisKind() const
{
	return definition ? (definition->GetWord(eWordMovement) >> 3) & 7 : 0;
}

bool CMovingUnit::FliesInLayers() const
{
	const i32 kind = ChassisKind();
	return kind == 3 || kind == 4;
}

i32 CMovingUnit::IsFlying()
{
	const i32 kind = ChassisKind();
	return kind >= 3 && kind <= 5 ? 1 : 0;
}

i32 CMovingUnit::IsLanded()
{
	return IsFlying() && !(flags & eMoving) && airLayers == 0 ? 1 : 0;
}

i32 CMovingUnit::StepTimeWord(i32 terrainClass) const
{
	if (terrainClass < 0 || terrainClass > 6 || !definition)
	{
		return 0;
	}
	// A member moving with its platoon steps at the platoon's pace.
	if (const CPlatoon* own = PathPlatoon())
	{
		return static_cast<i32>(own->GetMovementValues()[terrainClass]);
	}
	return definition->GetWord(eWordStepTimes + terrainClass);
}

int CMovingUnit::InitFromDefinition(i32 id)
{
	if (!CActive::InitFromDefinition(id))
	{
		return 0;
	}
	platoon = nullptr;
	heightOffset = static_cast<i16>(definition ? (definition->GetWord(eWordMovement) >> 16) : 0);
	return 1;
}

void CMovingUnit::SetCellOccupancy(i32 code, i32 x, i32 y, i32 level, i32 updateHeight)
{
	if (!IsGridCell(x, y, level))
	{
		return;
	}
	const i32 index = CellIndex(x, y);
	const u32 shift = 12 + 3 * static_cast<u32>(level);
	CellWords[index] = (CellWords[index] & ~(7u << shift)) | ((static_cast<u32>(code) & 7) << shift);
	if (!updateHeight)
	{
		return;
	}
	i32 height = 0;
	if (code != 0)
	{
		height = GetCellHeight(x, y, level) + heightOffset;
	}
	else if (level == 1)
	{
		height = DefaultTerrainHeight;
	}
	else if (GetSurfaceKind(CellWords[index]) == eCellKindBridge)
	{
		height = GetGroundHeightAt(x, y);
	}
	else
	{
		// The land's own height, as the land file and a loaded game give a free cell: a cell a unit left holds what
		// it would hold after a load, so that the game goes on alike.
		height = TerrainHeights[index];
	}
	GroundHeights[level * GridCellCount + index] = static_cast<u16>(height < 0 ? 0 : (height > 8191 ? 8191 : height));
}

void CMovingUnit::ResetToStanding(i32 level)
{
	bank = 0;
	stepCurve = 255;
	stepEndX = static_cast<i16>(position.x);
	stepEndY = static_cast<i16>(position.y);
	stepEndZ = static_cast<i16>(position.z & 0x1FFF);
	stepEndHeading = direction;
	targetX = static_cast<u8>(CellX());
	targetY = static_cast<u8>(CellY());
	plannedGoalX = targetX;
	plannedGoalY = targetY;
	stepLeft = stepLength = 0;
	rotorSpeed = rotorAngle = 0;
	stepEndFrame = curveStart = 0;
	pitchEnd = pitchDelta = 0;
	stepDx = stepDy = stepDz = 0;
	stepDHeading = curveSpan = stepDFrame = 0;
	targetFlags = static_cast<u16>(((direction >> 5) << 5) | 0xFF0F);
	if (IsFlying())
	{
		flags |= eLanded;
	}
	else
	{
		targetFlags = static_cast<u16>((targetFlags & ~3u) | (level == 1 ? 3u : 0u));
	}
	airLayers = path = savedPath = 0;
	EmptyRoute();
	flags &= ~(eMoving | eEntering);
	pushStamp = 0;
	pushCost = 0;
	pushRequest = 0;
	waitTicks = 0;
}

void CMovingUnit::FitUnitToGround()
{
	// Not RefitToGround: that one leaves objects of ground-fit mode 0 and flying chassis where they are, and such a
	// unit then kept the height 0 it was placed with, under the land and out of every weapon's reach. An aircraft is
	// only ever placed landed, and stands on the land like a ground unit until it takes off.
	(void)FitToGround(position, direction, pitch, roll, 1, 0);
}

i32 CMovingUnit::PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode)
{
	if (!IsGridCell(cellX, cellY, level) || GetOccupancyCode(CellWords[CellIndex(cellX, cellY)], level) != 0)
	{
		return 0;
	}
	if (!IsFlying() && !CanCross(cellX, cellY, level))
	{
		return 0;
	}
	bank = 0;
	if (!CMapObject::PlaceAtCell(cellX, cellY, level, newDirection, mode))
	{
		return 0;
	}
	FitUnitToGround();
	if (mode & 1)
	{
		SetCellOccupancy((flags & (eHoldsPlace | eNotPushable)) ? 3 : 2, cellX, cellY, level, 1);
		UpdateMinimapMark(1);
	}
	ResetToStanding(level);
	if (owner)
	{
		owner->AddUnit(this, 0, 0);
	}
	return 1;
}

void CMovingUnit::PlaceAt(const CPosition& at, i32 newDirection, i32 isNew)
{
	const i32 x = at.x >> 8;
	const i32 y = at.y >> 8;
	const i32 level = at.z >> 13;
	if (!IsGridCell(x, y, level))
	{
		return;
	}
	bank = 0;
	flags |= eInsideBuilding | eHoldsPlace;
	if (isNew)
	{
		// A unit made inside the building: it stands where it is made and joins its owner's units (placed on the
		// grid unless it is only given its position, as an aircraft that its home then sends on).
		if (!CMapObject::PlaceAtCell(x, y, level, newDirection, isNew == ePlaceNew ? 1 : 0))
		{
			flags &= ~(eInsideBuilding | eHoldsPlace);
			return;
		}
		FitUnitToGround();
		ResetToStanding(level);
		if (owner)
		{
			owner->AddUnit(this, 0, 0);
		}
		return;
	}
	// A unit passed on by a teleport or a tunnel entrance: its movement starts afresh here, but it keeps its goal
	// (and stays in its owner's list, which it never left).
	const u8 keptX = targetX;
	const u8 keptY = targetY;
	const u16 keptFlags = targetFlags;
	const CPosition centre{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128),
						   static_cast<u16>(level << 13)};
	if (!SetPosition(centre, static_cast<u8>(newDirection), 0, 0, 1))
	{
		flags &= ~(eInsideBuilding | eHoldsPlace);
		return;
	}
	FitUnitToGround();
	ResetToStanding(level);
	targetX = keptX;
	targetY = keptY;
	targetFlags = keptFlags;
}

i32 CMovingUnit::TargetsCellOf(const CPosition& point)
{
	if (targetX != (point.x >> 8) || targetY != (point.y >> 8))
	{
		return 0;
	}
	return IsFlying() || static_cast<i32>((targetFlags >> 1) & 1) == ((point.z >> 13) & 1) ? 1 : 0;
}

i32 CMovingUnit::RetargetFromBuilding(CBuilding* building, const CPosition& position)
{
	if (!building)
	{
		return 0;
	}
	CPosition exit;
	u8 heading = 0;
	building->GetExitPosition(exit, heading);
	bool matched = TargetsCellOf(exit) != 0;
	if (!matched)
	{
		CBuildingArray links;
		building->GetTeleportLinks(links);
		for (i32 i = 0; i < links.count && !matched; ++i)
		{
			links.items[i]->GetExitPosition(exit, heading);
			matched = TargetsCellOf(exit) != 0;
		}
	}
	if (!matched)
	{
		return 0;
	}
	targetX = static_cast<u8>(position.x >> 8);
	targetY = static_cast<u8>(position.y >> 8);
	targetFlags = IsFlying() || (position.z >> 13) == 1 ? 0xFFFF : 0xFFFD;
	return 1;
}

void CMovingUnit::ExitBuilding(CActive* building, CWorldObject*)
{
	if (!building || !(flags & eInsideBuilding))
	{
		return;
	}
	CPosition exit;
	u8 heading = 0;
	building->GetExitPoint(exit, heading);
	// A unit whose goal was this building (a factory's new unit) or the teleport that sent it here stops at the exit;
	// any other goes on to its own once the building's passage has let it out.
	if (RetargetFromBuilding(AsBuilding(building), exit))
	{
		SetUnitCommandPoint(2, exit.x >> 8, exit.y >> 8, exit.z >> 13);
	}
}

void CMovingUnit::UpdateMinimapMark(i32 set)
{
	MarkOnMinimap(IsFlying() ? FlyingMarkKind : GroundMarkKind, CellX(), CellY(), Level(), set);
}

void CMovingUnit::MarkHeldAirLayers(i32 set)
{
	i32 x = CellX();
	i32 y = CellY();
	for (i32 k = 0; k < 8; ++k)
	{
		if (((airLayers >> (8 * k)) & 0xFF) == 0)
		{
			break;
		}
		MarkAirLayers(set, x, y, EntryLayer(k), ExitLayer(k), 1);
		if (k >= PathCount(path))
		{
			break;
		}
		const i32 d = PathDirection(path, k);
		x += DirectionDx[d];
		y += DirectionDy[d];
	}
}

void CMovingUnit::RegisterId()
{
	CActive::RegisterId();
	// The whole path stays, with the air layers it holds along it: the marks below are the ones the unit held when
	// it was saved, and it goes on along its way as it would have without the save.
	pushStamp = 0;
	if (flags & 0x04)
	{
		UpdateMinimapMark(1);
		const i32 x = CellX();
		const i32 y = CellY();
		const i32 level = Level();
		if (FliesInLayers() && airLayers != 0)
		{
			MarkHeldAirLayers(1);
		}
		else
		{
			// Inside a building the unit marks only the cells that the building leaves open, as its steps do.
			const bool inside = (flags & eInsideBuilding) != 0;
			const i32 code = (flags & eMoving) ? 1 : ((flags & (eHoldsPlace | eNotPushable)) ? 3 : 2);
			if (!inside || GetOccupancyCode(CellWords[CellIndex(x, y)], level) != eOccupancyStatic)
			{
				SetCellOccupancy(code, x, y, level, 1);
			}
			if ((flags & eEntering) && !FliesInLayers())
			{
				i32 d = FirstDirection();
				// A unit waiting inside that was handed the cell of the unit before it out of the building has no
				// path yet: the cell it was handed is its goal next to it.
				const i32 tx = targetX - x;
				const i32 ty = targetY - y;
				if (inside && PathCount(path) == 0 && (tx != 0 || ty != 0) && tx >= -1 && tx <= 1 && ty >= -1 &&
					ty <= 1)
				{
					for (i32 k = 0; k < 8; ++k)
					{
						d = DirectionDx[k] == tx && DirectionDy[k] == ty ? k : d;
					}
				}
				const i32 nx = x + DirectionDx[d];
				const i32 ny = y + DirectionDy[d];
				if (IsGridCell(nx, ny, level) &&
					(!inside || GetOccupancyCode(CellWords[CellIndex(nx, ny)], level) != eOccupancyStatic))
				{
					SetCellOccupancy(1, nx, ny, level, 0);
				}
			}
		}
	}
}

void CMovingUnit::AfterLevelsPlaced()
{
	EmptyRoute();
	for (i32 i = 0; i < loadedRoute.count; ++i)
	{
		// A null element is kept as null: the route's holder sees it as invalid, as before the save.
		route.Add(UnpackRouteNode(loadedRoute.items[i]));
	}
	loadedRoute.SetSize(0, -1, 1);
}

void CMovingUnit::RemoveFromMap(i32 mode)
{
	AddRef();
	if (flags & 0x04)
	{
		const i32 x = CellX();
		const i32 y = CellY();
		const i32 level = Level();
		UpdateMinimapMark(0);
		if (FliesInLayers() && airLayers != 0)
		{
			ClearAirMarks();
			airLayers = 0;
		}
		if (!FliesInLayers() || (flags & (eLanded | eNearGround)) ||
			GetOccupancyCode(CellWords[CellIndex(x, y)], level) != 0)
		{
			if (!(flags & eInsideBuilding) || GetOccupancyCode(CellWords[CellIndex(x, y)], level) != eOccupancyStatic)
			{
				SetCellOccupancy(0, x, y, level, 1);
			}
		}
		if ((flags & eEntering) && !FliesInLayers())
		{
			const i32 d = FirstDirection();
			SetCellOccupancy(0, x + DirectionDx[d], y + DirectionDy[d], level, 0);
		}
		flags &= ~eEntering;
	}
	if (flags & eMoving)
	{
		ClearChangeFlags(16);
		if (flags & 0x20)
		{
			flags |= 0x10;
		}
		flags &= ~eMoving;
	}
	DropEffects();
	if ((flags & ePushedWaiting) && (pushRequest & 15) == 8 && FliesInLayers())
	{
		// The ground unit it waited for to make room goes on by itself.
		if (CMovingUnit* other = MovingUnitInCell(CellX(), CellY(), 0); other && other != this)
		{
			other->pushRequest = static_cast<u8>(0xF0 | (other->pushRequest & 15));
		}
	}
	if ((flags & ePushedWaiting) && (pushRequest & 15) < 8)
	{
		// The unit it waits for goes on by itself, as the one that waits.
		const i32 d = pushRequest & 15;
		if (CMovingUnit* other = MovingUnitInCell(CellX() + DirectionDx[d], CellY() + DirectionDy[d], Level()))
		{
			other->pushRequest = static_cast<u8>(0xF0 | (other->pushRequest & 15));
			other->flags |= ePushed;
		}
	}
	if ((flags & ePushed) && (pushRequest >> 4) < 8)
	{
		ReleaseWaitingUnit(pushRequest >> 4);
	}
	else if ((flags & ePushed) && (pushRequest >> 4) == 8 && Level() == 0)
	{
		// Gone before it moved out of the cell where an aircraft waits to land: the aircraft comes down now.
		(void)ReleaseLandingAircraft(CellX(), CellY());
	}
	flags &= ~(ePushedWaiting | eHandOver | ePushed);
	AbandonPassage();
	if ((mode == 0 || mode == 2) && owner)
	{
		owner->RemoveUnit(this, mode == 0 ? 0 : 3);
	}
	CActive::RemoveFromMap(mode);
	EmptyRoute();
	Release();
}

void CMovingUnit::ReleaseWaitingUnit(i32 direction)
{
	// The pusher stands in the cell against the push's direction of this unit's request.
	const i32 d = pushRequest & 15;
	if (d > 7 || direction > 7)
	{
		return;
	}
	const i32 bx = CellX() - DirectionDx[d];
	const i32 by = CellY() - DirectionDy[d];
	CMovingUnit* waiter = MovingUnitInCell(bx, by, Level());
	if (!waiter || waiter == this || !(waiter->flags & ePushedWaiting))
	{
		return;
	}
	waiter->flags = (waiter->flags | eEntering | ePushed) & ~ePushedWaiting;
	if (waiter->stepLeft == 0 || waiter->stepLeft == 32767)
	{
		waiter->stepLeft = 1;
	}
	SetCellOccupancy(1, CellX(), CellY(), Level(), 0);
}

void CMovingUnit::FollowIntoBlock(i32 fromX, i32 fromY)
{
	if ((fromX >> 2) == (CellX() >> 2) && (fromY >> 2) == (CellY() >> 2))
	{
		return;
	}
	AddRef();
	const CPosition here = position;
	position.x = static_cast<u16>(fromX * 256 + 128);
	position.y = static_cast<u16>(fromY * 256 + 128);
	LeaveBlock();
	position = here;
	EnterBlock();
	Release();
}

void CMovingUnit::ReleaseReferences()
{
	DropEffects();
	if (boundObject)
	{
		boundObject->Release();
		boundObject = nullptr;
	}
	CScriptedUnit::ReleaseReferences();
}

void CMovingUnit::Disable()
{
	if (IsFlying() && ((flags & eMoving) || airLayers != 0))
	{
		HitBySplash(position, -1, 32767, 3);
		return;
	}
	CActive::Disable();
}

void CMovingUnit::ChangeOwner(CObjectOwner* levelPlayer)
{
	const bool allied = levelPlayer && owner && (levelPlayer->visionMask & owner->ownBit);
	if (!allied)
	{
		EndMovementByState();
	}
	CScriptedUnit::ChangeOwner(levelPlayer);
}

void CMovingUnit::OnLevelRemoved(i32 level)
{
	CScriptedUnit::OnLevelRemoved(level);
	const CLevelMap* removed = GetLevelMapInSlot(level);
	CLevelPlayer* boundOwner = boundObject ? boundObject->GetLevelPlayer() : nullptr;
	if (removed && boundOwner && boundOwner->GetLevelMap() == removed)
	{
		boundObject->Release();
		boundObject = nullptr;
	}
}

void CMovingUnit::GetCommandStates(i32* table)
{
	if (!table)
	{
		return;
	}
	if (StepTimeWord(1) != 0)
	{
		for (i32 entry : {1, 3, 6, 51})
		{
			table[entry] = 8;
		}
		for (i32 entry : {19, 21, 23, 24, 25, 44})
		{
			table[entry] = 9;
		}
	}
	if (StepTimeWord(4) != 0)
	{
		table[4] = 8;
	}
	if (StepTimeWord(5) != 0)
	{
		table[5] = 8;
	}
	if (StepTimeWord(6) != 0)
	{
		for (i32 entry = 1; entry <= 5; ++entry)
		{
			table[entry] = 8;
		}
	}
	if (roleFlags & eRoleArmed)
	{
		for (i32 entry : {11, 12, 13, 17, 18, 48})
		{
			table[entry] = 15;
		}
	}
}

void CMovingUnit::SetPushable(i32 flag)
{
	if (flag)
	{
		flags &= ~eHoldsPlace;
	}
	else
	{
		flags |= eHoldsPlace;
	}
	if (!(flags & 0x04) || (flags & (eMoving | eNotPushable)))
	{
		return;
	}
	if (FliesInLayers() && !(flags & (eLanded | eNearGround)))
	{
		return;
	}
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 level = Level();
	const u32 code = GetOccupancyCode(CellWords[CellIndex(x, y)], level);
	if (flag && code == 3)
	{
		SetCellOccupancy(2, x, y, level, 0);
	}
	else if (!flag && code == 2)
	{
		SetCellOccupancy(3, x, y, level, 0);
	}
}

void CMovingUnit::DropFirstDirection()
{
	const i32 count = PathCount(path);
	if (count == 0)
	{
		return;
	}
	const u64 keep = path & (PathComplete | PathRouteChanged);
	const u64 directions = (path & ((1ull << 57) - 1)) >> 3;
	path = keep | directions | (static_cast<u64>(count - 1) << PathCountShift);
}

bool CMovingUnit::RouteInvalid() const
{
	if (route.count == 0)
	{
		return true;
	}
	for (i32 i = 0; i < route.count; ++i)
	{
		if (!route.items[i] || !route.items[i]->IsValid())
		{
			return true;
		}
	}
	return false;
}

void CMovingUnit::WalkMovingRecord(CRecordIo& io)
{
	io.Value(targetX);
	io.Value(targetY);
	io.Value(targetFlags);
	io.Value(landingHeight);
	io.Value(path);
	io.Value(airLayers);
	io.Value(savedPath);
	io.Value(plannedGoalX);
	io.Value(plannedGoalY);
	io.Value(pushCost);
	io.Value(pushRequest);
	io.Value(waitTicks);
	io.Value(stepLength);
	io.Value(stepLeft);
	io.Value(stepEndX);
	io.Value(stepEndY);
	io.Value(stepEndZ);
	io.Value(stepCurve);
	io.Value(stepEndHeading);
	io.Value(curveStart);
	io.Value(stepEndFrame);
	io.Value(stepDx);
	io.Value(stepDy);
	io.Value(stepDz);
	io.Value(stepDHeading);
	io.Value(curveSpan);
	io.Value(stepDFrame);
	io.Value(bank);
	io.Value(pitchEnd);
	io.Value(pitchDelta);
	io.Value(rotorSpeed);
	io.Value(rotorAngle);
	io.Counted(effects[eEnginePair][0]);
	io.Counted(effects[eEnginePair][1]);
	io.Counted(effects[eGroundPair][0]);
	io.Counted(effects[eGroundPair][1]);
	io.Value(heightOffset);
	io.Value(entryWait);
	io.Value(scriptValue);
	io.Counted(boundObject);
	// The route is saved as the places of its regions (an array record of PackRouteNode's words): the graph itself
	// is built again from the cells on load, and AfterLevelsPlaced finds the regions in it.
	if (io.reading)
	{
		EmptyRoute();
		io.Array(loadedRoute);
		return;
	}
	CDynArray<u32, CPersistentPlainKind<u32>> packed;
	for (i32 i = 0; i < route.count; ++i)
	{
		packed.Add(PackRouteNode(route.items[i]));
	}
	io.Array(packed);
}

int CMovingUnit::Load(CStream& stream)
{
	if (!CScriptedUnit::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkMovingRecord(io);
	pushStamp = 0;
	if (stream.status != 0)
	{
		return 0;
	}
	for (i32 i = 0; i < loadedRoute.count; ++i)
	{
		if (!IsPackedRouteNode(loadedRoute.items[i]))
		{
			return 0;
		}
	}
	// A damaged record must not leave a step that lasts for ever or a path count past the packed directions. A step of
	// one tick left ends without dividing by its length, and a push or a wait gives one to a unit that has never
	// stepped (its length still 0): that is a state the game saves.
	if (PathCount(path) > MaxPathDirections || PathCount(savedPath) > MaxPathDirections ||
		(stepLeft > 1 && stepLeft > stepLength))
	{
		return 0;
	}
	// Every byte of the air-layer field names an entry layer, and the own cell's byte comes first.
	for (i32 k = 0; k < 8; ++k)
	{
		const u64 byte = (airLayers >> (8 * k)) & 0xFF;
		if ((byte != 0 && (byte & 15) == 0) || (k == 0 && byte == 0 && airLayers != 0))
		{
			return 0;
		}
	}
	return 1;
}

int CMovingUnit::Save(CStream& stream)
{
	if (!CScriptedUnit::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkMovingRecord(io);
	return stream.status == 0 ? 1 : 0;
}
