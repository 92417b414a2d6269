#include "scriptapi/ScriptRuntimeStart.h"

#include "script/ScriptTypeRegistry.h"
#include "scriptapi/HostTargets.h"
#include "scriptapi/MissionScript.h"
#include "scriptapi/ScriptHostEntries.h"
#include "world/MapObjectHandles.h"

void RegisterScriptBuiltins()
{
	InstallScriptHostEntries();
	// The script runtime cannot name the objects of the game, so the game installs its handles when the runtime starts.
	InstallScriptMapObjectResolver();
	InstallScriptPlayerResolver();
	InstallScriptMissionResolver();
	// And the rights of the scripts' host calls: a unit's script acts with its owner's rights only.
	InstallScriptHostRights();
	RegisterScriptTypes();
}
