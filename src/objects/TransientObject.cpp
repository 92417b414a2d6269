#include "objects/TransientObject.h"

CClassRegistration CTransientObject::classRegistration(0x401, sizeof(CTransientObject),
													   CreateRegisteredObject<CTransientObject>);
