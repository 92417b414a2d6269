#include "objects/LaserWallBeam.h"

constinit CObjectPool LaserWallBeamPool(sizeof(CLaserWallBeam));

CClassRegistration CLaserWallBeam::classRegistration(0x1100401, sizeof(CLaserWallBeam),
													 CreateRegisteredObject<CLaserWallBeam>);
