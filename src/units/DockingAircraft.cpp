#include "units/DockingAircraft.h"

CClassRegistration CDockingAircraft::classRegistration(0x2040101, sizeof(CDockingAircraft),
													   CreateRegisteredObject<CDockingAircraft>);
