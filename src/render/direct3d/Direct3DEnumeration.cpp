/*
 * Builds the tree of display drivers, their Direct3D devices, modes and depth formats, and turns
 * it into entries of RenderDevices. DirectDraw calls DriverCallback for each driver, which runs
 * DeviceCallback, which in turn collects modes and depth formats; a record left without content is
 * dropped. EnumerateDirect3D walks the finished tree, so EnumerateDirectDraw has to run first. The
 * lists own their records through counted references. The remaining functions switch the display
 * mode and undo that at shutdown, using the window stored by the enumeration entry points.
 */
#include "render/direct3d/Direct3DEnumeration.h"

#include "platform/Registry.h"
#include "render/devices/DeviceEnumeration.h"

#include <cstring>
#include <string>

CDirectDrawDriverInfo* DirectDrawDrivers = nullptr;
IDirectDraw* DirectDraw = nullptr;
IDirectDraw2* DirectDraw2 = nullptr;
IDirectDraw4* DirectDraw4 = nullptr;
IDirect3D3* Direct3D3 = nullptr;
IDirectDrawSurface4* VideoPrimarySurface = nullptr;
i32 DirectDrawEnumerated = 0;
WindowHandle DirectDrawWindow = nullptr;

namespace
{
// Clears the pointer after releasing, so a second call does nothing.
template <class T>
void ReleaseRef(T*& object)
{
	if (object != nullptr)
	{
		object->Release();
		object = nullptr;
	}
}

// Appends @p item (taking over the caller's reference) at the end of a list linked through `Next`.
template <class T>
void AppendToList(T*& first, T* item)
{
	// Walking the address of the link rather than the node lets an empty list and a tail be filled
	// by the same store.
	T** link = &first;
	while (*link != nullptr)
	{
		link = &(*link)->Next;
	}
	*link = item;
}

// Context of the device callback: the driver record and the interfaces it was created with.
struct CDriverContext
{
	CDirectDrawDriverInfo* driver;
	IDirectDraw4* directDraw;
	IDirect3D3* direct3D;
};

struct CModeContext
{
	CDirect3DDeviceInfo* device;
};

// Keeps a mode only if the device can render at its depth and it is at least 640 x 480; 640 x 400
// is passed over. Refused modes still return DDENUMRET_OK, since any other answer would end the
// enumeration.
HRESULT ModeCallback(DDSURFACEDESC2* desc, void* context)
{
	CDirect3DDeviceInfo* device = static_cast<CModeContext*>(context)->device;
	const u32 bits = desc->ddpfPixelFormat.dwRGBBitCount;
	const u32 renderDepths = device->Desc.dwDeviceRenderBitDepth;
	// 8-bit modes are always refused; 16, 24 and 32 bits each need their flag in the device's
	// render depths.
	if (bits == 8 || (bits == 16 && (renderDepths & DDBD_16) == 0) || (bits == 24 && (renderDepths & DDBD_24) == 0) ||
		(bits == 32 && (renderDepths & DDBD_32) == 0))
	{
		return DDENUMRET_OK;
	}
	if (desc->dwWidth < 640 || desc->dwHeight < 480)
	{
		return DDENUMRET_OK;
	}
	CDisplayModeInfo* mode = new CDisplayModeInfo(static_cast<i32>(desc->dwWidth), static_cast<i32>(desc->dwHeight),
												  static_cast<i32>(bits), static_cast<i32>(desc->dwRefreshRate));
	static_assert(sizeof(mode->SurfaceDesc) == sizeof(DDSURFACEDESC2), "a mode keeps the whole description");
	DDSURFACEDESC2 copy = *desc;
	// The stored description outlives this callback, so it must not carry a surface pointer along.
	copy.lpSurface = nullptr;
	std::memcpy(mode->SurfaceDesc, &copy, sizeof(copy));
	AppendToList(device->Modes, mode);
	return DDENUMRET_OK;
}

HRESULT DepthFormatCallback(DDPIXELFORMAT* format, void* context)
{
	CDirect3DDeviceInfo* device = static_cast<CDirect3DDeviceInfo*>(context);
	CDepthFormatInfo* info = new CDepthFormatInfo();
	info->Format = *format;
	AppendToList(device->DepthFormats, info);
	return D3DENUMRET_OK;
}

HRESULT DeviceCallback(D3dGuid* guid, const char* description, const char* name, D3DDEVICEDESC* hardware,
					   D3DDEVICEDESC* emulation, void* context)
{
	CDriverContext* driverContext = static_cast<CDriverContext*>(context);
	CDirectDrawDriverInfo* driver = driverContext->driver;
	// The null device draws nothing and is not offered.
	if (guid == nullptr || hardware == nullptr || emulation == nullptr || *guid == IID_IDirect3DNullDevice)
	{
		return D3DENUMRET_OK;
	}
	const bool isHardware = hardware->dwFlags != 0;
	// Software devices are listed for the primary driver only, so they do not repeat under each
	// further driver.
	if (!isHardware && driver->IsPrimary == 0)
	{
		return D3DENUMRET_OK;
	}
	CDirect3DDeviceInfo* device = new CDirect3DDeviceInfo();
	device->Guid = *guid;
	device->Description = description;
	device->Name = name;
	// Must be set before the modes are enumerated, because ModeCallback filters by
	// Desc.dwDeviceRenderBitDepth.
	device->Desc = isHardware ? *hardware : *emulation;
	device->IsHardware = isHardware ? 1 : 0;

	CModeContext modes = {device};
	(void)driverContext->directDraw->EnumDisplayModes(0, nullptr, &modes, ModeCallback);
	(void)driverContext->direct3D->EnumZBufferFormats(*guid, DepthFormatCallback, device);

	DDSURFACEDESC2 desktop = {};
	desktop.dwSize = sizeof(desktop);
	// Windowed drawing uses the desktop's own depth, so it needs both the driver's capability and
	// a kept mode of that depth. On a 16-bit desktop one 16-bit mode is enough.
	if (SUCCEEDED(driverContext->directDraw->GetDisplayMode(&desktop)) &&
		(driver->DriverCaps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED) != 0)
	{
		for (const CDisplayModeInfo* mode = device->Modes; mode != nullptr; mode = mode->Next)
		{
			if (static_cast<u32>(mode->BitsPerPixel) == desktop.ddpfPixelFormat.dwRGBBitCount)
			{
				device->MatchesDesktopDepth = 1;
				// Only the primary driver's devices may run in a window, even where the depth
				// matches.
				device->WindowedAllowed = driver->IsPrimary;
				break;
			}
		}
	}
	// Releasing the record here also frees the depth formats already collected for it.
	if (device->Modes == nullptr)
	{
		device->Release();
		return D3DENUMRET_OK;
	}
	AppendToList(driver->Devices, device);
	return D3DENUMRET_OK;
}

HRESULT DriverCallback(D3dGuid* guid, const char* description, const char* driverName, void*, void* monitor)
{
	CDirectDrawDriverInfo* driver = new CDirectDrawDriverInfo();
	driver->Description = description;
	driver->DriverName = driverName;
	// DirectDraw reports the primary display with a null GUID, so Guid is filled only for the
	// others.
	driver->IsPrimary = guid == nullptr ? 1 : 0;
	if (guid != nullptr)
	{
		driver->Guid = *guid;
	}
	IDirectDraw* directDraw = nullptr;
	IDirectDraw4* directDraw4 = nullptr;
	IDirect3D3* direct3D = nullptr;
	// Each step needs the interface made by the one before, and the first failure stops the chain.
	// ReleaseRef skips those still null, and returning OK lets the next driver be tried.
	if (FAILED(DirectDrawCreate(guid, &directDraw, nullptr)) || FAILED(directDraw->QueryDirectDraw4(&directDraw4)) ||
		FAILED(directDraw4->QueryDirect3D3(&direct3D)))
	{
		ReleaseRef(direct3D);
		ReleaseRef(directDraw4);
		ReleaseRef(directDraw);
		driver->Release();
		return DDENUMRET_OK;
	}
	driver->Monitor = monitor;
	(void)directDraw4->GetCaps(&driver->DriverCaps, &driver->EmulationCaps);
	// The driver's caps have to be read before this point, as DeviceCallback tests them for
	// windowed rendering.
	CDriverContext context = {driver, directDraw4, direct3D};
	(void)direct3D->EnumDevices(DeviceCallback, &context);
	if (driver->Devices != nullptr)
	{
		AppendToList(DirectDrawDrivers, driver);
	}
	else
	{
		driver->Release();
	}
	// These interfaces served only for probing; the records keep no pointer to them.
	ReleaseRef(direct3D);
	ReleaseRef(directDraw4);
	ReleaseRef(directDraw);
	return DDENUMRET_OK;
}
} // namespace

CDepthFormatInfo::~CDepthFormatInfo()
{
	ReleaseRef(Next);
}

// Releasing the list head unwinds the whole list through Next. A driver still referenced by a
// CRenderDevice stays alive, and so do the drivers behind it.
CDirectDrawDriverInfo::~CDirectDrawDriverInfo()
{
	ReleaseRef(Devices);
	ReleaseRef(Next);
}

CDirect3DDeviceInfo::~CDirect3DDeviceInfo()
{
	ReleaseRef(DepthFormats);
	ReleaseRef(Modes);
	ReleaseRef(Next);
}

void ReleaseDirectDrawDrivers()
{
	ReleaseRef(DirectDrawDrivers);
}

i32 EnumerateDirectDraw()
{
	// The callback appends, so a repeated run would list every driver twice without this.
	ReleaseDirectDrawDrivers();
	if (FAILED(DirectDrawEnumerateExA(DriverCallback, nullptr,
									  DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES |
										  DDENUM_NONDISPLAYDEVICES)))
	{
		return 0;
	}
	DirectDrawEnumerated = 1;
	return 1;
}

void EnumerateDirect3D()
{
	CSettingsKeys keys = OpenProgramSettingsKeys(EnumerationKeyName);
	const u32 enabled = ReadSettingNumber(keys, "Direct3D", 1);
	if (enabled == 0)
	{
		CloseSettingsKeys(&keys);
		return;
	}
	// By default hardware devices are listed and software ones are not.
	const u32 software = ReadSettingNumber(keys, "Software", 0);
	const u32 hardware = ReadSettingNumber(keys, "Hardware", 1);
	CloseSettingsKeys(&keys);
	for (CDirectDrawDriverInfo* driver = DirectDrawDrivers; driver != nullptr; driver = driver->Next)
	{
		for (CDirect3DDeviceInfo* info = driver->Devices; info != nullptr; info = info->Next)
		{
			if (!((info->IsHardware != 0 && hardware != 0) || (info->IsHardware == 0 && software != 0)))
			{
				continue;
			}
			CRenderDevice* device = new CRenderDevice();
			std::string name = std::string(driver->Description.Text()) + " " + info->Name.Text();
			device->Name = name.c_str();
			device->Kind = eDeviceDirect3D;
			if (info->Modes != nullptr)
			{
				// The entry shares the record's mode list instead of copying it, so it needs its
				// own reference to the first mode; SetSelectedMode adds another.
				info->Modes->AddRef();
			}
			device->Modes = info->Modes;
			device->SetSelectedMode(info->Modes);
			// The entry's destructor releases both records, hence one reference each for driver
			// and device.
			driver->AddRef();
			device->DirectDrawDriver = driver;
			info->AddRef();
			device->Direct3DDevice = info;
			AppendRenderDevice(device);
		}
	}
}

void EnumerateDirectDrawDrivers(WindowHandle window)
{
	// The enumeration itself does not use the window; the mode switching and shutdown below do.
	DirectDrawWindow = window;
	(void)EnumerateDirectDraw();
}

void EnumerateDirect3DDevices(WindowHandle window)
{
	DirectDrawWindow = window;
	EnumerateDirect3D();
}

// Returns 1 only when both the cooperative level and the mode were set. The level comes first
// because DirectDraw wants exclusive access before a mode change.
i32 SetExclusiveDisplayMode(i32 width, i32 height, i32 bitsPerPixel, u32 cooperativeFlags)
{
	const u32 w = static_cast<u32>(width);
	const u32 h = static_cast<u32>(height);
	const u32 bits = static_cast<u32>(bitsPerPixel);
	if (DirectDraw4 != nullptr)
	{
		return SUCCEEDED(DirectDraw4->SetCooperativeLevel(DirectDrawWindow, cooperativeFlags)) &&
					   SUCCEEDED(DirectDraw4->SetDisplayMode(w, h, bits, 0, 0))
				   ? 1
				   : 0;
	}
	// Without a DirectDraw4 object, a fresh one is made for the primary display. It stays in the
	// globals on success, so that ShutdownDirectDraw can restore the mode through it.
	ReleaseRef(DirectDraw2);
	ReleaseRef(DirectDraw);
	if (FAILED(DirectDrawCreate(nullptr, &DirectDraw, nullptr)))
	{
		DirectDraw = nullptr;
		return 0;
	}
	if (FAILED(DirectDraw->QueryDirectDraw2(&DirectDraw2)))
	{
		DirectDraw2 = nullptr;
		return 0;
	}
	if (FAILED(DirectDraw2->SetCooperativeLevel(DirectDrawWindow, cooperativeFlags)) ||
		FAILED(DirectDraw2->SetDisplayMode(w, h, bits, 0, 0)))
	{
		return 0;
	}
	return 1;
}

void SetWindowedMode()
{
	if (DirectDrawWindow != nullptr)
	{
		SetWindowWindowed(DirectDrawWindow, 5, 5, 640, 480);
	}
}

void ShutdownDirectDraw()
{
	ReleaseRef(Direct3D3);
	// The desktop mode is restored while the interfaces still exist, and the window is placed
	// after that, against the restored desktop.
	for (IDirectDraw* directDraw : {DirectDraw4, DirectDraw2})
	{
		if (directDraw != nullptr)
		{
			(void)directDraw->SetCooperativeLevel(DirectDrawWindow, DDSCL_NORMAL);
			(void)directDraw->RestoreDisplayMode();
		}
	}
	SetWindowedMode();
	ReleaseRef(DirectDraw4);
	ReleaseRef(DirectDraw2);
	ReleaseRef(DirectDraw);
	DirectDrawEnumerated = 0;
}
