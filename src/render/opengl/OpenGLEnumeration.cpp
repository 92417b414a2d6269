// The OpenGL devices: the library binding and the enumeration of the window's pixel formats.
#include "platform/Registry.h"
#include "render/devices/DeviceEnumeration.h"
#include "render/opengl/OpenGLDevice.h"

#include <string>

// Turns the pixel formats of a window into entries of the render device list, and keeps the handle
// of the loaded OpenGL library. EnumerateOpenGL checks the setting and passes on to
// ProbeOpenGLDevices, which loads the library, sorts the usable formats by hardware or software
// and by colour depth, and has AddDevice build a device for each kind wanted. The probe unloads
// the library again; a later start loads it by the name stored in the device.
GlLibrary OpenGLLibrary = nullptr;

namespace
{
// The four modes of every OpenGL device, the first being the default.
constexpr i32 OpenGLModes[4][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};

// Colour classes of the pixel formats: 16, 24 and 32 bits.
constexpr i32 ClassCount = 3;
constexpr i32 ClassDepths[ClassCount] = {16, 24, 32};

// One kind of pixel format (hardware or software): which colour classes exist and the format of each.
struct CFormatKind
{
	bool exists[ClassCount] = {};
	i32 format[ClassCount] = {};

	[[nodiscard]] bool Any() const { return exists[0] || exists[1] || exists[2]; }
};

void AddDevice(const char* name, const char* library, const CFormatKind& kind)
{
	COpenGLDevice* device = new COpenGLDevice;
	device->Name = name;
	device->Kind = eDeviceOpenGL;
	device->LibraryName = library;
	// In the order of ClassDepths, so that one index picks both the depth and the field for its
	// format.
	i32* const fields[ClassCount] = {&device->PixelFormat16, &device->PixelFormat24, &device->PixelFormat32};
	for (i32 c = 0; c < ClassCount; ++c)
	{
		if (!kind.exists[c])
		{
			continue;
		}
		*fields[c] = kind.format[c];
		// Each class replaces the modes of the one before: the device lists the modes of its deepest class.
		device->ReleaseModes();
		for (const auto& size : OpenGLModes)
		{
			device->AppendMode(new CDisplayModeInfo(size[0], size[1], ClassDepths[c], 0));
		}
		// With 16 and 32 bits present, the last pass leaves 640 x 480 x 32 selected, while
		// PixelFormat16 and PixelFormat32 both stay filled.
		device->SetSelectedMode(device->Modes);
	}
	AppendRenderDevice(device);
}
} // namespace

COpenGLDevice::COpenGLDevice() = default;

COpenGLDevice::~COpenGLDevice() = default;

i32 COpenGLDevice::PixelFormatFor(i32 bitsPerPixel) const
{
	switch (bitsPerPixel)
	{
	case 16:
		return PixelFormat16;
	case 24:
		return PixelFormat24;
	case 32:
		return PixelFormat32;
	default:
		return 0;
	}
}

i32 LoadOpenGLLibrary(const char* name)
{
	// The old library goes first, so a failed load leaves none bound, not the previous one.
	if (OpenGLLibrary != nullptr)
	{
		FreeOpenGLLibrary();
	}
	OpenGLLibrary = GlLoadLibrary(name);
	if (OpenGLLibrary == nullptr)
	{
		return 0;
	}
	// A name that is not found does not fail the load; HasRequiredEntryPoints looks for null
	// pointers at the start.
	for (i32 i = 0; i < GlEntryPointCount; ++i)
	{
		*GlEntryPoints[i].Address = GlGetProcAddress(OpenGLLibrary, GlEntryPoints[i].Name);
	}
	return 1;
}

void FreeOpenGLLibrary()
{
	if (OpenGLLibrary != nullptr)
	{
		// The pointers are cleared before the unload, so that none is left pointing into code that
		// is gone.
		GlClearEntryPoints();
		GlFreeLibrary(OpenGLLibrary);
		OpenGLLibrary = nullptr;
	}
}

void EnumerateOpenGL(WindowHandle window)
{
	CSettingsKeys keys = OpenProgramSettingsKeys(EnumerationKeyName);
	const u32 enabled = ReadSettingNumber(keys, "OpenGL", 1);
	CloseSettingsKeys(&keys);
	if (enabled == 0)
	{
		return;
	}
	ProbeOpenGLDevices(window, OpenGLLibraryName, nullptr);
}

// Loading replaces the library bound now, so a probe must not run while the OpenGL driver is
// active.
void ProbeOpenGLDevices(WindowHandle window, const char* library, const char* board)
{
	CSettingsKeys keys = OpenProgramSettingsKeys(EnumerationKeyName);
	const u32 software = ReadSettingNumber(keys, "Software", 0);
	const u32 hardware = ReadSettingNumber(keys, "Hardware", 1);
	if (LoadOpenGLLibrary(library) == 0)
	{
		CloseSettingsKeys(&keys);
		return;
	}
	CFormatKind kinds[2]; // 0 hardware, 1 software
	CPixelFormatDescriptor descriptor = {};
	descriptor.Size = sizeof(descriptor);
	const i32 count = GlDescribePixelFormat(window, 1, sizeof(descriptor), &descriptor);
	// Format indices begin at 1 and the describe call answers the highest one; 0 on failure skips
	// the loop.
	for (i32 i = 1; i <= count; ++i)
	{
		descriptor = CPixelFormatDescriptor{};
		descriptor.Size = sizeof(descriptor);
		if (GlDescribePixelFormat(window, i, sizeof(descriptor), &descriptor) == 0)
		{
			continue;
		}
		const u32 flags = descriptor.Flags;
		if ((flags & PFD_SUPPORT_OPENGL) == 0 || (flags & PFD_DOUBLEBUFFER) == 0 || (flags & PFD_NEED_PALETTE) != 0 ||
			descriptor.PixelType != PFD_TYPE_RGBA || descriptor.DepthBits < 16)
		{
			continue;
		}
		i32 colourClass = -1;
		if (descriptor.ColorBits == 15 || descriptor.ColorBits == 16)
		{
			colourClass = 0;
		}
		else if (descriptor.ColorBits == 24)
		{
			colourClass = 1;
		}
		else if (descriptor.ColorBits == 32)
		{
			colourClass = 2;
		}
		if (colourClass < 0)
		{
			continue;
		}
		// Generic without acceleration means software; a generic accelerated format, or one that
		// is not generic, counts as hardware.
		const bool softwareKind = (flags & PFD_GENERIC_FORMAT) != 0 && (flags & PFD_GENERIC_ACCELERATED) == 0;
		CFormatKind& kind = kinds[softwareKind ? 1 : 0];
		// A later format of the same class overwrites the earlier: if 3 and 7 are both 32-bit
		// hardware formats, 7 is kept.
		kind.exists[colourClass] = true;
		kind.format[colourClass] = i;
	}
	if (kinds[0].Any() && hardware != 0)
	{
		std::string name = "OpenGL Generic Hardware";
		if (board != nullptr)
		{
			name = std::string(board) + " OpenGL Hardware";
		}
		AddDevice(name.c_str(), library, kinds[0]);
	}
	if (kinds[1].Any() && board == nullptr && software != 0)
	{
		AddDevice("OpenGL Generic Software", library, kinds[1]);
	}
	FreeOpenGLLibrary();
	CloseSettingsKeys(&keys);
}
