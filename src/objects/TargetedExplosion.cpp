#include "objects/TargetedExplosion.h"

constinit CObjectPool TargetedExplosionPool(sizeof(CTargetedExplosion));

CClassRegistration CTargetedExplosion::classRegistration(0x1020401, sizeof(CTargetedExplosion),
														 CreateRegisteredObject<CTargetedExplosion>);
