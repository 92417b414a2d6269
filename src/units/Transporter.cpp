#include "units/Transporter.h"

CClassRegistration CTransporter::classRegistration(0x4040101, sizeof(CTransporter),
												   CreateRegisteredObject<CTransporter>);
