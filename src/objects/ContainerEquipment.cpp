#include "objects/ContainerEquipment.h"

CClassRegistration CContainerEquipment::classRegistration(0x402, sizeof(CContainerEquipment),
														  CreateRegisteredObject<CContainerEquipment>);
