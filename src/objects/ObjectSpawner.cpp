#include "objects/ObjectSpawner.h"

constinit CObjectPool SpawnerPool(sizeof(CObjectSpawner));

CClassRegistration CObjectSpawner::classRegistration(0x10004, sizeof(CObjectSpawner),
													 CreateRegisteredObject<CObjectSpawner>);

void CObjectSpawner::Start(i32 id, CLevelMap* map, const CPosition& where, u8 newDirection, u8 newPitch, u8 newRoll,
						   u16 mask)
{
	definitionId = id;
	levelMap = map;
	position = where;
	direction = newDirection;
	pitch = newPitch;
	roll = newRoll;
	visibilityMask = mask;
}
