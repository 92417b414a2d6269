/** @file
 * The DirectDraw display drivers and their Direct3D devices as the program lists them at start-up, the Direct3D
 * entries of `RenderDevices`, and the DirectDraw objects that the enumeration, the exclusive display mode, the intro
 * videos and the Direct3D driver share (one shutdown releases whichever of them exist).
 *
 * Compiled into `setup` as well as the game. Main thread only.
 */
#pragma once

#include "base/CountedString.h"
#include "base/RefCounted.h"
#include "platform/D3d.h"
#include "platform/Window.h"
#include "render/devices/RenderDevice.h"

class CDirect3DDeviceInfo;

/** A depth-buffer format of a device; formats form a list through `Next` (counted reference). */
class CDepthFormatInfo : public CRefCounted
{
public:
	~CDepthFormatInfo() override;
	DDPIXELFORMAT Format = {};
	CDepthFormatInfo* Next = nullptr;
};

/** One display driver: its strings, identity, capabilities and its usable devices. */
class CDirectDrawDriverInfo : public CRefCounted
{
public:
	~CDirectDrawDriverInfo() override;
	CCountedString Description;
	CCountedString DriverName;
	/** 1 for the primary display driver (enumerated without a GUID). */
	i32 IsPrimary = 0;
	D3dGuid Guid = {};
	void* Monitor = nullptr;
	DDCAPS EmulationCaps = {};
	DDCAPS DriverCaps = {};
	/** First device (counted reference). */
	CDirect3DDeviceInfo* Devices = nullptr;
	/** Next driver of `DirectDrawDrivers` (counted reference). */
	CDirectDrawDriverInfo* Next = nullptr;
};

/** One usable Direct3D device of a driver, with its depth formats and modes. */
class CDirect3DDeviceInfo : public CRefCounted
{
public:
	~CDirect3DDeviceInfo() override;
	CCountedString Description;
	CCountedString Name;
	D3dGuid Guid = {};
	/** The hardware description when its flags are non-zero, else the emulation description. */
	D3DDEVICEDESC Desc = {};
	i32 IsHardware = 0;
	i32 MatchesDesktopDepth = 0;
	i32 WindowedAllowed = 0;
	CDepthFormatInfo* DepthFormats = nullptr;
	CDisplayModeInfo* Modes = nullptr;
	CDirect3DDeviceInfo* Next = nullptr;
};

/** The driver list of the last `EnumerateDirectDraw` (first driver, counted reference), or null. */
extern CDirectDrawDriverInfo* DirectDrawDrivers;

/** The DirectDraw objects shared by the enumeration, the display mode, the videos and the driver start. */
extern IDirectDraw* DirectDraw;
extern IDirectDraw2* DirectDraw2;
extern IDirectDraw4* DirectDraw4;
extern IDirect3D3* Direct3D3;
extern IDirectDrawSurface4* VideoPrimarySurface;
extern i32 DirectDrawEnumerated;
/** The program's main window, for the cooperative levels (set by the enumeration and the display mode calls). */
extern WindowHandle DirectDrawWindow;

/** Builds `DirectDrawDrivers` (replacing the previous list); 1 on success, 0 when the enumeration fails. */
i32 EnumerateDirectDraw();
/** Appends the Direct3D devices of the listed drivers to `RenderDevices` under the `Graphics\Enumeration` switches. */
void EnumerateDirect3D();
/** Both steps of the start-up enumeration run, as the device list calls them with the main window. */
void EnumerateDirectDrawDrivers(WindowHandle window);
void EnumerateDirect3DDevices(WindowHandle window);
/** Releases the driver list (tests and program end). */
void ReleaseDirectDrawDrivers();

/**
 * Takes the display exclusively in the given mode on the main window; 1 on success, 0 on failure. Uses
 * `DirectDraw4` when it exists, else makes `DirectDraw` and `DirectDraw2` for it.
 */
i32 SetExclusiveDisplayMode(i32 width, i32 height, i32 bitsPerPixel, u32 cooperativeFlags);
/**
 * Releases `Direct3D3`; on `DirectDraw4` and `DirectDraw2` returns to the normal cooperative level and the desktop
 * mode; puts the window back in its windowed placement; releases the DirectDraw objects and clears
 * `DirectDrawEnumerated`.
 */
void ShutdownDirectDraw();
/** The window back in its windowed placement with the 640 x 480 client area of the program's start. */
void SetWindowedMode();
