#include "objects/AttachedObject.h"

CClassRegistration CAttachedObject::classRegistration(0x2, sizeof(CAttachedObject),
													  CreateRegisteredObject<CAttachedObject>);
