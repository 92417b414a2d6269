#include "objects/SpecialEquipment.h"

CClassRegistration CSpecialEquipment::classRegistration(0x802, sizeof(CSpecialEquipment),
														CreateRegisteredObject<CSpecialEquipment>);
