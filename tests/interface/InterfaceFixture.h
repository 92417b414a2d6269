// The interface shell over the builder's sample interface set: the file system with the set's files, the shell reset
// before and after each test, and levels that tests load into the level table.
#pragma once

#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "databuilder/DataSet.h"
#include "databuilder/GuiData.h"
#include "databuilder/TextureSamples.h"
#include "engine/texture/MinimapTextures.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "gui/LookTable.h"
#include "gui/WindowManager.h"
#include "interface/Interface.h"
#include "interface/InterfaceView.h"
#include "interface/MessageList.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "level/MinimapTexture.h"

#include <gtest/gtest.h>

class CInterfaceFixture : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		CDataSet data(DataRoot());
		AddTextureSamples(data);
		AddGuiSamples(data);
		AddInterfaceSetSamples(data);
		BuildDefault();
		ResetCameras();
		CamerasActive = 1;
		ResetInterfaceState();
		savedGameMode = GameMode;
		GameMode = eModeCustom;
		// The map window's minimap draws into the engine's textures, as in the program.
		MinimapTextureSource = EngineMinimapTextures;
	}

	void TearDown() override
	{
		ResetInterfaceState();
		GameMode = savedGameMode;
		(void)ShutdownWindowManager();
		FreeMinimap();
		MinimapTextureSource = SMinimapTextureSource{};
		ReleaseTextureHoldList();
		for (CLevelMap*& level : LevelTable)
		{
			delete level;
			level = nullptr;
		}
		CurrentLevel = nullptr;
		ResetCameras();
		CFileSystemFixture::TearDown();
	}

	int savedGameMode = 0;

	/** A level of 64 x 64 cells at (@p x0, @p y0) in slot @p slot. */
	static CLevelMap* LoadLevel(i32 slot, i32 x0, i32 y0)
	{
		CLevelMap* level = new CLevelMap;
		level->x0 = x0;
		level->y0 = y0;
		level->x1 = x0 + 64;
		level->y1 = y0 + 64;
		LevelTable[slot] = level;
		return level;
	}

	/** The game screen of a custom game at @p width x @p height with the sample set. */
	static i32 OpenGameScreen(i32 width, i32 height)
	{
		(void)InitInterface(width, height, "InterfaceRIR", 0);
		InterfaceMode = 1;
		CreateInterfaceViews();
		return InitInterface(width, height, "InterfaceRIR", 0);
	}

	/** The camera that view @p view shows. */
	static const CCamera* ViewCamera(i32 view)
	{
		const CInterfaceView* shown = Interface.views[view];
		const i32 index = shown ? shown->CurrentCamera() : -1;
		return index >= 0 && index < Cameras.Count() ? &Cameras[index] : nullptr;
	}
};
