#include "units/Repairer.h"

CClassRegistration CRepairer::classRegistration(0x20c00101, sizeof(CRepairer), CreateRegisteredObject<CRepairer>);
