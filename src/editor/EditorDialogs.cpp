// The editor's level dialogs: new level, open, save as, level properties and the players.

#include "editor/MapEditor.h"

i32 CMapEditor::RunNewLevelDialog()
{
	return 0;
}

i32 CMapEditor::RunOpenLevelDialog()
{
	return 0;
}

i32 CMapEditor::RunSaveAsDialog()
{
	return 0;
}

i32 CMapEditor::RunPropertiesDialog()
{
	return 0;
}

i32 CMapEditor::RunPlayersDialog()
{
	return 0;
}
