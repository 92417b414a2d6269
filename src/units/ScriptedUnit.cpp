#include "units/ScriptedUnit.h"

CClassRegistration CScriptedUnit::classRegistration(0x400101, sizeof(CScriptedUnit),
													CreateRegisteredObject<CScriptedUnit>);
