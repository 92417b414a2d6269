/*
 * Holds the editor's mode flags and work layer and resets the editor's globals.
 */
#include "editor/EditorState.h"

#include <cstring>

u32 EditorFlags = eToolTextures;
u16 WorkLayer[256 * 256] = {};

void ResetEditorState()
{
	EditorFlags = eToolTextures;
	for (i32& kind : ReplaceableKinds)
	{
		kind = 1;
	}
	AutoTexture = 0;
	std::memset(WorkLayer, 0, sizeof(WorkLayer));
}
