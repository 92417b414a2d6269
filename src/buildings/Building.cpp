#include "buildings/Building.h"

CClassRegistration CBuilding::classRegistration(0x10101, sizeof(CBuilding), CreateRegisteredObject<CBuilding>);
