/** @file
 * The transporter's fields and save record, its height bands, cells and doors, flights, boarding and unloading.
 * Commands, the tick and the command panel are in units/TransporterCommands.cpp.
 */
#include "units/Transporter.h"

#include "base/AngleTables.h"
#include "buildings/Building.h"
#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "units/HeldClass.h"
#include "units/MovingUnit.h"
#include "units/TransporterInternal.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/ParameterRecord.h"
#include "world/RecordIo.h"
#include "world/TakeOutAt.h"

#include <cmath>
#include <string>

CClassRegistration CTransporter::classRegistration(0x4040101, sizeof(CTransporter),
												   CreateRegisteredObject<CTransporter>);

using namespace TransporterInternal;

namespace
{
/** Building kind of a transport centre. */
constexpr i32 TransportCentreKind = 27 + 2;
/** Highest height band. */
constexpr i32 TopBand = 14;
/** Command kind of a plain move. */
constexpr u16 MoveCommand = 7;
/** Player talk on landing, and the talk the owner of a foreign base hears. */
constexpr i32 TalkLanded = 16;
constexpr i32 TalkVisitorLanded = 3;

/** Bits of bands @p from..14 of an air word. */
u16 BandBits(i32 from)
{
	// Bit 15 stays clear: from 12 gives 0x7000, which is bands 12, 13 and 14.
	return static_cast<u16>(0x7FFFu & ~((1u << from) - 1));
}

/** The transporter's items of the save record, in record order. */
void WalkTransporterRecord(CTransporter& t, CRecordIo& io)
{
	// Load and Save share this walk, so the order of the items is the layout of the record. Moving
	// or adding a line changes what existing saves mean.
	io.Value(t.heightBand);
	io.Value(t.mode);
	io.Value(t.countdown);
	io.Value(t.doorSteps);
	io.Value(t.doorStep);
	io.Value(t.subState);
	io.Ref(t.pendingMove);
	if (io.reading)
	{
		if (!CWorldObject::ReadLevelPlayerRef(io.stream, t.targetLevelPlayer))
		{
			io.BadData();
		}
	}
	else
	{
		(void)CWorldObject::WriteLevelPlayerRef(io.stream, t.targetLevelPlayer);
	}
	io.Array(t.unitsAboard);
	io.Ref(t.boardingUnit);
	for (i16& value : t.dropOff)
	{
		io.Value(value);
	}
	io.Value(t.cellMarked);
	io.Value(t.moneyAboard);
}

/** The first free cell (occupancy 0 on the surface, inside @p map) at distance @p distance ahead of (@p x, @p y)
 * along @p heading, else on the rings of radius 1 to 4 round it; the transporter's own cell when none is free. */
void FindFreeCellAhead(i32 x, i32 y, u8 heading, i32 distance, const CLevelMap* map, i32& outX, i32& outY)
{
	// Rows grow downwards, hence the minus for y. With sine 1 and cosine 0, distance 3 from cell
	// (10, 10) gives (13, 10).
	const i32 aheadX = x + static_cast<i32>(std::lround(SinTable[heading] * static_cast<float>(distance)));
	const i32 aheadY = y - static_cast<i32>(std::lround(CosTable[heading] * static_cast<float>(distance)));
	auto isFree = [map](i32 cx, i32 cy)
	{
		const bool inside = map ? map->Contains(cx, cy) : IsGridCell(cx, cy, 0);
		return inside && IsGridCell(cx, cy, 0) && GetOccupancyCode(CellWords[CellIndex(cx, cy)], 0) == 0;
	};
	outX = x;
	outY = y;
	if (isFree(aheadX, aheadY))
	{
		outX = aheadX;
		outY = aheadY;
		return;
	}
	// Only the border of each square ring is tested, because the inner cells failed in an earlier
	// round. Up to 80 cells are tried, nearest ring first, and the first free one wins.
	for (i32 r = 1; r <= 4; ++r)
	{
		for (i32 dy = -r; dy <= r; ++dy)
		{
			for (i32 dx = -r; dx <= r; ++dx)
			{
				if ((dx == -r || dx == r || dy == -r || dy == r) && isFree(aheadX + dx, aheadY + dy))
				{
					outX = aheadX + dx;
					outY = aheadY + dy;
					return;
				}
			}
		}
	}
}
} // namespace

CTransporter::~CTransporter()
{
	boardingUnit.Reset();
	unitsAboard.SetSize(0, -1, 1);
	pendingMove.Reset();
}

int CTransporter::Load(CStream& stream)
{
	if (!CAircraft::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkTransporterRecord(*this, io);
	// One object of the wrong class discards the whole list and the boarding unit, not just that
	// entry.
	bool unitsHold = unitsAboard.count <= 0x10000 && HoldsClass(boardingUnit, eClassMovingUnit);
	for (i32 i = 0; i < unitsAboard.count; ++i)
	{
		unitsHold = unitsHold && IsOfClass(unitsAboard.items[i], eClassMovingUnit);
	}
	if (!unitsHold)
	{
		unitsAboard.SetSize(0, -1, 1);
		boardingUnit.Reset();
	}
	// A discarded unit list also fails this test, so the transporter falls back to an empty landed
	// state. The door step is a byte in which 255 stands for one frame backwards. Bad values are
	// reported through the stream, and the load still answers 1.
	const bool sane = unitsHold && mode >= eModeWaiting && mode <= eModePause && subState >= 0 && subState <= 10 &&
					  heightBand >= -1 && heightBand <= TopBand && moneyAboard >= 0 && moneyAboard <= MaxMoneyAboard &&
					  (doorStep == 1 || doorStep == 255) && doorSteps >= 0;
	if (!sane)
	{
		mode = eModeLanded;
		subState = 3;
		heightBand = -1;
		moneyAboard = 0;
		doorStep = 1;
		doorSteps = 0;
		io.BadData();
	}
	SyncPlayerView();
	return 1;
}

int CTransporter::Save(CStream& stream)
{
	if (!CAircraft::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkTransporterRecord(*this, io);
	return 1;
}

void CTransporter::ReleaseReferences()
{
	boardingUnit.Reset();
	pendingMove.Reset();
	CAircraft::ReleaseReferences();
}

void CTransporter::OnLevelRemoved(i32 level)
{
	CAircraft::OnLevelRemoved(level);
	const CLevelMap* removed = GetLevelMapInSlot(level);
	// An object counts as lost only when its map is the removed one. If the slot has no map,
	// nothing matches and nothing is dropped.
	auto onRemoved = [removed](CWorldObject* object)
	{
		CActive* active = dynamic_cast<CActive*>(object);
		return active && removed && active->GetLevelMap() == removed;
	};
	if (onRemoved(boardingUnit.Get()))
	{
		boardingUnit.Reset();
	}
	if (pendingMove && onRemoved(pendingMove->target))
	{
		pendingMove.Reset();
	}
	for (i32 i = 0; i < unitsAboard.count; ++i)
	{
		unitsAboard.items[i]->OnLevelRemoved(level);
	}
	CPlayer* player = owner ? owner->player : nullptr;
	for (i32 i = 0; i < unitsAboard.count;)
	{
		// The index advances only past units that stay, because taking one out brings another into
		// its place.
		CWorldObject* unit = unitsAboard.items[i];
		if (!onRemoved(unit))
		{
			++i;
			continue;
		}
		if (player && player->IsMilitaryUnitsLimitEnabled())
		{
			// The unit's cost goes back to the player's military count before the release, which
			// may destroy the unit.
			const i32 cost = CLevelPlayer::GetUnitLimitCost(unit);
			if (cost > 0)
			{
				player->RemoveMilitaryUnits(cost);
			}
		}
		(void)TakeOutAt(unitsAboard, i);
		unit->Release();
	}
}

void CTransporter::RemoveFromMap(i32 removeMode)
{
	// The bands are marked in the transporter's current cell, so they must be cleared before the
	// base class takes it off the map. Setting the band to -1 keeps RegisterId from marking them
	// again.
	ClearBands();
	heightBand = -1;
	CAircraft::RemoveFromMap(removeMode);
}

void CTransporter::RegisterId()
{
	CAircraft::RegisterId();
	if (heightBand != -1)
	{
		SetBands(heightBand);
	}
}

i32 CTransporter::DefinitionWord(i32 word) const
{
	return definition ? definition->GetWord(word) : 0;
}

i32 CTransporter::Capacity() const
{
	return DefinitionWord(eWordCapacity);
}

i32 CTransporter::CanBoard() const
{
	return unitsAboard.count < Capacity() && (mode == eModeLanded || mode == eModePause) ? 1 : 0;
}

i32 CTransporter::GetDoorLength() const
{
	const i32 length = DefinitionWord(eWordDoorRanges + 1) - DefinitionWord(eWordDoorRanges);
	return length < 0 ? -length : length;
}

// ---- Height bands ----

i32 CTransporter::BandOf(i32 altitude) const
{
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 ground = IsGridCell(x, y, 0) ? (TerrainHeights[CellIndex(x, y)] & 0xFFF) : 0;
	// Each band is 64 units high, measured above twice the terrain height. Altitude 1000 over
	// ground 100 gives 800 / 64, band 12. Results are held within 0 and the top band.
	const i32 band = (altitude - 2 * ground) / 64;
	return band < 0 ? 0 : (band > TopBand ? TopBand : band);
}

void CTransporter::ClearBands()
{
	if (heightBand != -1 && IsGridCell(CellX(), CellY(), 0))
	{
		u16& word = AirLayerGrid[CellIndex(CellX(), CellY())];
		// The transporter marks its own band and all those above it, so the bits below heightBand
		// belong to others and stay untouched.
		word = static_cast<u16>(word & ~BandBits(heightBand));
	}
}

void CTransporter::SetBands(i32 from)
{
	if (IsGridCell(CellX(), CellY(), 0))
	{
		u16& word = AirLayerGrid[CellIndex(CellX(), CellY())];
		word = static_cast<u16>(word | BandBits(from));
	}
}

bool CTransporter::LowerBandTaken() const
{
	if (heightBand <= 0 || !IsGridCell(CellX(), CellY(), 0))
	{
		return false;
	}
	// For band 5 the mask is 0x1F, so this asks whether anything is marked in bands 0 to 4 of the
	// cell.
	return (AirLayerGrid[CellIndex(CellX(), CellY())] & ((1u << heightBand) - 1)) != 0;
}

i32 CTransporter::UpdateHeightBand(i32 altitude)
{
	const i32 band = BandOf(altitude);
	// Below band 2 nothing is marked anew: the transporter keeps its last band down to the ground,
	// and the step is allowed.
	if (band == heightBand || band < 2)
	{
		return 1;
	}
	// The bit is tested only on first entry or on the way down. On a climb the higher bits are the
	// transporter's own marks and would block it. On 0 the old band stays marked and the caller
	// must not move.
	if ((heightBand == -1 || band < heightBand) && IsGridCell(CellX(), CellY(), 0) &&
		(AirLayerGrid[CellIndex(CellX(), CellY())] & (1u << band)))
	{
		return 0;
	}
	// ClearBands works from the old heightBand, so it has to run before the new value is stored.
	ClearBands();
	heightBand = band;
	SetBands(band);
	return 1;
}

i32 CTransporter::LandStep()
{
	LowerSnowCover();
	const i32 ground = IsGridCell(CellX(), CellY(), 0) ? (TerrainHeights[CellIndex(CellX(), CellY())] & 0xFFF) : 0;
	const i32 d = position.z - speed;
	if (d > target.z)
	{
		// A refused band holds the transporter at its height until a later step succeeds. The
		// exception is above the banded range, where BandOf only reports the clamped top band:
		// with ground 100, altitude 1300 and speed 20, 1080 / 64 is 16, so it may sink anyway.
		if (UpdateHeightBand(d) || (position.z - 2 * ground - speed) / 64 >= 15)
		{
			MoveToAltitude(d);
		}
		return 1;
	}
	if (UpdateHeightBand(target.z))
	{
		MoveToAltitude(target.z);
		return 0;
	}
	return 1;
}

i32 CTransporter::TakeOffStep()
{
	LowerSnowCover();
	const i32 c = position.z + speed;
	// The last step is cut to the target height. The answer is 0 only once that height is reached,
	// and 1 while climbing or held back by a taken band.
	if (c < target.z)
	{
		if (UpdateHeightBand(c))
		{
			MoveToAltitude(c);
		}
		return 1;
	}
	if (UpdateHeightBand(target.z))
	{
		MoveToAltitude(target.z);
		return 0;
	}
	return 1;
}

// ---- Cells and doors ----

void CTransporter::SetCellKind(u32 kind)
{
	if (IsGridCell(CellX(), CellY(), 0))
	{
		u32& word = CellWords[CellIndex(CellX(), CellY())];
		// The kind fills bits 12 to 14 and is not masked, so it must lie in 0 to 7. The other bits
		// of the cell word are kept.
		word = (word & ~(7u << 12)) | (kind << 12);
	}
}

u32 CTransporter::CellKind() const
{
	return IsGridCell(CellX(), CellY(), 0) ? GetOccupancyCode(CellWords[CellIndex(CellX(), CellY())], 0) : 0;
}

void CTransporter::StartDoorRange(i32 range)
{
	// Each range is a pair of words, so range 1 reads words 2 and 3 of the table. A pair 0, 12
	// plays 12 frames forwards, and 12, 0 plays them backwards.
	const i32 first = DefinitionWord(eWordDoorRanges + 2 * range);
	const i32 last = DefinitionWord(eWordDoorRanges + 2 * range + 1);
	if (first < last)
	{
		doorStep = 1;
		doorSteps = last - first;
	}
	else
	{
		doorStep = 255;
		doorSteps = first - last;
	}
	// Only range 0 sets the start frame. The other ranges go on from the frame the doors show now.
	if (range == 0 && first >= 0 && first < RawTrackFrames(3))
	{
		animation[3] = static_cast<u8>(first);
	}
}

i32 CTransporter::DoorStep()
{
	// The last step still answers 1, and 0 comes on the call after it, so callers see the end one
	// call later.
	if (doorSteps <= 0)
	{
		return 0;
	}
	--doorSteps;
	const i32 next = animation[3] + (doorStep == 1 ? 1 : -1);
	if (next >= 0 && next < RawTrackFrames(3))
	{
		animation[3] = static_cast<u8>(next);
	}
	return 1;
}

void CTransporter::RunPendingCommand()
{
	if (pendingMove)
	{
		// The holder's own reference keeps the command alive once pendingMove lets go. The field
		// is emptied before the command runs, so a move stored during the run is not wiped
		// afterwards.
		CRefHolder<CCommand> command(pendingMove.Get());
		command->AddRef();
		pendingMove.Reset();
		RunCommand(command.Get());
	}
}

// ---- Flights ----

void CTransporter::TargetLandingAnchor(CBuilding* building, CPosition& anchor)
{
	u8 heading = 0;
	CPosition snapped;
	building->GetAnchor48(anchor);
	// Only the heading is wanted from this call; the snapped position is not used. The landing
	// height is added to the flight target alone, and the caller gets the plain anchor back.
	building->GetAnchor48Cell(snapped, heading);
	CPosition point = anchor;
	point.z = static_cast<u16>(anchor.z + DefinitionWord(eWordLandingHeight));
	const u8 angles[3] = {heading, 0, 0};
	SetFlightTarget(point, angles);
	SetVisibilityMask(building->GetVisibilityMask());
}

void CTransporter::FlyToBuilding(CBuilding* building)
{
	if (!building)
	{
		return;
	}
	CPosition anchor;
	TargetLandingAnchor(building, anchor);
	CPosition above = anchor;
	// The sum is capped as a 32-bit value before it is narrowed to 16 bits, since a high anchor
	// could otherwise wrap round to a low altitude.
	const i32 altitude = anchor.z + 4096;
	above.z = static_cast<u16>(altitude < MaxAltitude ? altitude : MaxAltitude);
	EnterAir(above, targetAngles);
	mode = eModeDescending;
	SetChanged();
	SyncPlayerView();
}

void CTransporter::FlyToTransportCenter(CWorldObject* centre)
{
	FlyToBuilding(static_cast<CBuilding*>(centre));
}

i32 CTransporter::FlyToPlayerBase()
{
	// SetLevelPlayer overwrites targetLevelPlayer, so the destination is kept in a local. When no
	// landing place is found the field still names the destination, and the call can be repeated.
	CLevelPlayer* destination = targetLevelPlayer;
	if (!destination)
	{
		return 0;
	}
	(void)SetLevelPlayer(destination);
	CBuilding* building = TransportCentreOf(destination);
	if (!building && destination->baseLevel == 2)
	{
		building = dynamic_cast<CBuilding*>(destination->GetOrCreateLandingBase());
	}
	if (!building)
	{
		SyncPlayerView();
		return 0;
	}
	targetLevelPlayer = nullptr;
	CPosition anchor;
	TargetLandingAnchor(building, anchor);
	// A transporter already over the anchor descends from its present height. Otherwise it leaves
	// its old cell, which also clears its bands there, and enters again above the anchor.
	const bool above = OnGrid() && position.x == anchor.x && position.y == anchor.y;
	if (!above)
	{
		if (OnGrid())
		{
			RemoveFromMap(2);
		}
		CPosition start = anchor;
		const i32 altitude = anchor.z + 4096;
		start.z = static_cast<u16>(altitude < MaxAltitude ? altitude : MaxAltitude);
		EnterAir(start, targetAngles);
	}
	mode = eModeDescending;
	SetChanged();
	SyncPlayerView();
	return 1;
}

i32 CTransporter::SetLevelPlayer(CObjectOwner* newOwner)
{
	CLevelPlayer* levelPlayer = LevelPlayerOf(newOwner);
	// The ramp is emptied before the owner changes, and the units aboard then follow to the new
	// owner one by one.
	ClearRamp(false);
	animation[3] = 0;
	animation[2] = 0;
	const i32 result = CAircraft::SetLevelPlayer(levelPlayer);
	for (i32 i = 0; i < unitsAboard.count; ++i)
	{
		(void)unitsAboard.items[i]->SetLevelPlayer(levelPlayer);
	}
	targetLevelPlayer = levelPlayer;
	SyncPlayerView();
	return result;
}

void CTransporter::ForgetLevelPlayer(const CLevelPlayer* levelPlayer)
{
	if (levelPlayer && targetLevelPlayer == levelPlayer)
	{
		targetLevelPlayer = nullptr;
	}
	if (levelPlayer && boundLevelPlayer == levelPlayer)
	{
		boundLevelPlayer = nullptr;
	}
}

void CTransporter::SyncPlayerView()
{
	// These fields are derived from mode, owner, target and countdown, so they are stale until
	// this runs after a change. Descending at height 5000 towards 900 gives a remaining descent of
	// 4100, with climb and wait at 0.
	const bool away = mode == eModeWaiting || mode == eModeTravelling;
	boundLevelPlayer = away ? targetLevelPlayer : owner;
	remainingDescent = mode == eModeDescending ? position.z - target.z : 0;
	remainingClimb = mode == eModeTravelling ? target.z - position.z : 0;
	remainingWait = mode == eModeWaiting ? countdown : 0;
	flightAltitude = MaxAltitude;
}

void CTransporter::Touchdown()
{
	mode = eModeLanded;
	if (flightFlags & eFlightRamp)
	{
		animation[2] = 0;
		subState = 0;
	}
	else
	{
		SetChanged();
		// Without the ramp flag a full transporter starts in sub-state 2, and one with room left
		// in 3.
		subState = unitsAboard.count >= Capacity() ? 2 : 3;
	}
	if (!owner)
	{
		return;
	}
	owner->PlayPlayerTalkAt(TalkLanded, position, 0);
	if (owner->baseLevel != 2)
	{
		return;
	}
	const CLevelMap* map = owner->GetLevelMap();
	// Only the first player in table order with base level 1 on the same map hears the talk, as
	// the loop returns after it.
	for (i32 n = 0; n < MaxPlayers; ++n)
	{
		CPlayer* other = PlayerTable[n];
		CLevelPlayer* there = other && owner->levelIndex >= 0 && owner->levelIndex < CPlayer::eLevelSlots
								  ? other->levelPlayers[owner->levelIndex]
								  : nullptr;
		if (there && there->GetLevelMap() == map && there->baseLevel == 1)
		{
			there->PlayPlayerTalkAt(TalkVisitorLanded, position, 0);
			return;
		}
	}
}

void CTransporter::LeaveLevel()
{
	CPlayer* player = owner ? owner->player : nullptr;
	if (player)
	{
		// The transfer time goes into countdown, which SyncPlayerView shows while waiting. Without
		// a player the old countdown stays.
		player->AddTransporterToBase(this);
		countdown = player->GetLevelTransferTime(owner, targetLevelPlayer);
	}
	RemoveFromMap(2);
	mode = eModeWaiting;
	SetChanged();
}

// ---- Boarding and unloading ----

i32 CTransporter::FindUnitToBoard(CRefHolder<CWorldObject>& out)
{
	const i32 x = CellX();
	const i32 y = CellY();
	if (!IsGridCell(x, y, 0))
	{
		out.Reset();
		return 0;
	}
	// The list covers a whole block of cells, so each entry is still checked for the exact cell
	// and level. The unit must also stand still and have the same owner bit.
	const CBlockObjectList* list = BlockObjectLists[BlockIndexOfCell(x, y)];
	for (i32 i = 0; list && i < list->count; ++i)
	{
		CWorldObject* entry = list->items[i];
		if (!entry || !(entry->flags & eFlagAttached))
		{
			continue;
		}
		CWorldObject* live = entry->GetLiveObject();
		CMovingUnit* unit = IsOfClass(live, eClassMovingUnit) ? static_cast<CMovingUnit*>(live) : nullptr;
		if (!unit || unit->CellX() != x || unit->CellY() != y || unit->Level() != Level() ||
			(unit->flags & CMovingUnit::eMoving) || !unit->owner || !owner || unit->owner->ownBit != owner->ownBit)
		{
			continue;
		}
		const i32 chassis = unit->ChassisKind();
		if (chassis >= 3 && chassis <= 5)
		{
			if (unit->path != 0 || ((chassis & 7) == 2 && unit->rotorSpeed >= 6))
			{
				continue;
			}
		}
		unit->AddRef();
		// The reference added above passes to the holder. When nothing fits, the holder is
		// emptied, so an earlier unit never remains in it.
		out.Reset(unit);
		return 1;
	}
	out.Reset();
	return 0;
}

void CTransporter::ShowOnRamp(CWorldObject* unit)
{
	// Carry value 2 uses place 1 and other values use place 0, which is why ClearRamp goes through
	// both.
	const i32 carry = unit->definition ? unit->definition->GetWord(CMovingUnit::eWordCarry) : 0;
	(void)AttachCargo(unit, carry == 2 ? 1 : 0);
}

void CTransporter::ClearRamp(bool clearSnow)
{
	for (i32 place = 0; place < 2; ++place)
	{
		if (CWorldObject* unit = GetCargo(place))
		{
			if (clearSnow)
			{
				unit->snowCover = 0;
			}
			(void)DetachAllCargo(place);
		}
	}
}

void CTransporter::UnloadUnit(CWorldObject* object)
{
	// The unit is put into the transporter's own cell, so the cell's mark is taken away before
	// PlaceAtCell. This happens even when the object turns out not to be an active one.
	SetCellKind(0);
	cellMarked = 0;
	CActive* unit = dynamic_cast<CActive*>(object);
	if (!unit)
	{
		return;
	}
	// The mask leaves eight headings: a sum of 0x5C becomes 0x40.
	const i32 heading = (direction + ExitHeadingOffset) & 0xE0;
	Census(ECensus::eUnitCarried);
	(void)unit->SetLevelPlayer(owner);
	(void)unit->PlaceAtCell(CellX(), CellY(), 0, heading, 1);
	unit->SetVisibilityMask(GetVisibilityMask());
	// ChooseDropOff must have filled dropOff before this. Its values are used as cell numbers, and
	// the move goes to the surface layer whatever dropOff[2] holds. The creator's reference is
	// released once the command is handed over.
	CCommand* move = new CCommand(MoveCommand);
	move->cellX = static_cast<u8>(dropOff[0]);
	move->cellY = static_cast<u8>(dropOff[1]);
	move->cellLayer = 0;
	(void)unit->StartCommand(move);
	move->Release();
}

void CTransporter::ChooseDropOff()
{
	CPosition point;
	CBuilding* centre = TransportCentreOf(owner);
	if (centre)
	{
		CPosition anchor;
		centre->GetAnchor48(anchor);
		// The match is exact, not per cell, because TargetLandingAnchor sends the transporter to
		// these very x and y values.
		if (anchor.x == position.x && anchor.y == position.y)
		{
			centre->GetDestinationPoint(point);
			dropOff[0] = static_cast<i16>(point.x);
			dropOff[1] = static_cast<i16>(point.y);
			dropOff[2] = static_cast<i16>(point.z);
			return;
		}
	}
	// The owner may have more than one transport centre, and the lookup above yields a single one.
	// The nine cells round the transporter are searched for another whose anchor it stands on.
	for (i32 y = CellY() - 1; y <= CellY() + 1; ++y)
	{
		for (i32 x = CellX() - 1; x <= CellX() + 1; ++x)
		{
			CMapObjectHolder holder;
			CBuilding* building =
				IsGridCell(x, y, 0) ? dynamic_cast<CBuilding*>(FindStaticObjectInCell(x, y, 0, holder)) : nullptr;
			if (!building || building->GetLevelPlayer() != owner || building->buildingKind != TransportCentreKind)
			{
				continue;
			}
			CPosition anchor;
			building->GetAnchor48(anchor);
			if (anchor.x == position.x && anchor.y == position.y)
			{
				building->GetDestinationPoint(point);
				dropOff[0] = static_cast<i16>(point.x);
				dropOff[1] = static_cast<i16>(point.y);
				dropOff[2] = static_cast<i16>(point.z);
				return;
			}
		}
	}
	i32 x = 0;
	i32 y = 0;
	// Away from any own centre the units go to a free cell about 3 cells ahead. If all the tried
	// cells are taken, this is the transporter's own cell.
	FindFreeCellAhead(CellX(), CellY(), direction, 3, GetLevelMap(), x, y);
	dropOff[0] = static_cast<i16>(x);
	dropOff[1] = static_cast<i16>(y);
	dropOff[2] = static_cast<i16>(Level());
}
