// The in-game dialogs over the builder's whole sample data set: the file system with its archives and loose files,
// the interface's GUI (look tables and fonts of the sample interface set) loaded for an 800 x 600 screen, and the
// shell, the session and the window manager reset before and after each test.
#pragma once

#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "base/TranslationTable.h"
#include "controller/MissionStatistics.h"
#include "databuilder/SampleData.h"
#include "dialogs/FullScreenDialog.h"
#include "editor/LevelObjectText.h"
#include "engine/model/Model.h"
#include "engine/texture/Texture.h"
#include "gui/Dialog.h"
#include "gui/WindowManager.h"
#include "gui/controls/Control.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "world/ModelLoader.h"
#include "world/RecordLayout.h"

#include <string>

#include <gtest/gtest.h>

class CSampleDialogsFixture : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet([this](CDataSet& data) { AddData(data); }));
		StartFileSystem();
		// The objects take their models from the sample data, as after the program's start-up.
		ModelLoader = &LoadModel;
		// Mission files read their objects' lines as the start-up has them.
		InstallObjectLineHooks();
		CreateTranslationTable();
		ASSERT_EQ(LoadLanguageFile(), 1);
		ResetInterfaceState();
		savedGameMode = GameMode;
		GameMode = eModeFrontEnd;
		InterfaceMode = eInterfaceFrontEnd;
		ASSERT_EQ(InitInterface(800, 600, "Interface", 1), 1);
		ClearMissionStatistics();
		FullScreenDialogOpen = 0;
	}

	void TearDown() override
	{
		ClearMissionStatistics();
		FrontEndHooks = SFrontEndHooks{};
		MissionResultsPending = nullptr;
		MissionStatisticsReady = nullptr;
		FullScreenDialogOpen = 0;
		ResetInterfaceState();
		(void)ShutdownWindowManager();
		ReleaseTextureHoldList();
		TearDownSession();
		GameMode = savedGameMode;
		DestroyTranslationTable();
		CFileSystemFixture::TearDown();
	}

	/** Files a test adds to the sample data set before it is written. */
	virtual void AddData(CDataSet& data) { (void)data; }

	/** Sends one message to @p dialog's callback as the toolkit would. */
	static i32 Send(CDialog* dialog, u32 type, i32 id, u32 parameter = 0)
	{
		return dialog->callback ? dialog->callback(dialog, type, id, parameter) : 0;
	}

	/** Runs @p frames timer broadcasts: slides in and out come to their ends, answers are polled. */
	static void RunFrames(i32 frames = 12)
	{
		static u32 frame = 1;
		for (i32 i = 0; i < frames; ++i)
		{
			(void)BroadcastTimer(frame++);
		}
	}

	/** The text of control @p id of @p dialog; "" without it. */
	static std::string TextOf(CDialog* dialog, i32 id)
	{
		CControl* control = dialog ? dialog->GetControl(id) : nullptr;
		return control ? control->GetWindowText() : "";
	}

	int savedGameMode = 0;
};
