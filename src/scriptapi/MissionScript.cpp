#include "scriptapi/MissionScript.h"

CClassRegistration CMissionScript::classRegistration(0x2004, sizeof(CMissionScript),
													 CreateRegisteredObject<CMissionScript>);
