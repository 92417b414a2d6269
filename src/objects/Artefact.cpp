#include "objects/Artefact.h"

CClassRegistration CArtefact::classRegistration(0x1020201, sizeof(CArtefact), CreateRegisteredObject<CArtefact>);
