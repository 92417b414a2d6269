// Fuzzing entry of the object text lines. Input: one line (cut at its first zero byte), scanned in the level-file,
// editor and console forms and as a bridge line, then handed to the editor and console readers, which scan it, look
// the definition up and refuse it without a level to place on (the mission-file target reads level lines on a level).

#include "editor/LevelObjectText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 65536)
	{
		return 0;
	}
	const std::string line(reinterpret_cast<const char*>(data), size);
	SObjectLineFields fields;
	for (EObjectLineForm form : {eObjectLineLevel, eObjectLineEditor, eObjectLineConsole})
	{
		if (ScanObjectLine(line.c_str(), form, fields) && fields.partCount > 4)
		{
			__builtin_trap();
		}
	}
	SBridgeLineFields bridge;
	(void)ScanBridgeLine(line.c_str(), bridge);
	(void)ParseEditorObjectLine(line.c_str());
	(void)ParseObjectLine(line.c_str());
	return 0;
}
