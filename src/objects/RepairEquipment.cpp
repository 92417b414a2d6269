#include "objects/RepairEquipment.h"

CClassRegistration CRepairEquipment::classRegistration(0x202, sizeof(CRepairEquipment),
													   CreateRegisteredObject<CRepairEquipment>);
