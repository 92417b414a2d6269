#include "units/Builder.h"

CClassRegistration CBuilder::classRegistration(0x2c00101, sizeof(CBuilder), CreateRegisteredObject<CBuilder>);
