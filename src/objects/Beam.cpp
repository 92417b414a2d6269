#include "objects/Beam.h"

CClassRegistration CBeam::classRegistration(0x100401, sizeof(CBeam), CreateRegisteredObject<CBeam>);
