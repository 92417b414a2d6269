/*
 * Recognises the running map editor, and only while all three editor hooks are set.
 */
#include "interface/EditorHooks.h"

SEditorHooks EditorHooks;

bool IsRunningEditor(const CGameController* controller)
{
	const CGameController* editor =
		EditorHooks.running && EditorHooks.keyDown && EditorHooks.pointerMoved ? EditorHooks.running() : nullptr;
	return editor && controller == editor;
}
