#include "units/MovingUnit.h"

CClassRegistration CMovingUnit::classRegistration(0xc00101, sizeof(CMovingUnit), CreateRegisteredObject<CMovingUnit>);
