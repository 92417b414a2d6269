// The interface's block in saved games: the cameras of the views, which level each view showed, and whether the
// panel, the map window and the extra views were shown. There is no version number in the block.

#include "base/GameMode.h"
#include "engine/view/View.h"
#include "interface/Interface.h"
#include "level/LevelMap.h"
#include "world/RecordIo.h"

namespace
{
/** The block after the camera records: three view levels and the three shown values as they are saved. */
struct SInterfaceBlock
{
	i32 viewLevels[3] = {-1, -1, -1};
	i32 panel = 0;
	i32 map = 0;
	i32 extraViews = 0;
};

void BlockFields(CRecordIo& io, SInterfaceBlock& block)
{
	for (i32& level : block.viewLevels)
	{
		io.Value(level);
	}
	io.Value(block.panel);
	io.Value(block.map);
	io.Value(block.extraViews);
}

/** The block of the game being loaded, until the loaded game's views exist. */
struct SPendingBlock
{
	bool present = false;
	std::vector<SSavedCamera> cameras;
	SInterfaceBlock block;
};
SPendingBlock Pending;

void DropPendingBlock()
{
	ReleaseCameraRecords(Pending.cameras);
	Pending.block = SInterfaceBlock();
	Pending.present = false;
}

} // namespace

i32 SaveInterfaceState(CObjectArchive& archive)
{
	(void)SaveCameras(archive);
	SInterfaceBlock block;
	for (i32 view = 0; view < 3; ++view)
	{
		block.viewLevels[view] = GetViewLevelSlot(view);
	}
	block.panel = static_cast<i32>(InterfaceFlags & eFlagPanelShown);
	block.map = static_cast<i32>(InterfaceFlags & eFlagMapShown);
	block.extraViews = static_cast<i32>(InterfaceFlags & eFlagExtraViews);
	CRecordIo io(archive, false);
	BlockFields(io, block);
	return 1;
}

i32 LoadInterfaceState(CObjectArchive& archive)
{
	// The block is read while the loaded game is still being built: it is kept until FinishInterfaceLoad, when the
	// views of the loaded levels exist.
	DropPendingBlock();
	(void)ReadCameraRecords(archive, Pending.cameras);
	CRecordIo io(archive, true);
	BlockFields(io, Pending.block);
	// A block cut short is not applied: the views and windows keep what the new game gave them.
	if (archive.status != 0)
	{
		DropPendingBlock();
		return 0;
	}
	Pending.present = true;
	return 1;
}

void FinishInterfaceLoad(i32 loaded)
{
	if (!loaded)
	{
		DropPendingBlock();
		if (InterfaceMode != eInterfaceNone)
		{
			SetInterfaceMode(eInterfaceFrontEnd, 1);
		}
		return;
	}
	if (InterfaceMode != eInterfaceNone)
	{
		SetInterfaceMode(GameMode, 1);
	}
	if (!Pending.present)
	{
		return;
	}
	ApplyCameraRecords(Pending.cameras);
	const SInterfaceBlock block = Pending.block;
	DropPendingBlock();
	for (i32 view = 0; view < 3; ++view)
	{
		// Only -1 (no level) and the four level-table slots are levels; any other value leaves the view alone.
		const i32 slot = block.viewLevels[view];
		if (slot >= 0 && slot < MaxLevelSlots && Interface.views[view] && LevelTable[slot])
		{
			(void)SwitchViewToLevel(LevelTable[slot], view, 0);
		}
	}
	(void)SetMapVisible(block.map != 0);
	(void)SetPanelVisible(block.panel != 0);
	(void)SetExtraViewsVisible(block.extraViews != 0);
}
