#include "setup/SetupProgram.h"

#include "base/FileSystem.h"
#include "base/Installation.h"
#include "base/TranslationTable.h"
#include "platform/DialogMessageBox.h"
#include "platform/HiddenWindow.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "platform/TemplateDialog.h"
#include "render/devices/DeviceEnumeration.h"
#include "render/devices/RenderDevice.h"
#include "setup/CommandLine.h"
#include "setup/SetupDialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
/** The program's key in both branches, open from start-up to shut-down. */
CSettingsKeys ProgramKeys;

/** Size of the buffers for the file system's registry names. */
constexpr int NameSize = 260;

void WriteNumber(HKEY key, const char* name, i32 value)
{
	const u32 number = static_cast<u32>(value);
	// Results are not checked: a failed write leaves the game to find no usable choice and start setup again.
	RegSetValueEx(key, name, REG_DWORD, &number, sizeof(number));
}
} // namespace

int SetupStartUp()
{
	if (AcquireInstanceLock(SetupInstanceName) == 0)
	{
		std::fprintf(stderr, "setup: setup runs already, or the game it started (one at a time); this start ends.\n");
		return 0;
	}
	CheckInstallation(0);
	ProgramKeys = OpenProgramSettingsKeys(nullptr);
	const std::string keyName = LoadStringText(SetupFileSystemKeyString, NameSize);
	const std::string dataPathName = LoadStringText(SetupDataPathString, NameSize);
	const std::string outputDirName = LoadStringText(SetupOutputDirString, NameSize);
	SetFileSystem(new CFileSystem(SetupProgramName, SetupApplicationGuid, SetupFileSystemNumber, keyName.c_str(),
								  dataPathName.c_str(), outputDirName.c_str()));
	CreateTranslationTable();
	CheckInstallation(1);
	return 1;
}

int SetupMain(const char* commandLine)
{
	// The window is never shown: the OpenGL enumeration needs one to test pixel formats with.
	WindowHandle window = CreateHiddenWindow(SetupWindowTitle, 640, 480);
	(void)LoadLanguageFile();
	CSettingsKeys enumerationKeys = OpenProgramSettingsKeys(EnumerationKeyName);
	EnumerateRenderDevices(window);
	if (RenderDevices.count == 0 || RenderDevices[0] == nullptr)
	{
		ShowDialogMessageBox(Translate("translateSetupNo3DHardwareDetected"), SetupWindowTitle, DialogMessageBoxOk);
		CloseSettingsKeys(&enumerationKeys);
		DestroyMainWindow(window);
		return 0;
	}
	const i32 device = RunSetupDialog();
	int exitCode = 0;
	if (device >= 0 && commandLine != nullptr && commandLine[0] != 0)
	{
		exitCode = StartCommandLine(commandLine);
	}
	CloseSettingsKeys(&enumerationKeys);
	DestroyMainWindow(window);
	return exitCode;
}

i32 RunSetupDialog()
{
	const i32 device = RunTemplateDialog(MakeIntResource(SetupDialogId), SetupDialogProc, nullptr);
	if (device < 0)
	{
		return -1;
	}
	WriteSetupChoice(device);
	return device;
}

void WriteSetupChoice(i32 index)
{
	if (index < 0 || index >= RenderDevices.count || RenderDevices[index] == nullptr)
	{
		return;
	}
	const CRenderDevice* device = RenderDevices[index];
	CSettingsKeys keys = OpenProgramSettingsKeys(DefaultModeKeyName);
	if (keys.user != nullptr)
	{
		const char* name = device->Name.Text();
		RegSetValueEx(keys.user, "Renderer", REG_SZ, name, static_cast<u32>(std::strlen(name) + 1));
		if (device->SelectedMode != nullptr)
		{
			WriteNumber(keys.user, "Width", device->SelectedMode->Width);
			WriteNumber(keys.user, "Height", device->SelectedMode->Height);
			WriteNumber(keys.user, "BitDepth", device->SelectedMode->BitsPerPixel);
		}
		WriteNumber(keys.user, "FullScreen", device->FullScreen != 0 ? 1 : 0);
	}
	CloseSettingsKeys(&keys);
}

int StartCommandLine(const char* commandLine)
{
	const std::vector<std::string> arguments = SplitCommandLine(commandLine);
	if (arguments.empty())
	{
		return 0;
	}
	// Started from a script that must outlive the game (a virtual display that ends with the script), setup stays
	// until the game ends and ends with the game's exit code.
	const char* wait = std::getenv("ORVALE_SETUP_WAIT");
	i32 status = 0;
	const i32 started =
		wait && std::strcmp(wait, "1") == 0 ? RunProcessToEnd(arguments, &status) : StartProcess(arguments);
	if (started == 0)
	{
		std::fprintf(stderr, "setup: %s could not be started.\n", arguments[0].c_str());
		return 1;
	}
	if (status != 0)
	{
		std::fprintf(stderr, "setup: %s ended with exit code %d.\n", arguments[0].c_str(), status);
	}
	return status;
}

void SetupShutDown()
{
	ClearRenderDevices();
	DestroyTranslationTable();
	DestroyFileSystem();
	CloseSettingsKeys(&ProgramKeys);
}
