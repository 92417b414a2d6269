/*
 * Moves an aircraft through the air one step per call and keeps the occupied bit of the air grid
 * in line with the cell it is over. SetFlightTarget stores the point that DescendStep sinks to;
 * StartClimb then raises that same target, so it has to run before ClimbStep. Both step methods
 * return 1 while under way and 0 at the end, and they change position through MoveInAir, which
 * carries the bit from cell to cell.
 */
#include "units/Aircraft.h"

#include "base/AngleTables.h"
#include "level/LevelMap.h"
#include "world/CellGrid.h"
#include "world/ModelPart.h"
#include "world/ParameterRecord.h"
#include "world/RecordIo.h"

#include <cmath>

CClassRegistration CAircraft::classRegistration(0x40101, sizeof(CAircraft), CreateRegisteredObject<CAircraft>);

namespace
{
/** The aircraft's five saved items, in record order. */
void WalkAircraftRecord(CAircraft& a, CRecordIo& io)
{
	// Loading and saving share this walk, so the order here is the record layout: moving an item
	// makes existing records unreadable.
	io.Point(a.target);
	for (u8& angle : a.targetAngles)
	{
		io.Value(angle);
	}
	io.Value(a.speed);
	io.Value(a.flightFlags);
	io.Value(a.spinAngle);
}
} // namespace

int CAircraft::Load(CStream& stream)
{
	if (!CActive::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkAircraftRecord(*this, io);
	return 1;
}

int CAircraft::Save(CStream& stream)
{
	if (!CActive::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkAircraftRecord(*this, io);
	return 1;
}

int CAircraft::InitFromDefinition(i32 id)
{
	if (!CActive::InitFromDefinition(id))
	{
		return 0;
	}
	// Only the low eight bits of the definition's word are kept; without a definition no flight
	// flag is set.
	flightFlags = static_cast<u8>(definition ? definition->GetWord(eWordFlightFlags) : 0);
	SetChangeFlags(16);
	return 1;
}

void CAircraft::SetAirBit(i32 x, i32 y, bool on)
{
	if (IsGridCell(x, y, 0))
	{
		// Just the occupied bit changes, as the word's other bits hold separate layer data. Cells
		// off the grid are ignored.
		u16& word = AirLayerGrid[CellIndex(x, y)];
		word = on ? static_cast<u16>(word | AirOccupied) : static_cast<u16>(word & ~AirOccupied);
	}
}

void CAircraft::RemoveFromMap(i32 mode)
{
	if (OnGrid())
	{
		SetAirBit(position.x >> 8, position.y >> 8, false);
	}
	CActive::RemoveFromMap(mode);
}

void CAircraft::RegisterId()
{
	CActive::RegisterId();
	if (OnGrid())
	{
		SetAirBit(position.x >> 8, position.y >> 8, true);
	}
}

void CAircraft::Disable()
{
	(void)HitBySplash(position, 0, 32767, 3);
}

void CAircraft::MoveInAir(const CPosition& point, const u8 angles[3])
{
	// The old cell must be read before SetPosition overwrites the position.
	const i32 oldX = position.x >> 8;
	const i32 oldY = position.y >> 8;
	const i32 newX = point.x >> 8;
	const i32 newY = point.y >> 8;
	if (oldX != newX || oldY != newY)
	{
		SetAirBit(oldX, oldY, false);
		SetAirBit(newX, newY, true);
	}
	(void)SetPosition(point, angles[0], angles[1], angles[2], 3);
}

void CAircraft::EnterAir(const CPosition& point, const u8 angles[3])
{
	(void)SetPosition(point, angles[0], angles[1], angles[2], 1);
	SetAirBit(point.x >> 8, point.y >> 8, true);
	// Calls the base version directly, so CAircraft::RegisterId does not run; the bit is already
	// set above.
	CMapObject::RegisterId();
	speed = DefinitionSpeed();
}

void CAircraft::SetFlightTarget(const CPosition& point, const u8 angles[3])
{
	target = point;
	for (i32 i = 0; i < 3; ++i)
	{
		targetAngles[i] = angles[i];
	}
}

void CAircraft::GetAngles(u8 out[3]) const
{
	out[0] = direction;
	out[1] = pitch;
	out[2] = roll;
}

i32 CAircraft::DefinitionSpeed() const
{
	return definition ? definition->GetWord(eWordSpeed) : 0;
}

void CAircraft::MoveToAltitude(i32 z)
{
	CPosition next = position;
	next.z = static_cast<u16>(z);
	u8 angles[3];
	GetAngles(angles);
	MoveInAir(next, angles);
}

i32 CAircraft::DescendStep()
{
	LowerSnowCover();
	// Signed arithmetic lets a step below zero still count as past the target. At height 1050,
	// speed 100 and target 1000, the result 950 is replaced by 1000 and the descent ends.
	const i32 z = position.z - speed;
	if (z > target.z)
	{
		MoveToAltitude(z);
		return 1;
	}
	MoveToAltitude(target.z);
	return 0;
}

void CAircraft::StartClimb()
{
	speed = DefinitionSpeed();
	// Counts from the target height, not from the current one, and is capped at MaxAltitude.
	const i32 raised = target.z + 4096;
	target.z = static_cast<u16>(raised < MaxAltitude ? raised : MaxAltitude);
}

i32 CAircraft::ClimbStep()
{
	LowerSnowCover();
	if (!(flightFlags & eFlightForward))
	{
		const i32 z = position.z + speed;
		if (z < target.z)
		{
			MoveToAltitude(z);
			return 1;
		}
		MoveToAltitude(target.z);
		return 0;
	}
	const i32 s = speed / 2;
	// Kept in 32 bits until the bounds check, since a negative coordinate narrowed to 16 bits
	// would wrap to a far cell.
	const i32 x = position.x + static_cast<i32>(std::lround(SinTable[direction] * static_cast<float>(s)));
	const i32 y = position.y + static_cast<i32>(std::lround(CosTable[direction] * static_cast<float>(-s)));
	const i32 z = position.z + speed;
	const CLevelMap* map = GetLevelMap();
	const i32 cellX = x >> 8;
	const i32 cellY = y >> 8;
	// A point off the grid (negative, or past the last cell) never lies in a level's rectangle.
	const bool inside = x >= 0 && y >= 0 && (map ? map->Contains(cellX, cellY) : IsGridCell(cellX, cellY, 0));
	// Unlike the vertical climb, the last step is not taken: the aircraft stays where it was,
	// below the target or inside the level's edge.
	if (z >= target.z || !inside)
	{
		return 0;
	}
	CPosition next;
	next.x = static_cast<u16>(x);
	next.y = static_cast<u16>(y);
	next.z = static_cast<u16>(z);
	u8 angles[3];
	GetAngles(angles);
	MoveInAir(next, angles);
	return 1;
}

i32 CAircraft::RawTrackFrames(i32 track) const
{
	// Four counts are packed with track 0 in the highest byte, so track 1 is shifted down by 16.
	return model ? static_cast<i32>((model->FrameCounts >> (8 * (3 - track))) & 0xFF) : 0;
}

i32 CAircraft::TrackFrames(i32 track) const
{
	const i32 frames = RawTrackFrames(track);
	return frames ? frames : 1;
}

void CAircraft::AnimateFlight(i32 phase)
{
	if (flightFlags & eFlightRotor)
	{
		spinAngle = static_cast<u8>(spinAngle + (phase != 0 ? 22 : 12));
		const i32 frame = phase != 0 ? 24 : 8;
		if (RawTrackFrames(1) > frame)
		{
			// Set only when the track has that frame; otherwise the current one stays.
			animation[1] = static_cast<u8>(frame);
		}
		return;
	}
	if (flightFlags & eFlightForward)
	{
		const i32 n = TrackFrames(2);
		// With 10 frames a positive phase runs up to frame 9, any other stops at 5. Frames never
		// run backwards.
		const i32 limit = phase > 0 ? n - 1 : n / 2;
		if (animation[2] < limit)
		{
			++animation[2];
		}
	}
}
