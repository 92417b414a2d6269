#include "units/Platoon.h"

CClassRegistration CPlatoon::classRegistration(0x20101, sizeof(CPlatoon), CreateRegisteredObject<CPlatoon>);
