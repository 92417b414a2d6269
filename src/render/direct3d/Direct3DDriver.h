/** @file
 * The Direct3D back end of the render driver table: a DirectDraw 4 / Direct3D 3 device drawing transformed, lit
 * vertices in window pixels (y down, pixel centres on whole coordinates), one viewport, three chosen texture formats
 * and the gamma ramp of the primary surface.
 *
 * `StartDirect3DDriver` fills the table; `StopDirect3D` releases the device objects and leaves the table as it is
 * but clears `DriverRunning`, so that nothing draws through released objects. Main thread only, under the world
 * semaphore; at most one start is active.
 */
#pragma once

#include "platform/D3d.h"
#include "platform/Window.h"
#include "render/devices/RenderDevice.h"

class CDirectDrawDriverInfo;
class CDirect3DDeviceInfo;
class CDepthFormatInfo;
class CDisplayModeInfo;

/** The device objects of the running driver (null when stopped). */
extern IDirectDrawSurface4* PrimarySurface;
extern IDirectDrawSurface4* BackBuffer;
extern IDirectDrawSurface4* DepthBuffer;
extern IDirect3DDevice3* Device3D;
extern IDirect3DViewport3* Viewport3D;
extern IDirect3DMaterial3* BackgroundMaterial;
/** Result of the last platform call; kept, never reported. */
extern HRESULT LastResult;
/** 1 when the running device is a hardware device. */
extern i32 HardwareDevice;
/** 1 when the device fogs from the per-vertex fog values; the answer of `HasFogCoordinates`. */
extern i32 FogVertexCapable;
/**
 * 0 when the device cannot compare depth with "always": screen-space overlays are then drawn at depth 0.5 instead of
 * 0.001. Engine-wide, 1 until a Direct3D start finds otherwise.
 */
extern i32 DepthAlwaysAvailable;
/** The window of the running driver. */
extern WindowHandle Direct3DWindow;

/** Attempts of `EndScene`, `Flip` and `BltFast` before the frame is given up (a removed device never succeeds). */
constexpr i32 Direct3DPresentAttempts = 50;

/** Starts the driver for a Direct3D device entry in its selected mode; non-zero on success, 0 after undoing. */
[[nodiscard]] i32 StartDirect3DDriver(CRenderDevice* device, WindowHandle window);

/**
 * The work of the start: device objects, display mode, surfaces, viewport, formats, slots and initial state. 1 on
 * success, 0 on failure (the caller releases what was made).
 */
[[nodiscard]] i32 StartDirect3D(CDirectDrawDriverInfo* driver, CDirect3DDeviceInfo* device, CDisplayModeInfo* mode,
								CDepthFormatInfo* depthFormats, WindowHandle window, i32 fullScreen);

/** Releases the device objects, returns to the desktop mode and the windowed placement; `DriverRunning` = 0. */
void StopDirect3D();

/**
 * The gamma ramp for gammas (red, green, blue): entry i of a channel of gamma G is (i / 255)^(1 / G) x 65535,
 * clamped to 0..65535 and truncated (a NaN gives 0).
 */
void BuildGammaRamp(float red, float green, float blue, DDGAMMARAMP* ramp);
