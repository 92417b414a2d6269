#include "app/StartUp.h"

#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/LoadProgress.h"
#include "app/MainLoop.h"
#include "app/ProgramEntry.h"
#include "app/ProgramServices.h"
#include "app/QueryCommands.h"
#include "app/Session.h"
#include "base/CountedString.h"
#include "base/FileSystem.h"
#include "dialogs/InGameDialogs.h"
#include "engine/EngineConsole.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/model/Model.h"
#include "engine/overlay/TextOverlay.h"
#include "engine/view/View.h"
#include "frontend/MissionChoice.h"
#include "frontend/PlayerProfileScreen.h"
#include "frontend/ProgramLobby.h"
#include "frontend/SessionList.h"
#include "frontend/SetupLists.h"
#include "frontend/SkirmishSetup.h"
#include "gui/KeyboardState.h"
#include "gui/LookTable.h"
#include "gui/Window.h"
#include "gui/controls/VideoControl.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "level/Minimap.h"
#include "net/NetGameStart.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "render/RenderDriver.h"
#include "render/devices/DeviceEnumeration.h"
#include "render/direct3d/Direct3DVideo.h"
#include "script/ScriptBuiltins.h"
#include "sound/SoundOutput.h"
#include "sound/WaveSound.h"

#include <cstdio>
#include <cstring>

namespace
{
/** The windowed game's script display: script error reports and traces append to the text overlay. */
void PrintScriptTextOnOverlay(const char* text)
{
	DisplayPrintf("%s", text);
}

/** The size of the main window when it is made, before the renderer sets its mode. */
constexpr i32 MainWindowWidth = 640;
constexpr i32 MainWindowHeight = 480;
/** The setup program's file name, beside the game's. */
constexpr const char* SetupProgramName = "setup";

/** One frame with the interface: its input, message list and timers, the cameras' step, then the picture. */
void RunInterfaceFrame()
{
	// The lobby's connections first: what they close or show is handled in this frame's screen switch.
	RunProgramLobbyFrame();
	UpdateInterfaceFrame(GetFrameCount());
	// The cameras' own motion: edge and key scrolling, scripted moves and the followed object.
	AnimateCameras();
	RunFrame();
}

/** Plays GUI sound @p index of the loaded GUI data as an interface sound (the windows' look sounds). */
void PlayGuiSound(i32 index)
{
	if (index < 0 || index >= GuiSoundNames.Count())
	{
		return;
	}
	if (CWaveSound* sample = GetWaveSound(GuiSoundNames[index].Text()))
	{
		(void)PlayUiSound(sample);
		(void)sample->Release();
	}
}
} // namespace

CStartUpSettings ReadStartUpSettings()
{
	CStartUpSettings settings;
	CSettingsKeys intro = OpenProgramSettingsKeys("Intro");
	settings.showIntro = ReadSettingNumber(intro, "ShowOnStart", settings.showIntro);
	CloseSettingsKeys(&intro);
	settings.sound = ReadSoundSettings();
	return settings;
}

std::vector<std::string> MakeSetupArguments(const std::string& programPath)
{
	const size_t slash = programPath.rfind('/');
	const std::string folder = slash == std::string::npos ? std::string("./") : programPath.substr(0, slash + 1);
	return {folder + SetupProgramName, programPath};
}

i32 StartSetupProgram(const std::string& programPath, ProcessStarter start)
{
	const std::vector<std::string> arguments = MakeSetupArguments(programPath);
	if ((start ? start : &StartProcess)(arguments))
	{
		return 1;
	}
	const std::string text = "No display mode is chosen, and setup could not be started from " + arguments[0] + ".";
	(void)ShowMessageBox(nullptr, text.c_str(), ProgramTitle, eMessageBoxOk);
	return 0;
}

namespace
{
/** Plays data file @p name full screen when it lies loose on disc; 1 when it played. */
i32 PlayDiskVideo(const char* name)
{
	CCountedString path;
	const char* found = GetDiskFilePath(path, name).Text();
	const std::string file = *found ? ToDiskPath(found) : std::string();
	const size_t slash = file.rfind('/');
	if (file.empty() || slash == std::string::npos)
	{
		return 0;
	}
	SetVideoFolder(file.substr(0, slash).c_str());
	const i32 played = PlayVideoFile(file.c_str() + slash + 1);
	SetVideoFolder(nullptr);
	return played;
}
} // namespace

i32 PlayIntroVideos()
{
	if (!BeginVideoPlayback())
	{
		return 0;
	}
	i32 played = 0;
	for (i32 i = 0; i < 8; ++i)
	{
		const std::string name = "video\\intro" + std::to_string(i) + ".wd1";
		played += PlayDiskVideo(name.c_str());
	}
	(void)EndVideoPlayback();
	return played;
}

i32 PlayPendingVideo()
{
	const std::string name = GetPendingVideo();
	if (name.empty() || !BeginVideoPlayback())
	{
		return 0;
	}
	const i32 played = PlayDiskVideo(name.c_str());
	(void)EndVideoPlayback();
	SetPendingVideo("");
	return played;
}

namespace
{
/**
 * One pass of the program: a fresh main window, renderer, sound, input, interface and network front end around the
 * main loop, torn down again when the loop ends. The first pass plays the intros and starts @p level (null: none).
 * @return 1 when the pass ended by playing the pending video (a campaign's closing film): the program then goes round
 *         once more, back to the front end; 0 when the program ends, with @p exitCode.
 */
i32 RunProgramPass(const std::string& commandLine, const char* level, bool firstPass, int& exitCode)
{
	(void)ResetSessionMode();
	WindowHandle window = CreateMainWindow(ProgramTitle, MainWindowWidth, MainWindowHeight);
	if (!window)
	{
		(void)ShowMessageBox(nullptr, "The main window could not be made.", ProgramTitle, eMessageBoxOk);
		exitCode = 1;
		return 0;
	}
	SetLoadProgressFrame(&RunFrame);
	const CStartUpSettings settings = ReadStartUpSettings();
	// The minimap's palette and side colours; without them the minimap starts black.
	(void)InitMinimap("Interface\\Legend.tex", "Interface\\SideCols.tex");
	// The devices first: the intro videos take the display through them before the renderer starts.
	EnumerateRenderDevices(window);
	if (firstPass && settings.showIntro)
	{
		(void)PlayIntroVideos();
	}
	const i32 renderer = StartWorldRenderer(window);
	exitCode = 0;
	if (renderer == 0)
	{
		(void)StartSetupProgram(GetModulePath(), nullptr);
	}
	else if (renderer < 0)
	{
		const std::string text = "The renderer could not be started. Run " +
								 MakeSetupArguments(GetModulePath()).front() + " to choose another device or mode.";
		(void)ShowMessageBox(window, text.c_str(), ProgramTitle, eMessageBoxOk);
		exitCode = 1;
	}
	else
	{
		const i32 sound = StartSound(settings.sound);
		(void)RunProgramCommandLine(commandLine.c_str());
		// The interface around the views: its hooks, the input devices, and the screen of the game mode that the
		// start left (the level's game screen, or the front end's first screen).
		CInterfaceShell shell;
		InstallProgramScreens(StartProgramLobby());
		(void)StartInput();
		(void)AcquireInput(1);
		// The input is the program's while its window has the focus: released when it loses it, taken again after.
		SetWindowActivationHandler([](i32 active) { (void)AcquireInput(active); });
		// The close button asks the main menu's Exit question, under the world lock as the interface's frames run.
		SetWindowCloseHandler(
			[]()
			{
				WorldSemaphore.acquire();
				AskToQuitProgram();
				WorldSemaphore.release();
			});
		(void)InitInterface(ScreenWidth, ScreenHeight, "Interface", 0);
		WorldSemaphore.acquire();
		const char* start = firstPass ? level : nullptr;
		if (!start || !StartLevelGame(start))
		{
			if (start)
			{
				(void)ShowMessageBox(window, (std::string("The level \"") + start + "\" could not be started.").c_str(),
									 ProgramTitle, eMessageBoxOk);
			}
			SetGameMode(eModeFrontEnd);
		}
		SetInterfaceMode(GameMode, 1);
		WorldSemaphore.release();
		(void)ReportMissingProgramServices();
		CMainLoopHooks loop;
		loop.frame = &RunInterfaceFrame;
		(void)RunMainLoop(loop);
		WorldSemaphore.acquire();
		StopProgramLobby();
		SetGameMode(eModeFrontEnd);
		SetInterfaceMode(eInterfaceNone, 0);
		WorldSemaphore.release();
		RemoveInGameDialogs();
		SetWindowActivationHandler(nullptr);
		SetWindowCloseHandler(nullptr);
		(void)ShutdownInput();
		if (sound)
		{
			ShutdownSound();
		}
	}
	StopWorldRenderer();
	// A campaign that ended with a film named it: after the film the program comes back to the front end. A film that
	// cannot be shown is skipped, and the player still comes back rather than being put out of the program.
	const i32 again = *GetPendingVideo() != 0 ? 1 : 0;
	(void)PlayPendingVideo();
	SetPendingVideo("");
	FreeMinimap();
	SetLoadProgressFrame(nullptr);
	DestroyMainWindow(window);
	return again;
}
} // namespace

int RunGameProgram(int count, const char* const* arguments)
{
	// A second game ends before anything is built, with a line on standard error (no window: the first one's shows).
	if (!AcquireInstanceLock(ProgramTitle))
	{
		std::fprintf(stderr, "orvale: the game runs already (one game at a time); this start ends.\n");
		return 1;
	}
	const char* level = nullptr;
	std::string commandLine;
	for (int i = 0; i < count; ++i)
	{
		if (std::strcmp(arguments[i], "--level") == 0 && i + 1 < count && commandLine.empty())
		{
			level = arguments[++i];
			continue;
		}
		if (!commandLine.empty())
		{
			commandLine += ' ';
		}
		commandLine += arguments[i];
	}
	if (!ProgramStartUp())
	{
		(void)ShowMessageBox(nullptr, "The parameter file could not be loaded.", ProgramTitle, eMessageBoxOk);
		ProgramShutDown();
		return 1;
	}
	// The id of the program's own file heads every record of the network game set-up: machines compare it.
	InitProgramFileId();
	// The head lights' cones and glare and the snow on objects. The answer is not looked at: a file that is missing
	// leaves the default texture in its place. The headless program draws nothing and loads none.
	(void)LoadEngineTextures();
	RegisterEngineConsoleCommands();
	RegisterQueryCommands();
	SetScriptDisplay(&PrintScriptTextOnOverlay);
	// Dialogs may hold videos (briefings, the video player): their control plays through the sound system.
	RegisterVideoControl();
	DialogPlaySound = &PlayGuiSound;
	int exitCode = 0;
	// The video system stays up from one pass to the next: each pass makes its own window.
	const bool videoHeld = HoldVideoSystem(true);
	for (bool firstPass = true; RunProgramPass(commandLine, level, firstPass, exitCode); firstPass = false)
	{
	}
	if (videoHeld)
	{
		(void)HoldVideoSystem(false);
	}
	TearDownSession();
	SetScriptDisplay(nullptr);
	ReleaseEngineTextures();
	ProgramShutDown();
	return exitCode;
}

void InstallProgramScreens(CLobbyClient* lobby)
{
	InstallInterfaceHooks(&GetFrameCount);
	// The in-game dialogs that the interface, the front end and the session open.
	InstallInGameDialogs();
	// The front end's own screens: the credits, the mission choice, the player profiles and the skirmish set-up.
	InstallMissionChoiceScreens();
	InstallPlayerProfileScreen();
	InstallSkirmishSetupScreen();
	// The network front end: the connection screen, the session list, the lobby and the sessions of lobby games.
	InstallNetworkScreens(lobby);
	// Every change of the game mode away from the network game leaves its session.
	SetNetworkSessionShutdown(&ShutdownProgramNetworkGame);
	// What the front end's buttons start: campaigns, the editor, the music and the film archive.
	InstallFrontEndStarts();
}
