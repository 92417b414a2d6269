#include "editor/EditorState.h"

#include <cstring>

u32 EditorFlags = eToolTextures;
i32 ReplaceableKinds[8] = {1, 1, 1, 1, 1, 1, 1, 1};
i32 AutoTexture = 0;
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
