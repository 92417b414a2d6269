#include "units/Transporter.h"

CClassRegistration CTransporter::classRegistration(0x4040101, sizeof(CTransporter),
												   CreateRegisteredObject<CTransporter>);

i32 CTransporter::FlyToPlayerBase()
{
	return 0;
}
