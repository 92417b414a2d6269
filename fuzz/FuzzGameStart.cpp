#include "FuzzGameStart.h"

#include "base/MemoryStream.h"
#include "databuilder/ParameterFile.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "world/ParameterDatabase.h"

#include <cstdlib>
#include <vector>

void StartScriptsAndSampleParameters()
{
	// Script classes in saved data are relocated into the program's script machine.
	RegisterScriptBuiltins();
	// As at the program's exit, the registry's reference cycles are broken when the process ends.
	std::atexit(&ShutdownScriptRegistry);
	std::vector<u8> parameters = EncodeParameterFile(BuildSampleParameters());
	u8* buffer = parameters.data();
	u32 size = static_cast<u32>(parameters.size());
	CMemoryStream stream(&buffer, &size, CStream::eModeRead);
	if (!LoadParameterStream(ParameterDatabase, stream, "ORVALE.par"))
	{
		std::abort();
	}
}
