#include "objects/Mine.h"

constinit CObjectPool MinePool(sizeof(CMine));

CClassRegistration CMine::classRegistration(0x801, sizeof(CMine), CreateRegisteredObject<CMine>);
