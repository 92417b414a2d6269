#include "units/Aircraft.h"

CClassRegistration CAircraft::classRegistration(0x40101, sizeof(CAircraft), CreateRegisteredObject<CAircraft>);
