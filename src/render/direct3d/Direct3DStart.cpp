// The Direct3D back end's start and stop, frame, render state and gamma ramp.
#include "render/RenderServices.h"
#include "render/Transform.h"
#include "render/direct3d/Direct3DDepth.h"
#include "render/direct3d/Direct3DDriver.h"
#include "render/direct3d/Direct3DEnumeration.h"
#include "render/direct3d/Direct3DSlots.h"

#include <chrono>
#include <cmath>
#include <thread>

// Brings a Direct3D device up on a window or a full screen, runs its frames and takes it down
// again. StartDirect3D creates the DirectDraw objects, surfaces, depth buffer, device and viewport
// in that order, since each needs the ones before it, then fills the CRenderDriver slots through
// which the renderer draws. Between Direct3DBeginFrame and Direct3DEndFrame the state setters
// write straight to the device. These globals are shared by all the steps, and StopDirect3D
// releases the interfaces and nulls them, which also cleans up after a start that failed halfway.
IDirectDrawSurface4* PrimarySurface = nullptr;
IDirectDrawSurface4* BackBuffer = nullptr;
IDirectDrawSurface4* DepthBuffer = nullptr;
IDirect3DDevice3* Device3D = nullptr;
IDirect3DViewport3* Viewport3D = nullptr;
IDirect3DMaterial3* BackgroundMaterial = nullptr;
// Result of the latest recorded call. Successes overwrite it too, so it has to be read right after
// the call of interest.
HRESULT LastResult = DD_OK;
// Taken from the chosen device at the start. When zero, the off-screen back buffer and the depth
// buffer are placed in system memory, where a software device can reach them.
i32 HardwareDevice = 0;
i32 FogVertexCapable = 0;
i32 DepthAlwaysAvailable = 1;
WindowHandle Direct3DWindow = nullptr;

namespace
{
// Nulling the pointer after the release makes a second call harmless, which lets StopDirect3D run
// after a partial start or twice in a row.
template <class T>
void ReleaseRef(T*& object)
{
	if (object != nullptr)
	{
		object->Release();
		object = nullptr;
	}
}

bool Check(HRESULT result)
{
	LastResult = result;
	return SUCCEEDED(result);
}

// Needs a live Device3D, as there is no null test here. A refused state is only recorded in
// LastResult and the caller carries on.
void SetState(D3DRENDERSTATETYPE state, u32 value)
{
	LastResult = Device3D->SetRenderState(state, value);
}

void SetStage(D3DTEXTURESTAGESTATETYPE state, u32 value)
{
	LastResult = Device3D->SetTextureStageState(0, state, value);
}

// A call that a busy or lost device refuses is tried again after a pause, a bounded number of times: a device that
// is gone for good must not hang the frame.
template <class Call>
bool Retry(Call call)
{
	// Sleeps 1 ms after each failure, the last one included, so a call that keeps failing holds
	// the frame for at least Direct3DPresentAttempts milliseconds.
	for (i32 attempt = 0; attempt < Direct3DPresentAttempts; ++attempt)
	{
		if (Check(call()))
		{
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return false;
}

// Clamps a colour channel to 0..255 and drops the fraction: 254.9 gives 254, 300 gives 255. The
// negated test also sends NaN to 0, which a plain value <= 0 would let through to the cast.
u32 Truncated(float value)
{
	if (!(value > 0.0f))
	{
		return 0;
	}
	return value >= 255.0f ? 255u : static_cast<u32>(value);
}

// Surfaces of step 5: a flip chain in full screen; a primary and an off-screen back buffer in a window.
bool CreateSurfaces(const CDisplayModeInfo& mode, bool fullScreen)
{
	DDSURFACEDESC2 desc = {};
	desc.dwSize = sizeof(desc);
	if (fullScreen)
	{
		desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
		// One back buffer, which GetAttachedSurface then fetches from the chain. It comes with a
		// reference of its own, so StopDirect3D releases it separately from the primary.
		desc.dwBackBufferCount = 1;
		desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
		if (!Check(DirectDraw4->CreateSurface(&desc, &PrimarySurface, nullptr)))
		{
			return false;
		}
		DDSCAPS2 caps = {};
		caps.dwCaps = DDSCAPS_BACKBUFFER;
		return Check(PrimarySurface->GetAttachedSurface(&caps, &BackBuffer));
	}
	desc.dwFlags = DDSD_CAPS;
	desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE;
	if (!Check(DirectDraw4->CreateSurface(&desc, &PrimarySurface, nullptr)))
	{
		return false;
	}
	DDSURFACEDESC2 back = {};
	back.dwSize = sizeof(back);
	back.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
	// The primary covers the whole desktop in a window, so the back buffer must be given the
	// mode's size explicitly; in full screen the chain takes it from the display mode.
	back.dwWidth = static_cast<u32>(mode.Width);
	back.dwHeight = static_cast<u32>(mode.Height);
	back.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | (HardwareDevice ? 0u : DDSCAPS_SYSTEMMEMORY);
	return Check(DirectDraw4->CreateSurface(&back, &BackBuffer, nullptr));
}

// Step 6: the first enumerated depth format, else the second; none, or neither works: the start fails.
bool CreateDepthBuffer(const CDisplayModeInfo& mode, CDepthFormatInfo* formats)
{
	CDepthFormatInfo* format = formats;
	// Tries at most two formats even when the list is longer. An empty list skips the loop and
	// fails the start.
	for (i32 attempt = 0; attempt < 2 && format != nullptr; ++attempt, format = format->Next)
	{
		DDSURFACEDESC2 desc = {};
		desc.dwSize = sizeof(desc);
		desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
		desc.dwWidth = static_cast<u32>(mode.Width);
		desc.dwHeight = static_cast<u32>(mode.Height);
		desc.ddpfPixelFormat = format->Format;
		desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | (HardwareDevice ? 0u : DDSCAPS_SYSTEMMEMORY);
		// Both steps must succeed: a surface can be created in a format that the back buffer then
		// refuses to attach.
		if (Check(DirectDraw4->CreateSurface(&desc, &DepthBuffer, nullptr)) &&
			Check(BackBuffer->AddAttachedSurface(DepthBuffer)))
		{
			return true;
		}
		// Drops a buffer that was created but not attached, so that the next attempt does not
		// overwrite a pointer still holding a reference.
		ReleaseRef(DepthBuffer);
	}
	return false;
}

// The viewport has to belong to the device before its dimensions can be set and before it can
// become current, hence the order of the calls.
bool CreateViewport(const CDisplayModeInfo& mode)
{
	if (!Check(Direct3D3->CreateViewport(&Viewport3D, nullptr)) || !Check(Device3D->AddViewport(Viewport3D)))
	{
		return false;
	}
	D3DVIEWPORT2 viewport = {};
	viewport.dwSize = sizeof(viewport);
	viewport.dwWidth = static_cast<u32>(mode.Width);
	viewport.dwHeight = static_cast<u32>(mode.Height);
	// With the clip origin left at zero, clip coordinates equal screen pixels, and depth runs from
	// 0 to dvMaxZ.
	viewport.dvClipWidth = static_cast<float>(mode.Width);
	viewport.dvClipHeight = static_cast<float>(mode.Height);
	viewport.dvMaxZ = 1.0f;
	if (!Check(Viewport3D->SetViewport2(&viewport)) || !Check(Device3D->SetCurrentViewport(Viewport3D)))
	{
		return false;
	}
	// A zeroed material gives a black background. Direct3DBeginFrame clears with Clear2, which
	// takes its colour as an argument instead.
	D3DMATERIAL material = {};
	material.dwSize = sizeof(material);
	material.dwRampSize = 1;
	u32 handle = 0;
	return Check(Direct3D3->CreateMaterial(&BackgroundMaterial, nullptr)) &&
		   Check(BackgroundMaterial->SetMaterial(&material)) &&
		   Check(BackgroundMaterial->GetHandle(Device3D, &handle)) && Check(Viewport3D->SetBackground(handle));
}

// Reads AdditiveBlendAvailable, so StartDirect3D must set that flag from the device caps first.
void FillSlots()
{
	CRenderDriver::BeginFrame = Direct3DBeginFrame;
	CRenderDriver::EndFrame = Direct3DEndFrame;
	CRenderDriver::FlushDeferredTriangles = Direct3DFlushDeferredTriangles;
	CRenderDriver::SetBlendNone = Direct3DSetBlendNone;
	CRenderDriver::SetBlendAlpha = Direct3DSetBlendAlpha;
	CRenderDriver::SetBlendAdditive = AdditiveBlendAvailable != 0 ? Direct3DSetBlendAdditive : Direct3DSetBlendAlpha;
	CRenderDriver::SetDepthWrite = Direct3DSetDepthWrite;
	CRenderDriver::SetDepthTest = Direct3DSetDepthTest;
	CRenderDriver::SetTextureWrap = Direct3DSetTextureWrap;
	CRenderDriver::SetFog = Direct3DSetFog;
	CRenderDriver::SetFogColor = Direct3DSetFogColor;
	CRenderDriver::SetBilinearFilter = Direct3DSetBilinearFilter;
	CRenderDriver::SetDither = Direct3DSetDither;
	CRenderDriver::SetDepthRange = Direct3DSetDepthRange;
	CRenderDriver::HasFogCoordinates = Direct3DHasFogCoordinates;
	CRenderDriver::EnableTextures = Direct3DEnableTextures;
	CRenderDriver::BindTexture = Direct3DBindTexture;
	CRenderDriver::UploadTexture = Direct3DUploadTexture;
	CRenderDriver::FreeTexture = Direct3DFreeTexture;
	CRenderDriver::UpdateTexturePixels = Direct3DUpdateTexturePixels;
	CRenderDriver::DrawTriangle = Direct3DDrawTriangle;
	CRenderDriver::DrawTriangleFog = Direct3DDrawTriangleFog;
	CRenderDriver::DrawTriangleFogCulled = Direct3DDrawTriangleFogCulled;
	CRenderDriver::DrawTriangleRGBA = Direct3DDrawTriangleRGBA;
	CRenderDriver::DrawTriangleRGBAFog = Direct3DDrawTriangleRGBAFog;
	CRenderDriver::DrawTriangleRGBAFogCulled = Direct3DDrawTriangleRGBAFogCulled;
	CRenderDriver::DrawTriangleAlpha = Direct3DDrawTriangleAlpha;
	CRenderDriver::DrawPolygonList = Direct3DDrawPolygonList;
	CRenderDriver::HitTestFaces = Direct3DHitTestFaces;
	CRenderDriver::DrawScreenQuad = Direct3DDrawScreenQuad;
	CRenderDriver::ReadScreenRect = Direct3DReadScreenRect;
	CRenderDriver::DrawTerrainMesh = Direct3DDrawTerrainMesh;
	CRenderDriver::DrawTerrainDecal = Direct3DDrawTerrainDecal;
	CRenderDriver::DrawTerrainDecalColored = Direct3DDrawTerrainDecalColored;
	CRenderDriver::DrawTerrainDecalShaded = Direct3DDrawTerrainDecalShaded;
	CRenderDriver::TransformVerticesX87 = TransformX87Direct3D;
	CRenderDriver::TransformVerticesFast = TransformBatchDirect3D;
	CRenderDriver::TransformVerticesSimple = Direct3DTransformVerticesSimple;
	CRenderDriver::TransformVerticesEx = Direct3DTransformVerticesEx;
	CRenderDriver::SetTextureCoordinates = Direct3DSetTextureCoordinates;
	// Slots of the Glide back end only.
	CRenderDriver::SetBlendModulate = nullptr;
	CRenderDriver::BindTextureUnit1 = nullptr;
	CRenderDriver::UploadTextureUnit1 = nullptr;
	CRenderDriver::FreeTextureUnit1 = nullptr;
	CRenderDriver::SetPassThrough = nullptr;
	CRenderDriver::EnablePassThrough = nullptr;
	CRenderDriver::DisablePassThrough = nullptr;
}

// Sets the state that drawing begins with, such as linear filtering, no culling and white fog
// switched on. It must run after the device exists and again for each new device.
void SetInitialState()
{
	SetStage(D3DTSS_MINFILTER, D3DTFN_LINEAR);
	SetStage(D3DTSS_MAGFILTER, D3DTFG_LINEAR);
	SetStage(D3DTSS_MIPFILTER, D3DTFP_LINEAR);
	SetState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
	SetState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
	SetState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 0);
	SetState(D3DRENDERSTATE_FOGENABLE, 1);
	SetState(D3DRENDERSTATE_FOGCOLOR, 0xFFFFFF);
	SetState(D3DRENDERSTATE_DITHERENABLE, 1);
	SetState(D3DRENDERSTATE_SPECULARENABLE, 0);
}
} // namespace

// The kind and null tests come first because the casts below rely on the entry being a Direct3D
// one with its driver, device and mode filled in.
i32 StartDirect3DDriver(CRenderDevice* device, WindowHandle window)
{
	if (device == nullptr || device->Kind != eDeviceDirect3D || device->SelectedMode == nullptr ||
		device->DirectDrawDriver == nullptr || device->Direct3DDevice == nullptr)
	{
		return 0;
	}
	CDirectDrawDriverInfo* driver = static_cast<CDirectDrawDriverInfo*>(device->DirectDrawDriver);
	CDirect3DDeviceInfo* info = static_cast<CDirect3DDeviceInfo*>(device->Direct3DDevice);
	if (StartDirect3D(driver, info, device->SelectedMode, info->DepthFormats, window, device->FullScreen) != 0)
	{
		return 1;
	}
	// StartDirect3D returns at the first failure and leaves what it has made so far; this call
	// releases it and restores the desktop mode.
	StopDirect3D();
	return 0;
}

// Returns 1 with the slots filled and DriverRunning set, or 0 after a failure. On 0 the caller
// must call StopDirect3D, as StartDirect3DDriver does. A driver already running has to be stopped
// beforehand, because the surface and device pointers are overwritten here.
i32 StartDirect3D(CDirectDrawDriverInfo* driver, CDirect3DDeviceInfo* device, CDisplayModeInfo* mode,
				  CDepthFormatInfo* depthFormats, WindowHandle window, i32 fullScreen)
{
	DriverRunning = 0;
	if (driver == nullptr || device == nullptr || mode == nullptr || window == nullptr)
	{
		return 0;
	}
	HardwareDevice = device->IsHardware;
	// Releases the DirectDraw objects left by the enumeration or the videos, since DirectDraw and
	// DirectDraw4 are created anew below.
	ShutdownDirectDraw();
	Direct3DWindow = window;
	DirectDrawWindow = window;

	// A null GUID asks DirectDraw for the active display driver, which is how the primary one is
	// selected.
	if (!Check(DirectDrawCreate(driver->IsPrimary != 0 ? nullptr : &driver->Guid, &DirectDraw, nullptr)) ||
		!Check(DirectDraw->QueryDirectDraw4(&DirectDraw4)))
	{
		return 0;
	}
	const u32 w = static_cast<u32>(mode->Width);
	const u32 h = static_cast<u32>(mode->Height);
	if (fullScreen != 0)
	{
		// DirectDraw needs the exclusive level before it lets the program change the display mode.
		if (!Check(DirectDraw4->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE)) ||
			!Check(DirectDraw4->SetDisplayMode(w, h, static_cast<u32>(mode->BitsPerPixel), 0, 0)))
		{
			return 0;
		}
	}
	else if (SetWindowClientSize(window, mode->Width, mode->Height) == 0 ||
			 !Check(DirectDraw4->SetCooperativeLevel(window, DDSCL_NORMAL)))
	{
		return 0;
	}
	if (!Check(DirectDraw4->QueryDirect3D3(&Direct3D3)) || !CreateSurfaces(*mode, fullScreen != 0) ||
		!CreateDepthBuffer(*mode, depthFormats) ||
		!Check(Direct3D3->CreateDevice(device->Guid, BackBuffer, &Device3D, nullptr)))
	{
		return 0;
	}
	// TextureFormatCallback appends, so without this the formats of an earlier device would stay
	// among the choices.
	TextureFormats.SetSize(0, -1, 1);
	(void)Device3D->EnumTextureFormats(TextureFormatCallback, nullptr);
	if (!CreateViewport(*mode))
	{
		return 0;
	}
	ChooseTextureFormats();

	const D3DPRIMCAPS& tri = device->Desc.dpcTriCaps;
	AdditiveBlendAvailable = (tri.dwDestBlendCaps & D3DPBLENDCAPS_ONE) != 0 ? 1 : 0;
	FillSlots();
	// Copies a slot that FillSlots has just written; placed earlier, it would pick up the previous
	// content of that slot.
	CRenderDriver::TransformVertices = CRenderDriver::TransformVerticesX87;
	ScreenWidth = mode->Width;
	ScreenHeight = mode->Height;
	ScreenWidthF = static_cast<float>(mode->Width);
	ScreenHeightF = static_cast<float>(mode->Height);
	DriverRunning = 1;
	DepthAlwaysAvailable = (tri.dwZCmpCaps & D3DPCMPCAPS_ALWAYS) != 0 ? 1 : 0;
	FogVertexCapable = (tri.dwRasterCaps & D3DPRASTERCAPS_FOGVERTEX) != 0 ? 1 : 0;
	DDSCAPS2 caps = {};
	(void)PrimarySurface->GetCaps(&caps);
	GammaAvailable = (caps.dwCaps2 & DDCAPS2_PRIMARYGAMMA) != 0 ? 1 : 0;
	ColorScale = 255.0f;
	TexCoordScale = 1.0f;
	PickWinding = 1;
	SetInitialState();

	// Screen y grows downward: the y scale is negative.
	const i32 halfWidth = mode->Width / 2;
	// Both scales come from half the width, so a unit covers as many pixels down as across. For
	// 800 x 600 the scales are 400 and -400 and the half height is 300.
	ScreenScaleX = static_cast<float>(halfWidth);
	ScreenScaleY = -static_cast<float>(halfWidth);
	ScreenHalfHeight = static_cast<float>(mode->Height / 2);

	// The stub goes in first, so that the slot is valid even when the caps query below fails.
	CRenderDriver::SetGamma = Direct3DSetGammaNone;
	DDCAPS driverCaps = {};
	if (SUCCEEDED(DirectDraw4->GetCaps(&driverCaps, nullptr)) && (driverCaps.dwCaps2 & DDCAPS2_CERTIFIED) != 0)
	{
		CRenderDriver::SetGamma = Direct3DSetGamma;
	}
	return 1;
}

// Releases in the reverse direction of the start: the viewport, material and device before the
// surfaces they use, and the surfaces before the DirectDraw objects.
void StopDirect3D()
{
	DriverRunning = 0;
	ReleaseRef(Viewport3D);
	ReleaseRef(BackgroundMaterial);
	ReleaseRef(Device3D);
	ReleaseRef(DepthBuffer);
	ReleaseRef(BackBuffer);
	ReleaseRef(PrimarySurface);
	ReleaseRef(Direct3D3);
	// The cooperative level and desktop mode can only be restored through DirectDraw4, so this
	// precedes its release. It is skipped when the start failed before that object existed.
	if (DirectDraw4 != nullptr)
	{
		(void)DirectDraw4->SetCooperativeLevel(Direct3DWindow, DDSCL_NORMAL);
		(void)DirectDraw4->RestoreDisplayMode();
		SetWindowedMode();
	}
	ReleaseRef(DirectDraw4);
	ReleaseRef(DirectDraw);
}

i32 Direct3DBeginFrame(const float* colour, i32 clear)
{
	// Resets the depth range even when there is no device, so a range set during one frame does
	// not carry into the next.
	DepthNear = 0.0f;
	DepthFar = 1.0f;
	DepthOffsetD3D = 0.0f;
	DepthScaleD3D = 1.0f;
	if (Device3D == nullptr)
	{
		return 0;
	}
	bool restored = false;
	for (IDirectDrawSurface4* surface : {PrimarySurface, BackBuffer, DepthBuffer})
	{
		if (surface != nullptr && surface->IsLost() == DDERR_SURFACELOST)
		{
			LastResult = surface->Restore();
			restored = true;
		}
	}
	if (restored)
	{
		// After a restore the device copies hold nothing: every image leaves card memory.
		RenderServices.unloadResidentImages();
	}
	if (!Check(Device3D->BeginScene()))
	{
		return 0;
	}
	if (clear != 0 && colour != nullptr)
	{
		const D3DRECT rect = {0, 0, ScreenWidth, ScreenHeight};
		// Packs alpha, red, green and blue from the top byte down, while the array is ordered red,
		// green, blue, alpha: {255, 128, 0, 255} becomes 0xFFFF8000.
		const u32 word =
			Truncated(colour[3]) << 24 | Truncated(colour[0]) << 16 | Truncated(colour[1]) << 8 | Truncated(colour[2]);
		// Colour and depth are cleared together. Depth 1.0 is the far end, so the first pixel
		// drawn at any spot passes the less-or-equal test.
		LastResult = Viewport3D->Clear2(1, &rect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, word, 1.0f, 0);
	}
	return 1;
}

i32 Direct3DEndFrame(i32 present)
{
	// A scene that cannot be closed is not presented, and the previous picture stays on screen.
	if (Device3D == nullptr || !Retry([] { return Device3D->EndScene(); }))
	{
		return 0;
	}
	if (present == 0)
	{
		return 0;
	}
	if (FullScreenActive != 0)
	{
		(void)Retry([] { return PrimarySurface->Flip(nullptr, DDFLIP_WAIT); });
		return 0;
	}
	// The window's frame buffer is the primary: the back buffer goes to its client area's top-left corner.
	D3DRECT rect = {0, 0, ScreenWidth, ScreenHeight};
	(void)Retry([&rect] { return PrimarySurface->BltFast(0, 0, BackBuffer, &rect, DDBLTFAST_WAIT); });
	return 0;
}

void Direct3DSetBlendNone()
{
	SetState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
}

void Direct3DSetBlendAdditive()
{
	SetState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
	SetState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
	SetState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
}

// Weights the new pixel by its alpha and the old one by the rest: at alpha 64 of 255, about a
// quarter new and three quarters old.
void Direct3DSetBlendAlpha()
{
	SetState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
	SetState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
	SetState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void Direct3DSetDepthWrite(i32 on)
{
	SetState(D3DRENDERSTATE_ZWRITEENABLE, on != 0 ? 1 : 0);
}

void Direct3DSetDepthTest(i32 on)
{
	SetState(D3DRENDERSTATE_ZFUNC, on != 0 ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
}

void Direct3DSetTextureWrap(i32 on)
{
	SetStage(D3DTSS_ADDRESS, on != 0 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
}

void Direct3DSetFog(i32 on)
{
	SetState(D3DRENDERSTATE_FOGENABLE, on != 0 ? 1 : 0);
}

void Direct3DSetFogColor(const float* rgb)
{
	if (rgb != nullptr)
	{
		// Each channel is at most 255, so the sums cannot carry into the next byte: {128, 128,
		// 255} gives 0x8080FF.
		SetState(D3DRENDERSTATE_FOGCOLOR, (Truncated(rgb[0]) << 16) + (Truncated(rgb[1]) << 8) + Truncated(rgb[2]));
	}
}

void Direct3DSetBilinearFilter(i32 on)
{
	SetStage(D3DTSS_MAGFILTER, on != 0 ? D3DTFG_LINEAR : D3DTFG_POINT);
	SetStage(D3DTSS_MINFILTER, on != 0 ? D3DTFN_LINEAR : D3DTFN_POINT);
}

void Direct3DSetDither(i32 on)
{
	SetState(D3DRENDERSTATE_DITHERENABLE, on != 0 ? 1 : 0);
}

void Direct3DSetDepthRange(float nearZ, float farZ)
{
	DepthNear = nearZ;
	DepthFar = farZ;
	DepthOffsetD3D = nearZ;
	// A depth d in 0..1 maps to offset + d * scale. For near 0.25 and far 0.75 the scale is 0.5,
	// so 0 lands on 0.25 and 1 on 0.75.
	DepthScaleD3D = farZ - nearZ;
}

i32 Direct3DHasFogCoordinates()
{
	return FogVertexCapable;
}

// Fills all 256 entries of the three channels with a power curve of exponent 1 / gamma. A gamma of
// 1 gives a straight line; a gamma of 2 lifts entry 64 from about a quarter to about half of
// 65535. For positive gammas the ends stay at 0 and 65535.
void BuildGammaRamp(float red, float green, float blue, DDGAMMARAMP* ramp)
{
	const float gamma[3] = {red, green, blue};
	u16* channels[3] = {ramp->red, ramp->green, ramp->blue};
	for (i32 c = 0; c < 3; ++c)
	{
		for (i32 i = 0; i < 256; ++i)
		{
			float value = std::pow(static_cast<float>(i) / 255.0f, 1.0f / gamma[c]) * 65535.0f;
			// Catches NaN as well as negative values, because converting either to u16 is
			// undefined.
			if (!(value > 0.0f))
			{
				value = 0.0f;
			}
			if (value > 65535.0f)
			{
				value = 65535.0f;
			}
			channels[c][i] = static_cast<u16>(value);
		}
	}
}

i32 Direct3DSetGamma(float red, float green, float blue)
{
	IDirectDrawGammaControl* control = nullptr;
	if (PrimarySurface == nullptr || !Check(PrimarySurface->QueryGammaControl(&control)))
	{
		return 0;
	}
	DDGAMMARAMP ramp;
	BuildGammaRamp(red, green, blue, &ramp);
	const bool ok = Check(control->SetGammaRamp(0, &ramp));
	// The query handed over a reference, so it is given back whether or not the ramp was accepted;
	// the outcome is already kept in ok.
	control->Release();
	return ok ? 1 : 0;
}

i32 Direct3DSetGammaNone(float, float, float)
{
	return 0;
}
