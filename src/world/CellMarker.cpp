#include "world/CellMarker.h"

#include "base/ObjectArchive.h"
#include "world/CellGrid.h"
#include "world/LoadedCarrier.h"
#include "world/MapObject.h"

CClassRegistration CCellMarker::classRegistration(0x80000000, sizeof(CCellMarker), CreateRegisteredObject<CCellMarker>);

bool HoldsAsCellMarker(CWorldObject& carrier, CWorldObject& carried)
{
	CMapObject* object = dynamic_cast<CMapObject*>(&carrier);
	if (!object)
	{
		return false;
	}
	for (const CCellMarker* marker : object->cellMarkers)
	{
		if (marker && marker == &carried)
		{
			return true;
		}
	}
	return false;
}

int CCellMarker::Load(CStream& stream)
{
	if (!CSharedObject::Load(stream))
	{
		return 0;
	}
	(void)ReadPosition(stream, position);
	// The attached bit arms the detach from the carrier: only a carrier that holds the marker sets it, not the file.
	flags &= ~static_cast<u32>(eFlagAttached);
	CWorldObject* claimed = nullptr;
	CObjectArchive::ReadUncounted(stream, claimed);
	AcceptLoadedCarrier(stream, *this, claimed, HoldsAsCellMarker, true);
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
		// Only a map object keeps markers (a loaded marker's carrier was checked to be one that holds it).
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
