/*
 * Flies a thrown piece along an arc until it meets the ground, outlives its lifetime or leaves the
 * level. Throw fixes the horizontal step, the speed and the pitch change per tick; each Update
 * lowers the pitch, derives the new height from it and tests the new place. Landing may set off an
 * explosion and throw up to four further pieces before this one leaves the map. An optional trail
 * effect is moved along, held by one counted reference.
 */
#include "objects/Debris.h"

#include "base/AngleTables.h"
#include "base/LookupTables.h"
#include "objects/Explosion.h"
#include "objects/ExplosionMarks.h"
#include "objects/FollowingEffect.h"
#include "world/CellGrid.h"
#include "world/GameRandom.h"
#include "world/ParameterDatabase.h"
#include "world/RecordIo.h"

#include <cmath>

constinit CObjectPool DebrisPool(sizeof(CDebris));

CClassRegistration CDebris::classRegistration(0x40401, sizeof(CDebris), CreateRegisteredObject<CDebris>);

namespace
{
/** v spread by the draw r: (r mod v) / 2 + 3 v / 4. */
i32 Spread(i32 r, i32 v)
{
	// For v = 100 and a draw of 0 or more this gives 75 to 124. v must not be 0, hence the
	// replacements by 1 in Throw.
	return (r % v) / 2 + (3 * v) / 4;
}
} // namespace

CDebris::~CDebris()
{
	DropTrail();
}

void CDebris::DropTrail()
{
	if (CFollowingEffect* old = trail)
	{
		// Cleared before the release, so a nested call finds no trail and cannot release it twice.
		trail = nullptr;
		old->Release();
	}
}

int CDebris::InitFromDefinition(i32 id)
{
	if (!CTransientObject::InitFromDefinition(id))
	{
		return 0;
	}
	(void)SetLifetime(Word(eWordLifetime));
	return 1;
}

i32 CDebris::PlaceAtCell(i32, i32, i32, i32, i32)
{
	return 0;
}

void CDebris::ReleaseReferences()
{
	DropTrail();
	CTransientObject::ReleaseReferences();
}

void CDebris::RemoveFromMap(i32 mode)
{
	// Only removal from the map tells the trail to die out; ReleaseReferences just lets it go.
	if (trail)
	{
		trail->DieOut();
		DropTrail();
	}
	CTransientObject::RemoveFromMap(mode);
}

void CDebris::Throw(const CPosition& where, u8 newDirection, u8 newPitch, u8 newRoll)
{
	(void)SetPosition(where, newDirection, newPitch, newRoll, 1);
	// One draw spreads speed, distance and pitch alike.
	const i32 r = NextGameRandom();
	i32 a = Word(eWordSpeed);
	a = a == 0 ? 1 : a;
	i32 b = (Word(eWordThrowDistance) & 0xFFFFFF) * 64;
	b = b == 0 ? 1 : b;
	i32 c = Word(eWordLaunchPitch);
	c = c == 0 ? 1 : (c >= 63 ? 62 : c);
	a = Spread(r, a);
	b = Spread(r, b);
	c = Spread(r, c);
	c = c > 63 ? 63 : c;
	// Bit 5 of the draw turns the piece by exactly 16 units to one side or the other.
	direction = static_cast<u8>(direction + (r & 0x20) - 16);
	pitch = static_cast<u8>(c);
	// Spread turns a value of 1 into 0, so the divisor is raised to 1 again.
	a = a < 1 ? 1 : a;
	i32 ticks = b / a;
	ticks = ticks == 0 ? 1 : ticks;
	pitchAccumulator = c << 16;
	// Pitch is kept in 1/65536 units and falls by twice its start value over the flight: with c =
	// 40 and 20 ticks it drops 4 per tick and is level after 10.
	pitchStep = (c << 17) / ticks;
	speed = b / ticks;
	stepX = static_cast<i32>(std::lround(SinTable[direction] * static_cast<float>(speed)));
	stepY = -static_cast<i32>(std::lround(CosTable[direction] * static_cast<float>(speed)));
	const i32 trailId = Word(eWordTrail);
	if (trailId != -1 && trailId != 0)
	{
		DropTrail();
		CFollowingEffect* effect = new CFollowingEffect;
		if (effect->InitFromDefinition(trailId))
		{
			effect->SetVisibilityMask(visibilityMask);
			(void)effect->SetPosition(position, direction, pitch, roll, 1);
			effect->SetFlag4();
			trail = effect;
		}
		else
		{
			effect->Release();
		}
	}
	// Covers about 384 position units, one and a half cells, during which Update tests the terrain
	// alone; a = 100 gives 4 ticks.
	groundOnlyTicks = 384 / a + 1;
}

void CDebris::SpawnImpact()
{
	const i32 id = Word(eWordImpactExplosion);
	i32 chosen = -1;
	if (id == -1 || id == 0 || !ChooseExplosionVariant(id, position, chosen))
	{
		return;
	}
	// The map holds the explosion; the creation reference goes.
	if (CExplosion* explosion = CExplosion::Create(chosen, visibilityMask, position, direction, 0, 0))
	{
		explosion->Release();
	}
}

void CDebris::SpawnFragments()
{
	for (i32 slot = 0; slot < 4; ++slot)
	{
		// Each slot takes three words; the second is the definition id and the third a turn added
		// to this piece's direction.
		const i32 id = Word(eWordFragments + slot * 3 + 1);
		if (id == -1 || !GetDefinitionRecord(id))
		{
			continue;
		}
		CDebris* fragment = new CDebris;
		if (fragment->InitFromDefinition(id))
		{
			fragment->SetVisibilityMask(visibilityMask);
			fragment->Throw(position, static_cast<u8>(direction + Word(eWordFragments + slot * 3 + 2)), 0, 0);
		}
		fragment->Release();
	}
}

i32 CDebris::Land()
{
	// Keeps the object alive should RemoveFromMap drop the last other reference. Update returns
	// straight after Land and touches no member.
	AddRef();
	SpawnImpact();
	SpawnFragments();
	RemoveFromMap(0);
	Release();
	return 0;
}

i32 CDebris::Update(i32 tickFlags)
{
	if (!CWorldObject::Update(tickFlags))
	{
		return 0;
	}
	if (lifetimeRemaining-- <= 1)
	{
		return Land();
	}
	const i32 oldPitch = static_cast<i8>(pitch);
	pitchAccumulator -= pitchStep;
	i32 newPitch = static_cast<i8>(static_cast<u32>(pitchAccumulator) >> 16);
	// Past its apex the piece falls faster; it never falls steeper than -60.
	if (oldPitch >= 0 && newPitch < 0)
	{
		pitchStep += pitchStep / 2;
	}
	if (newPitch < -60)
	{
		// The accumulator stays below -60, so with the step at 0 every later tick comes here again
		// and the pitch holds.
		newPitch = -60;
		pitchStep = 0;
	}
	const double rise = static_cast<double>(TangentTable[newPitch & 0xFF]) * speed;
	CPosition next = position;
	next.x = static_cast<u16>(position.x + stepX);
	next.y = static_cast<u16>(position.y + stepY);
	const i32 z = position.z + static_cast<i32>(std::lround(rise));
	// A negative height would wrap to a large unsigned value and read as a high level.
	next.z = static_cast<u16>(z < 0 ? 0 : z);
	const i32 nx = next.x >> 8;
	const i32 ny = next.y >> 8;
	const bool sameCell = nx == CellX() && ny == CellY();
	const bool inside = nx >= CurrentLevelRect.left && nx < CurrentLevelRect.right && ny >= CurrentLevelRect.top &&
						ny < CurrentLevelRect.bottom;
	// A piece leaving the level goes without explosion or fragments; a move within its present
	// cell is not tested against the level's edges.
	if (!sameCell && !inside)
	{
		AddRef();
		RemoveFromMap(0);
		Release();
		return 0;
	}
	// The low 13 bits are the height within a level: z = 8292 is level 1, height 100.
	const i32 level = next.z >> 13;
	const i32 height = next.z & 0x1FFF;
	i32 floor = 0;
	if (groundOnlyTicks > 0)
	{
		--groundOnlyTicks;
		floor = level > 0 ? DefaultTerrainHeight : TerrainHeights[CellIndex(nx & 0xFF, ny & 0xFF)];
	}
	else
	{
		floor = GroundHeights[(level > 0 ? GridCellCount : 0) + CellIndex(nx & 0xFF, ny & 0xFF)];
	}
	if (height < floor)
	{
		return Land();
	}
	(void)SetPosition(next, direction, static_cast<u8>(newPitch), 0, 3);
	if (trail)
	{
		(void)trail->MoveTo(next, 0);
	}
	return 1;
}

// Save and Load share this walk, so the order here is the saved layout.
void CDebris::WalkRecord(CRecordIo& io)
{
	io.Value(stepX);
	io.Value(stepY);
	io.Value(speed);
	io.Value(pitchAccumulator);
	io.Value(pitchStep);
	io.Value(groundOnlyTicks);
	io.Counted(trail);
}

int CDebris::Save(CStream& stream)
{
	if (!CTransientObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkRecord(io);
	return stream.status == 0 ? 1 : 0;
}

int CDebris::Load(CStream& stream)
{
	if (!CTransientObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkRecord(io);
	return stream.status == 0 ? 1 : 0;
}
