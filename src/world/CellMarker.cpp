#include "world/CellMarker.h"

#include "base/ObjectArchive.h"
#include "level/CellGrid.h"
#include "world/MapObject.h"

CClassRegistration CCellMarker::classRegistration(0x80000000, sizeof(CCellMarker), CreateRegisteredObject<CCellMarker>);

int CCellMarker::Load(CStream& stream)
{
	if (!CSharedObject::Load(stream))
	{
		return 0;
	}
	(void)ReadPosition(stream, position);
	// The stored carrier is read to keep the archive's ids in step, but not taken: the map object that holds this
	// marker sets itself as the carrier when it reads the marker (CMapObject::Load). Only a holder clears the link
	// when it goes, so a link that a damaged file points at anything else would outlive its target.
	CWorldObject* stored = nullptr;
	CObjectArchive::ReadUncounted(stream, stored);
	return 1;
}

int CCellMarker::Save(CStream& stream)
{
	if (!CSharedObject::Save(stream))
	{
		return 0;
	}
	(void)WritePosition(stream, position);
	CObjectArchive::WriteRef(stream, carrier);
	return 1;
}

void CCellMarker::ClearAttached()
{
	if (carrier)
	{
		// Only a map object keeps markers.
		if (CMapObject* object = dynamic_cast<CMapObject*>(carrier))
		{
			object->DetachCellMarkerObject(this, -1);
		}
		carrier = nullptr;
	}
	CWorldObject::ClearAttached();
}

i32 CCellMarker::PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32, i32 mode)
{
	CPosition where;
	where.x = static_cast<u16>(cellX * 256 + 128);
	where.y = static_cast<u16>(cellY * 256 + 128);
	where.z = static_cast<u16>(level << 13);
	(void)CWorldObject::SetPosition(where, 0, 0, 0, mode);
	if (mode & 1)
	{
		(void)AddToBlockObjectList(this, -1, -1);
	}
	return 0;
}

i32 CCellMarker::AttachToObject(CMapObject* object)
{
	if (!InitFromDefinition(static_cast<i32>(0x80000000u)))
	{
		return 0;
	}
	carrier = object;
	return 1;
}
