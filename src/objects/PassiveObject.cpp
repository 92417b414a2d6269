#include "objects/PassiveObject.h"

CClassRegistration CPassiveObject::classRegistration(0x201, sizeof(CPassiveObject),
													 CreateRegisteredObject<CPassiveObject>);
