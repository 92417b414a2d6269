#include "render/devices/DeviceEnumeration.h"

#include "base/CountedString.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "render/devices/RenderDevice.h"
#include "render/direct3d/Direct3DEnumeration.h"
#include "render/glide/GlideEnumeration.h"
#include "render/opengl/OpenGLDriver.h"

#include <string>
#include <vector>

namespace
{
/** One step of the enumeration run: the switch that enables it and its work (null: back end not built in). */
struct CEnumerationStep
{
	const char* Switch;
	void (*Run)(WindowHandle window);
};

// The order fixes the order of the entries in RenderDevices: Glide boards stand ahead of the Direct3D and OpenGL
// devices.
const CEnumerationStep EnumerationSteps[] = {
	{"Direct3D", EnumerateDirectDrawDrivers}, // the display-driver list behind the Direct3D devices
	{"Glide", EnumerateGlide},
	{"Direct3D", EnumerateDirect3DDevices}, // the Direct3D devices of those drivers
	{"OpenGL", EnumerateOpenGL},
};

/** 1 when the user key holds every one of the names (compared without regard to case). */
int UserKeyHasValues(HKEY key, const char* const* names, int n)
{
	std::vector<int> found(static_cast<std::size_t>(n), 0);
	char name[256];
	for (u32 index = 0;; ++index)
	{
		u32 nameSize = sizeof(name);
		const ERegResult result = RegEnumValue(key, index, name, &nameSize, nullptr, nullptr, nullptr);
		if (result == eRegMoreData)
		{
			// A name too long for the buffer is none of the four.
			continue;
		}
		if (result != eRegSuccess)
		{
			break;
		}
		const CCountedString valueName(name);
		for (int k = 0; k < n; ++k)
		{
			if (EqualsNoCase(valueName, names[k]))
			{
				found[static_cast<std::size_t>(k)] = 1;
			}
		}
	}
	for (int k = 0; k < n; ++k)
	{
		if (!found[static_cast<std::size_t>(k)])
		{
			return 0;
		}
	}
	return 1;
}

} // namespace

u32 ReadEnumerationSwitch(const char* name)
{
	CSettingsKeys keys = OpenProgramSettingsKeys(EnumerationKeyName);
	const u32 value = ReadSettingNumber(keys, name, 1);
	CloseSettingsKeys(&keys);
	return value;
}

void EnumerateRenderDevices(WindowHandle window)
{
	for (const CEnumerationStep& step : EnumerationSteps)
	{
		if (ReadEnumerationSwitch(step.Switch) != 0 && step.Run)
		{
			step.Run(window);
		}
	}
	// A mode larger than the screen cannot be shown, in a window or full screen.
	i32 screenWidth = 0;
	i32 screenHeight = 0;
	if (GetScreenSize(&screenWidth, &screenHeight) != 0)
	{
		for (i32 i = 0; i < RenderDevices.count; ++i)
		{
			if (RenderDevices[i] != nullptr)
			{
				RenderDevices[i]->KeepModesWithin(screenWidth, screenHeight);
			}
		}
	}
}

i32 SelectVideoModeFromRegistry()
{
	CSettingsKeys keys = OpenProgramSettingsKeys(DefaultModeKeyName);
	static const char* const required[] = {"Renderer", "Width", "Height", "BitDepth"};
	std::string renderer;
	if (!keys.user || !UserKeyHasValues(keys.user, required, 4) || !QuerySettingText(keys, "Renderer", renderer))
	{
		CloseSettingsKeys(&keys);
		return -1;
	}

	i32 index = -1;
	for (i32 i = 0; i < RenderDevices.count; ++i)
	{
		if (RenderDevices[i] && EqualsNoCase(RenderDevices[i]->Name, renderer.c_str()))
		{
			index = i;
			break;
		}
	}
	if (index < 0)
	{
		CloseSettingsKeys(&keys);
		return -1;
	}

	const i32 width = i32(ReadSettingNumber(keys, "Width", 640));
	const i32 height = i32(ReadSettingNumber(keys, "Height", 480));
	const i32 bitDepth = i32(ReadSettingNumber(keys, "BitDepth", 16));
	CRenderDevice* device = RenderDevices[index];
	CDisplayModeInfo* mode = device->Modes;
	while (mode && !(mode->Width == width && mode->Height == height && mode->BitsPerPixel == bitDepth))
	{
		mode = mode->Next;
	}
	if (!mode)
	{
		CloseSettingsKeys(&keys);
		return -1;
	}
	device->SetSelectedMode(mode);
	device->FullScreen = i32(ReadSettingNumber(keys, "FullScreen", 0));
	CloseSettingsKeys(&keys);
	return index;
}
