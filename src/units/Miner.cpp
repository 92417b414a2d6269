#include "units/Miner.h"

CClassRegistration CMiner::classRegistration(0x4c00101, sizeof(CMiner), CreateRegisteredObject<CMiner>);
