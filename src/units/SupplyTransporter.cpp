#include "units/SupplyTransporter.h"

CClassRegistration CSupplyTransporter::classRegistration(0x1c00101, sizeof(CSupplyTransporter),
														 CreateRegisteredObject<CSupplyTransporter>);
