#include "units/LinkedAircraft.h"

CClassRegistration CLinkedAircraft::classRegistration(0x1040101, sizeof(CLinkedAircraft),
													  CreateRegisteredObject<CLinkedAircraft>);

i32 CLinkedAircraft::StartDelivery(i32, i32, i32, i32, CWorldObject*, const i32*)
{
	return 0;
}
