#include "objects/LinkBeam.h"

constinit CObjectPool LinkBeamPool(sizeof(CLinkBeam));

CClassRegistration CLinkBeam::classRegistration(0x2100401, sizeof(CLinkBeam), CreateRegisteredObject<CLinkBeam>);
