/*
 * Joins two objects with a beam whose ends are fixed offsets from their positions. Connect
 * measures the offsets once and places the beam; Follow then adds them to the current positions,
 * so a later turn of an object does not move its anchor. The offsets are saved with the
 * references, which lets a loaded beam go on following without another Connect.
 */
#include "objects/LinkBeam.h"

#include "objects/Weapon.h"
#include "world/ModelPart.h"
#include "world/RecordIo.h"

constinit CObjectPool LinkBeamPool(sizeof(CLinkBeam));

CClassRegistration CLinkBeam::classRegistration(0x2100401, sizeof(CLinkBeam), CreateRegisteredObject<CLinkBeam>);

namespace
{
/** Mesh anchor 45 of @p object's model at its heading, relative to its position; (0, 0, 0) without one. */
void AnchorOffset(CWorldObject* object, i16 (&out)[3])
{
	out[0] = out[1] = out[2] = 0;
	const CMapObject* mapObject = dynamic_cast<const CMapObject*>(object);
	if (!mapObject)
	{
		return;
	}
	CShortTriple offset{};
	GetSlotPosition(mapObject->model, 45, mapObject->direction, offset);
	// An x of 0x8000 marks a missing anchor and leaves the offset at zero. The cast is needed
	// because the signed value would compare as -32768.
	if (static_cast<u16>(offset.x) != 0x8000)
	{
		out[0] = offset.x;
		out[1] = offset.y;
		out[2] = offset.z;
	}
}

CPosition Offset(const CWorldObject* object, const i16 (&offset)[3])
{
	CPosition at = object->position;
	// The sum is cut back to 16 bits, so a negative offset works as well: 100 with offset -20
	// gives 80.
	at.x = static_cast<u16>(at.x + offset[0]);
	at.y = static_cast<u16>(at.y + offset[1]);
	at.z = static_cast<u16>(at.z + offset[2]);
	return at;
}

void Hold(CRefHolder<CWorldObject>& holder, CWorldObject* object)
{
	if (object)
	{
		object->AddRef();
	}
	holder.Reset(object);
}
} // namespace

CLinkBeam::~CLinkBeam()
{
	CLinkBeam::ReleaseReferences();
}

void CLinkBeam::WalkRecord(CRecordIo& io)
{
	io.Ref(objectA);
	for (i16& value : offsetA)
	{
		io.Value(value);
	}
	io.Ref(objectB);
	for (i16& value : offsetB)
	{
		io.Value(value);
	}
}

int CLinkBeam::Save(CStream& stream)
{
	if (!CBeam::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkRecord(io);
	return stream.status == 0 ? 1 : 0;
}

int CLinkBeam::Load(CStream& stream)
{
	if (!CBeam::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkRecord(io);
	return 1;
}

void CLinkBeam::ReleaseReferences()
{
	objectA.Reset();
	objectB.Reset();
}

i32 CLinkBeam::IsSeenBy(u16 mask)
{
	CMapObject* a = dynamic_cast<CMapObject*>(objectA.Get());
	CMapObject* b = dynamic_cast<CMapObject*>(objectB.Get());
	return a && b && a->IsSeenBy(mask) && b->IsSeenBy(mask) ? 1 : 0;
}

void CLinkBeam::Connect(CWorldObject* a, CWorldObject* b)
{
	Hold(objectA, a);
	Hold(objectB, b);
	// With one end null the beam is not placed, and Follow does nothing either.
	if (!a || !b)
	{
		return;
	}
	AnchorOffset(a, offsetA);
	AnchorOffset(b, offsetB);
	const CPosition start = Offset(a, offsetA);
	endPoint = Offset(b, offsetB);
	const u8 heading = DirectionOf(static_cast<i32>(endPoint.x) - start.x, static_cast<i32>(endPoint.y) - start.y);
	(void)SetPosition(start, heading, 0, 0, 1);
}

void CLinkBeam::Follow()
{
	if (!objectA || !objectB)
	{
		return;
	}
	endPoint = Offset(objectB.Get(), offsetB);
	(void)SetPosition(Offset(objectA.Get(), offsetA), direction, pitch, roll, 3);
}

void CLinkBeam::Disconnect()
{
	// Once the references are gone, a later Follow returns at once.
	ReleaseReferences();
	if (flags & eFlagOnGrid)
	{
		RemoveFromMap(0);
	}
}
