#include "objects/Missile.h"

constinit CObjectPool MissilePool(sizeof(CMissile));

CClassRegistration CMissile::classRegistration(0x10401, sizeof(CMissile), CreateRegisteredObject<CMissile>);
