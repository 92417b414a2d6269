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
	CWorldObject* loaded = nullptr;
	CObjectArchive::ReadUncounted(stream, loaded);
	carrier = loaded;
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
		// A loaded marker's carrier comes from the file: only a map object keeps markers.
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
