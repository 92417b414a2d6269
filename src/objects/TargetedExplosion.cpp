/*
 * Keeps an explosion in place relative to an object it holds a counted reference to. Attach
 * records where the explosion sits, and each Update compares the object's position and heading
 * with those last seen, then moves the explosion if they differ. Place the explosion before
 * calling Attach with rotation, because the angle, distance and height are measured from its
 * current position.
 */
#include "objects/TargetedExplosion.h"

#include "base/AngleTables.h"
#include "objects/Weapon.h"
#include "world/CellLine.h"
#include "world/RecordIo.h"

#include <cmath>

constinit CObjectPool TargetedExplosionPool(sizeof(CTargetedExplosion));

CClassRegistration CTargetedExplosion::classRegistration(0x1020401, sizeof(CTargetedExplosion),
														 CreateRegisteredObject<CTargetedExplosion>);

CTargetedExplosion::~CTargetedExplosion()
{
	ReleaseReferences();
}

void CTargetedExplosion::ReleaseReferences()
{
	CWorldObject* old = followed;
	// Clearing the pointer before the release means that a second call, such as the destructor's,
	// cannot release the object twice.
	followed = nullptr;
	if (old)
	{
		old->Release();
	}
	CExplosion::ReleaseReferences();
}

void CTargetedExplosion::Attach(CWorldObject* object, i32 rotateWithObject)
{
	if (object)
	{
		// The new reference is taken before the old one goes, so attaching the same object again
		// cannot drop its last reference.
		object->AddRef();
	}
	CWorldObject* old = followed;
	followed = object;
	if (old)
	{
		old->Release();
	}
	rotate = rotateWithObject;
	if (!object)
	{
		return;
	}
	lastPosition = object->position;
	if (rotate)
	{
		const i32 dx = static_cast<i32>(position.x) - object->position.x;
		const i32 dy = static_cast<i32>(position.y) - object->position.y;
		objectHeading = object->direction;
		// Stored relative to the heading, modulo 256: direction 10 with heading 200 gives 66, and
		// Update gets 200 + 66 = 266, which wraps to 10.
		angleOffset = static_cast<u8>(DirectionOf(dx, dy) - object->direction);
		distance = static_cast<u16>(OctagonalLength(dx, dy));
		heightOffset = static_cast<i16>(position.z - object->position.z);
	}
}

void CTargetedExplosion::WalkFollowRecord(CRecordIo& io)
{
	io.Counted(followed);
	io.Point(lastPosition);
	io.Value(rotate);
	io.Value(objectHeading);
	io.Value(angleOffset);
	io.Value(distance);
	io.Value(heightOffset);
}

int CTargetedExplosion::Save(CStream& stream)
{
	if (!CExplosion::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkFollowRecord(io);
	return stream.status == 0 ? 1 : 0;
}

int CTargetedExplosion::Load(CStream& stream)
{
	if (!CExplosion::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkFollowRecord(io);
	return 1;
}

i32 CTargetedExplosion::Update(i32 tickFlags)
{
	if (!CExplosion::Update(tickFlags))
	{
		return 0;
	}
	// An explosion that was never attached also ends here, at its first Update.
	if (!followed || !(followed->flags & 2))
	{
		RemoveFromMap(0);
		return 0;
	}
	const CPosition& now = followed->position;
	const bool moved = now.x != lastPosition.x || now.y != lastPosition.y || now.z != lastPosition.z;
	if (!rotate)
	{
		if (moved)
		{
			// Only the object's movement is added: if it goes from x 100 to 130, an explosion at
			// 110 goes to 140.
			CPosition to = position;
			to.x = static_cast<u16>(to.x + now.x - lastPosition.x);
			to.y = static_cast<u16>(to.y + now.y - lastPosition.y);
			to.z = static_cast<u16>(to.z + now.z - lastPosition.z);
			SetPosition(to, direction, pitch, roll, 3);
			lastPosition = now;
		}
		return 1;
	}
	// An object turning on the spot must also move the explosion, so the heading is compared too.
	if (moved || followed->direction != objectHeading)
	{
		const u8 a = static_cast<u8>(followed->direction + angleOffset);
		CPosition to;
		// Computed afresh from the object's position and the stored offset, so rounding errors do
		// not add up over many moves.
		to.x = static_cast<u16>(now.x + std::lround(SinTable[a] * distance));
		to.y = static_cast<u16>(now.y - std::lround(CosTable[a] * distance));
		to.z = static_cast<u16>(now.z + heightOffset);
		SetPosition(to, followed->direction, pitch, roll, 3);
		objectHeading = followed->direction;
		lastPosition = now;
	}
	return 1;
}
