#include "objects/Explosion.h"

constinit CObjectPool ExplosionPool(sizeof(CExplosion));

CClassRegistration CExplosion::classRegistration(0x20401, sizeof(CExplosion), CreateRegisteredObject<CExplosion>);

void CExplosion::ApplyLayerFlags() {}
