/** @file
 * The Glide boards as render devices: one entry per board of the Glide library that offers a mode of the Glide mode
 * table (640 x 480, 800 x 600, 1024 x 768, 1280 x 1024, 1600 x 1200, all 16 bits a pixel).
 */
#pragma once

#include "platform/Window.h"
#include "render/devices/RenderDevice.h"

/** A Glide board's render device: the Glide version whose library the start loads (3: "glide3x.dll"). */
class CGlideRenderDevice : public CRenderDevice
{
public:
	i32 GlideVersion = 3;
};

/** A Glide display mode with its Glide resolution code. */
class CGlideDisplayMode : public CDisplayModeInfo
{
public:
	CGlideDisplayMode(i32 width, i32 height, u32 resolutionCode)
		: CDisplayModeInfo(width, height, 16), ResolutionCode(resolutionCode)
	{
	}
	u32 ResolutionCode = 0;
};

/**
 * Loads "glide3x.dll" and appends one "Glide <board>" entry per board with at least one listed mode to
 * `RenderDevices`, 640 x 480 selected when offered; unloads the library again. Nothing when there is no library.
 * The "Glide" switch is read by the enumeration run; @p window is not used.
 */
void EnumerateGlide(WindowHandle window);
