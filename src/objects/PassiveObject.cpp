#include "objects/PassiveObject.h"

#include "base/CountedString.h"
#include "game/ParameterDatabase.h"

#include <cstdio>

CClassRegistration CPassiveObject::classRegistration(0x201, sizeof(CPassiveObject),
													 CreateRegisteredObject<CPassiveObject>);

i32 CPassiveObject::PlaceOnCell(i32 x, i32 y, i32 newDirection, i32 height, i32 newConnection)
{
	connection = newConnection;
	CPosition where;
	where.x = static_cast<u16>((x * 256 + 128) & 0xFFFF);
	where.y = static_cast<u16>((y * 256 + 128) & 0xFFFF);
	where.z = static_cast<u16>(height & 0xFFFF);
	SetPosition(where, static_cast<u8>(newDirection), 0, 0, 1);
	RegisterId();
	return 1;
}

void CPassiveObject::WriteBridgeLine(CCountedString& out, i32 originX, i32 originY) const
{
	const char* name = GetDefinitionName(definitionId);
	char text[320];
	std::snprintf(text, sizeof(text), "bridge %s %d, %d, %d, %d, %d", name ? name : "", (position.x >> 8) - originX,
				  (position.y >> 8) - originY, direction, position.z, connection);
	out = text;
}
