#include "objects/PickupBase.h"

CClassRegistration CPickupBase::classRegistration(0x20201, sizeof(CPickupBase), CreateRegisteredObject<CPickupBase>);
