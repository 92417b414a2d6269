#include "units/DockingAircraft.h"

CClassRegistration CDockingAircraft::classRegistration(0x2040101, sizeof(CDockingAircraft),
													   CreateRegisteredObject<CDockingAircraft>);

void CDockingAircraft::SetHomeBuilding(CWorldObject* building)
{
	if (building)
	{
		building->AddRef();
	}
	homeBuilding.Reset(building);
}

i32 CDockingAircraft::Update(i32 tickFlags)
{
	if (transferWait > 0)
	{
		return --transferWait == 0 ? 1 : 0;
	}
	return CAircraft::Update(tickFlags);
}

void CDockingAircraft::ReleaseReferences()
{
	homeBuilding.Reset(nullptr);
	CAircraft::ReleaseReferences();
}
