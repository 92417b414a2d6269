/*
 * Registers the wall segment class under its id for creation by the class registry.
 */
#include "objects/WallSegment.h"

CClassRegistration CWallSegment::classRegistration(0x10201, sizeof(CWallSegment), CreateRegisteredObject<CWallSegment>);
