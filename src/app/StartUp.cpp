#include "app/StartUp.h"

#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/LoadProgress.h"
#include "app/MainLoop.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "render/devices/DeviceEnumeration.h"
#include "render/devices/RenderDevice.h"
#include "render/direct3d/Direct3DDriver.h"
#include "render/glide/GlideDriver.h"
#include "render/opengl/OpenGLDriver.h"

#include <cstring>

namespace
{
/** The size of the main window when it is made, before the renderer sets its mode. */
constexpr i32 MainWindowWidth = 640;
constexpr i32 MainWindowHeight = 480;
/** The setup program's file name, beside the game's. */
constexpr const char* SetupProgramName = "setup";

/** The kind of the render device the renderer runs on, or eDeviceNone. */
i32 RunningRenderer = eDeviceNone;

/** Starts the renderer on render device @p index in its selected mode: 1, or 0 (with a message box). */
i32 StartGameRenderer(i32 index, WindowHandle window)
{
	CRenderDevice* device = index >= 0 && index < RenderDevices.count ? RenderDevices[index] : nullptr;
	i32 started = 0;
	if (device)
	{
		switch (device->Kind)
		{
		case eDeviceOpenGL:
			started = StartOpenGL(device, window);
			break;
		case eDeviceGlide:
			started = StartGlideDriver(device, window);
			break;
		case eDeviceDirect3D:
			started = StartDirect3DDriver(device, window);
			break;
		default:
			break;
		}
	}
	if (!started)
	{
		(void)ShowMessageBox(window, "The renderer could not be started. Run setup to choose another device.",
							 ProgramTitle, eMessageBoxOk);
		return 0;
	}
	RunningRenderer = device->Kind;
	return 1;
}

void StopGameRenderer()
{
	switch (RunningRenderer)
	{
	case eDeviceOpenGL:
		StopOpenGL();
		break;
	case eDeviceGlide:
		StopGlide();
		break;
	case eDeviceDirect3D:
		StopDirect3D();
		break;
	default:
		break;
	}
	RunningRenderer = eDeviceNone;
}

/** Starts the sound system as the settings ask (SoundType 0: none). 1 when sound runs. */
i32 StartGameSound(const CStartUpSettings& settings)
{
	// The sound system's start (frequency, type - 1, hardware and software channels) comes here; until it exists
	// the main loop and the game thread only count their sound updates.
	(void)settings;
	return 0;
}

void StopGameSound() {}

} // namespace

CStartUpSettings ReadStartUpSettings()
{
	CStartUpSettings settings;
	CSettingsKeys intro = OpenProgramSettingsKeys("Intro");
	settings.showIntro = ReadSettingNumber(intro, "ShowOnStart", settings.showIntro);
	CloseSettingsKeys(&intro);
	CSettingsKeys sound = OpenProgramSettingsKeys("Sound");
	settings.frequency = ReadSettingNumber(sound, "Frequency", settings.frequency);
	settings.soundType = ReadSettingNumber(sound, "SoundType", settings.soundType);
	settings.hardwareChannels = ReadSettingNumber(sound, "HardwareChannels", settings.hardwareChannels);
	settings.softwareChannels = ReadSettingNumber(sound, "SoftwareChannels", settings.softwareChannels);
	CloseSettingsKeys(&sound);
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

int RunGameProgram(int count, const char* const* arguments)
{
	// A second game ends before anything is built, silently.
	if (!AcquireInstanceLock(ProgramTitle))
	{
		return 0;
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
		commandLine += (commandLine.empty() ? "" : " ") + std::string(arguments[i]);
	}
	if (!ProgramStartUp())
	{
		(void)ShowMessageBox(nullptr, "The parameter file could not be loaded.", ProgramTitle, eMessageBoxOk);
		ProgramShutDown();
		return 1;
	}
	(void)ResetSessionMode();
	WindowHandle window = CreateMainWindow(ProgramTitle, MainWindowWidth, MainWindowHeight);
	if (!window)
	{
		(void)ShowMessageBox(nullptr, "The main window could not be made.", ProgramTitle, eMessageBoxOk);
		ProgramShutDown();
		return 1;
	}
	EnumerateRenderDevices(window);
	SetLoadProgressFrame(&RunFrame);
	const CStartUpSettings settings = ReadStartUpSettings();
	const i32 device = SelectVideoModeFromRegistry();
	int exitCode = 0;
	if (device < 0)
	{
		(void)StartSetupProgram(GetModulePath(), nullptr);
	}
	else if (!StartGameRenderer(device, window))
	{
		exitCode = 1;
	}
	else
	{
		const i32 sound = StartGameSound(settings);
		(void)RunProgramCommandLine(commandLine.c_str());
		WorldSemaphore.acquire();
		if (!level || !StartLevelGame(level))
		{
			if (level)
			{
				(void)ShowMessageBox(window, (std::string("The level \"") + level + "\" could not be started.").c_str(),
									 ProgramTitle, eMessageBoxOk);
			}
			SetGameMode(eModeFrontEnd);
		}
		WorldSemaphore.release();
		(void)RunMainLoop(CMainLoopHooks());
		WorldSemaphore.acquire();
		SetGameMode(eModeFrontEnd);
		WorldSemaphore.release();
		if (sound)
		{
			StopGameSound();
		}
		StopGameRenderer();
	}
	SetLoadProgressFrame(nullptr);
	ClearRenderDevices();
	DestroyMainWindow(window);
	TearDownSession();
	ProgramShutDown();
	return exitCode;
}
