#include "objects/Debris.h"

constinit CObjectPool DebrisPool(sizeof(CDebris));

CClassRegistration CDebris::classRegistration(0x40401, sizeof(CDebris), CreateRegisteredObject<CDebris>);

void CDebris::Place(const CPosition& where, u8 newDirection, u8 newPitch, u8 newRoll)
{
	SetPosition(where, newDirection, newPitch, newRoll, 1);
}
