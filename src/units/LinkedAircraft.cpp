#include "units/LinkedAircraft.h"

CClassRegistration CLinkedAircraft::classRegistration(0x1040101, sizeof(CLinkedAircraft),
													  CreateRegisteredObject<CLinkedAircraft>);
