#include "units/ContainerTransporter.h"

CClassRegistration CContainerTransporter::classRegistration(0x10c00101, sizeof(CContainerTransporter),
															CreateRegisteredObject<CContainerTransporter>);
