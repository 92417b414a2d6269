/** @file
 * DirectDraw's display drivers, surfaces and gamma ramp. Direct3D, its textures, viewports, materials and devices are
 * in platform/D3dDevice.cpp.
 */
#include "platform/D3d.h"

#include "platform/D3dInternal.h"
#include "platform/Gl.h"
#include "platform/WindowSdl.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <SDL.h>

CD3dTestHooks D3dTestHooks;
const D3dGuid IID_IDirect3DNullDevice = {{0x4E, 0x55, 0x4C, 0x4C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};

bool operator==(const D3dGuid& a, const D3dGuid& b)
{
	return std::memcmp(a.Bytes, b.Bytes, sizeof(a.Bytes)) == 0;
}

using namespace D3dInternal;

namespace
{
constexpr const char* DisplayDriverDescription = "Primary Display Driver";
constexpr const char* DisplayDriverName = "display";

// Head of a doubly linked list through all existing surfaces. The constructor puts each surface at
// the front, the destructor unlinks it, and D3dLoseSurfaces walks it. The list holds no
// references, so it never keeps a surface alive.
CDirectDrawSurface* LiveSurfaces = nullptr;

// The three frame-buffer formats.
DDPIXELFORMAT FrameFormat(u32 bits)
{
	if (bits == 16)
	{
		return MakeFormat(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0);
	}
	if (bits == 24)
	{
		return MakeFormat(DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0);
	}
	return MakeFormat(DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0);
}

// Sizes of the modes every device lists, besides the desktop's own.
struct CModeSize
{
	u32 width, height;
};
constexpr CModeSize StandardModes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
constexpr u32 ModeDepths[] = {8, 16, 32};

i32 LowestBit(u32 mask)
{
	return mask == 0 ? 0 : __builtin_ctz(mask);
}

i32 BitCount(u32 mask)
{
	return __builtin_popcount(mask);
}

// An 8-bit channel value placed into a mask, its lowest bits dropped.
u32 ToMask(u32 value, u32 mask)
{
	const i32 n = BitCount(mask);
	if (n == 0)
	{
		return 0;
	}
	// Drops or adds low bits so the value fits the mask's width, then shifts it to the mask's
	// place. The mask's bits must be contiguous. With 0xF800 (5 bits) a value of 200 becomes 200
	// >> 3 = 25, then 25 << 11 = 0xC800.
	const u32 top = n >= 8 ? value << (n - 8) : value >> (8 - n);
	return (top << LowestBit(mask)) & mask;
}

// A masked channel widened to 8 bits by repeating its bits; a missing channel reads as @p missing.
u32 FromMask(u32 pixel, u32 mask, u32 missing)
{
	const i32 n = BitCount(mask);
	if (n == 0)
	{
		return missing;
	}
	u32 v = (pixel & mask) >> LowestBit(mask);
	if (n >= 8)
	{
		return v >> (n - 8);
	}
	u32 out = 0;
	// Each pass lays another copy of the n bits directly below the last one until all 8 are
	// filled, so full intensity comes out as 255. A 5-bit 25 gives 25 << 3 = 200, then 25 >> 2 =
	// 6, together 206; the next shift, -7, ends the loop.
	for (i32 shift = 8 - n; shift > -n; shift -= n)
	{
		out |= shift >= 0 ? v << shift : v >> -shift;
	}
	return out & 0xFF;
}

void WritePixel(u8* p, u32 bytes, u32 value)
{
	for (u32 k = 0; k < bytes; ++k)
	{
		p[k] = static_cast<u8>(value >> (8 * k));
	}
}

// RGBA bytes (red first, as OpenGL reads and takes them) to and from a surface pixel.
u32 PackRgba(const DDPIXELFORMAT& f, const u8* rgba)
{
	return ToMask(rgba[0], f.dwRBitMask) | ToMask(rgba[1], f.dwGBitMask) | ToMask(rgba[2], f.dwBBitMask) |
		   ToMask(rgba[3], f.dwRGBAlphaBitMask);
}

// The display driver exists only where the video system can draw with OpenGL (not under a display without it).
bool DisplayDrawsWithOpenGl()
{
	// Loading the default OpenGL library serves only as a test, so it is unloaded again at once.
	// The video check comes first because SDL can load the library only for a started video
	// system.
	if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GL_LoadLibrary(nullptr) != 0)
	{
		return false;
	}
	SDL_GL_UnloadLibrary();
	return true;
}

bool LoadGl()
{
	// A loaded library marks the entry points as looked up, so repeated calls return at once. A
	// failed setup must therefore go through UnloadGl, which resets the mark.
	if (Gl.library != nullptr)
	{
		return true;
	}
	Gl.library = GlLoadLibrary("libGL.so.1");
	if (Gl.library == nullptr)
	{
		return false;
	}
	for (i32 i = 0; i < GlEntryPointCount; ++i)
	{
		*GlEntryPoints[i].Address = GlGetProcAddress(Gl.library, GlEntryPoints[i].Name);
	}
	Gl.fogCoord = reinterpret_cast<FogCoordFn>(GlGetProcAddress(Gl.library, "glFogCoordf"));
	Gl.scissor = reinterpret_cast<ScissorFn>(GlGetProcAddress(Gl.library, "glScissor"));
	return true;
}

void UnloadGl()
{
	if (Gl.library == nullptr)
	{
		return;
	}
	// The order matters: the batch is discarded while the context still exists, the context is
	// released before it is deleted, and the entry points are cleared before the library holding
	// their code goes. Resetting Gl last also forgets the owner, so a later primary surface can
	// start again from nothing.
	if (Gl.batch != nullptr)
	{
		Gl.batch->Discard();
	}
	GlMakeCurrent(nullptr, nullptr);
	if (Gl.context != nullptr)
	{
		GlDeleteContext(Gl.context);
	}
	GlClearEntryPoints();
	GlFreeLibrary(Gl.library);
	Gl = CGlState{};
}
} // namespace

namespace D3dInternal
{
CGlState Gl;

u32 BytesPerPixel(const DDPIXELFORMAT& f)
{
	return (f.dwRGBBitCount + 7) / 8;
}

u32 ReadPixel(const u8* p, u32 bytes)
{
	switch (bytes)
	{
	case 2:
		return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8;
	case 3:
		return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16;
	case 4:
		return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
			   static_cast<u32>(p[3]) << 24;
	default:
		return p[0];
	}
}

void UnpackRgba(const DDPIXELFORMAT& f, u32 pixel, u8* rgba)
{
	rgba[0] = static_cast<u8>(FromMask(pixel, f.dwRBitMask, 0));
	rgba[1] = static_cast<u8>(FromMask(pixel, f.dwGBitMask, 0));
	rgba[2] = static_cast<u8>(FromMask(pixel, f.dwBBitMask, 0));
	// The alpha mask counts only with the alpha flag set; otherwise a mask of 0 is passed and
	// FromMask answers 255, fully opaque.
	rgba[3] = static_cast<u8>(FromMask(pixel, (f.dwFlags & DDPF_ALPHAPIXELS) ? f.dwRGBAlphaBitMask : 0, 255));
}

// Height of the window's drawable: OpenGL counts rows from its bottom.
i32 WindowHeight(WindowHandle window)
{
	i32 w = 0;
	i32 h = 0;
	GetWindowClientSize(window, &w, &h);
	return h;
}

// Does nothing while no batch is set. Callers here run it before they swap, read back or draw over
// the frame and before they delete a texture, so that drawing still queued comes first.
void FlushDeviceBatch()
{
	if (Gl.batch != nullptr)
	{
		Gl.batch->Flush();
	}
}
} // namespace D3dInternal

u32 CD3dObject::AddRef()
{
	return ++references;
}

u32 CD3dObject::Release()
{
	// The new count is copied first, because the member no longer exists once the object has
	// deleted itself.
	const u32 left = --references;
	if (left == 0)
	{
		delete this;
	}
	return left;
}

// Only the flag changes; pixel memory and textures stay. From then on Lock, Flip and BltFast
// answer DDERR_SURFACELOST until Restore clears the flag surface by surface.
void D3dLoseSurfaces()
{
	for (CDirectDrawSurface* s = LiveSurfaces; s != nullptr; s = s->nextLive)
	{
		s->lost = true;
	}
}

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, u32)
{
	if (callback == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	// Without a usable display the call still succeeds but the callback is not run, so the caller
	// sees an empty list rather than an error.
	if (!DisplayDrawsWithOpenGl())
	{
		return DD_OK;
	}
	(void)callback(nullptr, DisplayDriverDescription, DisplayDriverName, context, nullptr);
	return DD_OK;
}

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context)
{
	if (callback == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	if (!DisplayDrawsWithOpenGl())
	{
		return DD_OK;
	}
	(void)callback(nullptr, DisplayDriverDescription, DisplayDriverName, context);
	return DD_OK;
}

HRESULT DirectDrawCreate(const D3dGuid* guid, CDirectDraw** out, void*)
{
	if (out == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*out = nullptr;
	// Only the primary display driver exists.
	if (guid != nullptr)
	{
		const D3dGuid zero = {};
		if (!(*guid == zero))
		{
			return DDERR_NODIRECTDRAWHW;
		}
	}
	*out = new CDirectDraw();
	return DD_OK;
}

CDirectDraw::CDirectDraw() = default;

CDirectDraw::~CDirectDraw()
{
	// OpenGL is shared through Gl, and only the object that brought it up takes it down. Surfaces
	// and gamma controls each hold a reference to their CDirectDraw, so this cannot run before
	// they are gone.
	if (Gl.owner == this)
	{
		UnloadGl();
	}
}

HRESULT CDirectDraw::QueryDirectDraw2(CDirectDraw** out)
{
	return QueryDirectDraw4(out);
}

HRESULT CDirectDraw::QueryDirectDraw4(CDirectDraw** out)
{
	if (out == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	AddRef();
	*out = this;
	return DD_OK;
}

HRESULT CDirectDraw::QueryDirect3D3(CDirect3D** out)
{
	if (out == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*out = new CDirect3D(this);
	return DD_OK;
}

HRESULT CDirectDraw::SetCooperativeLevel(WindowHandle newWindow, u32 flags)
{
	// Exclusive mode needs a window in this very call, even if an earlier call gave one. Without
	// the exclusive flag a null window is accepted and keeps the stored one.
	if ((flags & DDSCL_EXCLUSIVE) != 0 && newWindow == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	if (newWindow != nullptr)
	{
		window = newWindow;
	}
	cooperativeFlags = flags;
	fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
	return DD_OK;
}

HRESULT CDirectDraw::SetDisplayMode(u32 width, u32 height, u32 bitsPerPixel, u32, u32)
{
	if ((cooperativeFlags & DDSCL_EXCLUSIVE) == 0 || window == nullptr)
	{
		return DDERR_NOEXCLUSIVEMODE;
	}
	if (width == 0 || height == 0 || width > 16384 || height > 16384)
	{
		return DDERR_INVALIDMODE;
	}
	if (SetWindowFullScreen(window, static_cast<i32>(width), static_cast<i32>(height),
							static_cast<i32>(bitsPerPixel)) == 0)
	{
		return DDERR_INVALIDMODE;
	}
	// Recorded only after the window has switched, so a refused mode leaves the earlier one in
	// force for GetDisplayMode and for the size of a new primary surface.
	modeWidth = width;
	modeHeight = height;
	modeBits = bitsPerPixel;
	modeSet = true;
	return DD_OK;
}

HRESULT CDirectDraw::RestoreDisplayMode()
{
	if (modeSet && window != nullptr)
	{
		SDL_SetWindowFullscreen(GetSdlWindow(window), 0);
	}
	modeSet = false;
	return DD_OK;
}

HRESULT CDirectDraw::GetDisplayMode(DDSURFACEDESC2* desc)
{
	if (desc == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*desc = DDSURFACEDESC2{};
	desc->dwSize = sizeof(*desc);
	desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
	u32 width = 640;
	u32 height = 480;
	u32 bits = 32;
	SDL_DisplayMode mode;
	if (modeSet)
	{
		width = modeWidth;
		height = modeHeight;
		bits = modeBits;
	}
	else if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0)
	{
		width = static_cast<u32>(mode.w);
		height = static_cast<u32>(mode.h);
		// A 24-bit colour in 32-bit words is a 32-bit mode.
		const u32 b = static_cast<u32>(SDL_BYTESPERPIXEL(mode.format)) * 8;
		bits = b == 16 || b == 24 ? b : 32;
	}
	desc->dwWidth = width;
	desc->dwHeight = height;
	desc->ddpfPixelFormat = FrameFormat(bits);
	return DD_OK;
}

HRESULT CDirectDraw::EnumDisplayModes(u32, DDSURFACEDESC2*, void* context, LPDDENUMMODESCALLBACK2 callback)
{
	if (callback == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	// The filter argument is ignored and nothing is checked against the monitor: 4 sizes in 3
	// depths give 12 entries, grouped by size. A cancel from the callback ends the whole listing,
	// the extra modes included, and still counts as success.
	for (const CModeSize& size : StandardModes)
	{
		for (u32 bits : ModeDepths)
		{
			DDSURFACEDESC2 desc = {};
			desc.dwSize = sizeof(desc);
			desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH;
			desc.dwWidth = size.width;
			desc.dwHeight = size.height;
			desc.dwRefreshRate = 60;
			desc.lPitch = static_cast<i32>(size.width * ((bits + 7) / 8));
			desc.ddpfPixelFormat =
				bits == 8 ? MakeFormat(DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0) : FrameFormat(bits);
			if (callback(&desc, context) == DDENUMRET_CANCEL)
			{
				return DD_OK;
			}
		}
	}
	for (i32 i = 0; D3dTestHooks.ExtraModes != nullptr && i < D3dTestHooks.ExtraModeCount; ++i)
	{
		const u32* mode = D3dTestHooks.ExtraModes[i];
		DDSURFACEDESC2 desc = {};
		desc.dwSize = sizeof(desc);
		desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
		desc.dwWidth = mode[0];
		desc.dwHeight = mode[1];
		desc.ddpfPixelFormat =
			mode[2] == 8 ? MakeFormat(DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0) : FrameFormat(mode[2]);
		// FrameFormat turns an unknown depth into 32 bits, so the count is written again to report
		// the depth just as the entry gives it.
		desc.ddpfPixelFormat.dwRGBBitCount = mode[2];
		if (callback(&desc, context) == DDENUMRET_CANCEL)
		{
			break;
		}
	}
	return DD_OK;
}

HRESULT CDirectDraw::GetCaps(DDCAPS* driver, DDCAPS* emulation)
{
	DDCAPS caps = {};
	caps.dwSize = sizeof(caps);
	caps.dwCaps2 = DDCAPS2_CERTIFIED | DDCAPS2_CANRENDERWINDOWED;
	caps.dwVidMemTotal = 64u << 20;
	caps.dwVidMemFree = 64u << 20;
	if (driver != nullptr)
	{
		*driver = caps;
	}
	if (emulation != nullptr)
	{
		*emulation = caps;
	}
	return DD_OK;
}

HRESULT CDirectDraw::CreateSurface(DDSURFACEDESC2* request, CDirectDrawSurface** out, void*)
{
	if (request == nullptr || out == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*out = nullptr;
	// Works on a copy, so the caller's request stays as it was. A primary surface is bound to the
	// window and brings up OpenGL; every other kind takes the second half, which checks size and
	// depth and builds the mip chain.
	DDSURFACEDESC2 desc = *request;
	const u32 caps = desc.ddsCaps.dwCaps;
	if ((caps & DDSCAPS_PRIMARYSURFACE) != 0)
	{
		if (window == nullptr)
		{
			return DDERR_NOEXCLUSIVEMODE;
		}
		DDSURFACEDESC2 mode = {};
		(void)GetDisplayMode(&mode);
		i32 w = 0;
		i32 h = 0;
		GetWindowClientSize(window, &w, &h);
		desc.dwWidth = modeSet ? modeWidth : static_cast<u32>(w);
		desc.dwHeight = modeSet ? modeHeight : static_cast<u32>(h);
		desc.ddpfPixelFormat = mode.ddpfPixelFormat;
		desc.ddsCaps.dwCaps2 = 0;
		if (!D3dTestHooks.NoGamma && IsGammaRampAvailable(window) != 0)
		{
			// QueryGammaControl tests this flag later, so whether a control can be had is decided
			// here, once per primary surface.
			desc.ddsCaps.dwCaps2 |= DDCAPS2_PRIMARYGAMMA;
		}
		// The primary is the window's frame buffer: it needs a rendering context of the mode's colour depth.
		if (Gl.context == nullptr)
		{
			if (!LoadGl())
			{
				return DDERR_NODIRECTDRAWHW;
			}
			// Marks whose destructor unloads OpenGL. A later primary surface finds the context in
			// place and reuses it, and the owner stays the same.
			Gl.owner = this;
			const u32 bits = mode.ddpfPixelFormat.dwRGBBitCount;
			const i32 index = bits == 16 ? 1 : (bits == 24 ? 2 : 3);
			CPixelFormatDescriptor pfd = {};
			if (GlDescribePixelFormat(window, index, sizeof(pfd), &pfd) == 0 ||
				GlSetPixelFormat(window, index, &pfd) == 0)
			{
				// Undoing everything lets the next attempt start afresh, since LoadGl would
				// otherwise take the library as ready.
				UnloadGl();
				return DDERR_NODIRECTDRAWHW;
			}
			Gl.context = GlCreateContext(window);
			if (Gl.context == nullptr || GlMakeCurrent(window, Gl.context) == 0)
			{
				UnloadGl();
				return DDERR_NODIRECTDRAWHW;
			}
		}
		CDirectDrawSurface* primary = new CDirectDrawSurface(this, desc);
		if ((desc.dwFlags & DDSD_BACKBUFFERCOUNT) != 0 && desc.dwBackBufferCount > 0)
		{
			DDSURFACEDESC2 back = desc;
			back.ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
			back.ddsCaps.dwCaps2 = 0;
			// One back buffer is made for any count above 0. Its first reference belongs to the
			// primary, whose destructor releases it.
			primary->attached = new CDirectDrawSurface(this, back);
		}
		*out = primary;
		return DD_OK;
	}
	if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || desc.dwWidth == 0 ||
		desc.dwHeight == 0 || desc.dwWidth > 8192 || desc.dwHeight > 8192)
	{
		return DDERR_INVALIDPARAMS;
	}
	if ((desc.dwFlags & DDSD_PIXELFORMAT) == 0)
	{
		DDSURFACEDESC2 mode = {};
		(void)GetDisplayMode(&mode);
		desc.ddpfPixelFormat = mode.ddpfPixelFormat;
		desc.dwFlags |= DDSD_PIXELFORMAT;
	}
	const u32 bits = desc.ddpfPixelFormat.dwRGBBitCount;
	if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
	{
		return DDERR_INVALIDPARAMS;
	}
	// A mip chain: each level a surface of half the size, attached to the one above.
	u32 levels = 1;
	if ((desc.dwFlags & DDSD_MIPMAPCOUNT) != 0 && (caps & DDSCAPS_MIPMAP) != 0)
	{
		levels = desc.dwMipMapCount == 0 ? 1 : desc.dwMipMapCount;
		if (levels > 16)
		{
			return DDERR_INVALIDPARAMS;
		}
	}
	CDirectDrawSurface* top = new CDirectDrawSurface(this, desc);
	CDirectDrawSurface* above = top;
	for (u32 level = 1; level < levels; ++level)
	{
		// Each level starts from the description of the one above and halves both sides, never
		// below 1. A 64 x 16 chain of 5 levels runs 64 x 16, 32 x 8, 16 x 4, 8 x 2, 4 x 1. Once
		// the top is destroyed, the rest is released through the attached links.
		DDSURFACEDESC2 next = above->desc;
		next.dwWidth = next.dwWidth > 1 ? next.dwWidth / 2 : 1;
		next.dwHeight = next.dwHeight > 1 ? next.dwHeight / 2 : 1;
		next.dwMipMapCount = levels - level;
		above->attached = new CDirectDrawSurface(this, next);
		above = above->attached;
	}
	*out = top;
	return DD_OK;
}

CDirectDrawSurface::CDirectDrawSurface(CDirectDraw* owner_, const DDSURFACEDESC2& desc_) : owner(owner_), desc(desc_)
{
	owner->AddRef();
	desc.dwSize = sizeof(desc);
	desc.lpSurface = nullptr;
	desc.dwFlags |= DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH;
	const u32 bytes = BytesPerPixel(desc.ddpfPixelFormat);
	// Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes are 15, and (15 + 3) & ~3 =
	// 16. Walk rows by this pitch, not by width times pixel size.
	desc.lPitch = static_cast<i32>((desc.dwWidth * bytes + 3) & ~3u);
	// Frame buffers live in the window and depth buffers need no memory here, so neither gets any;
	// Lock refuses a surface without it. Other surfaces start zeroed.
	if (!IsFrameBuffer() && (desc.ddsCaps.dwCaps & DDSCAPS_ZBUFFER) == 0)
	{
		pixels = static_cast<u8*>(std::calloc(static_cast<std::size_t>(desc.lPitch) * desc.dwHeight, 1));
	}
	nextLive = LiveSurfaces;
	if (LiveSurfaces != nullptr)
	{
		LiveSurfaces->previousLive = this;
	}
	LiveSurfaces = this;
}

CDirectDrawSurface::~CDirectDrawSurface()
{
	if (attached != nullptr)
	{
		attached->Release();
	}
	if (depth != nullptr)
	{
		depth->Release();
	}
	// A texture name can be deleted only while the context and the entry point exist; UnloadGl may
	// have removed both before. The flush lets queued drawing use the texture first.
	if (texture != 0 && Gl.context != nullptr && glDeleteTextures != nullptr)
	{
		FlushDeviceBatch();
		++Gl.textureGeneration;
		glDeleteTextures(1, &texture);
	}
	std::free(pixels);
	if (previousLive != nullptr)
	{
		previousLive->nextLive = nextLive;
	}
	else
	{
		LiveSurfaces = nextLive;
	}
	if (nextLive != nullptr)
	{
		nextLive->previousLive = previousLive;
	}
	// This comes last because it may delete the owner and with it the OpenGL state used above.
	owner->Release();
}

bool CDirectDrawSurface::IsFrameBuffer() const
{
	const u32 caps = desc.ddsCaps.dwCaps;
	// The last case is an off-screen render target, which stands for the window's frame buffer too
	// and therefore owns no pixel memory.
	return (caps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_BACKBUFFER)) != 0 ||
		   ((caps & DDSCAPS_3DDEVICE) != 0 && (caps & DDSCAPS_OFFSCREENPLAIN) != 0);
}

HRESULT CDirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC2* out)
{
	if (out == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*out = desc;
	out->lpSurface = nullptr;
	return DD_OK;
}

HRESULT CDirectDrawSurface::GetCaps(DDSCAPS2* caps)
{
	if (caps == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*caps = desc.ddsCaps;
	return DD_OK;
}

HRESULT CDirectDrawSurface::GetAttachedSurface(DDSCAPS2* caps, CDirectDrawSurface** out)
{
	if (caps == nullptr || out == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*out = nullptr;
	CDirectDrawSurface* found = nullptr;
	// A request with the depth flag looks at the depth buffer alone. Otherwise the attached
	// surface must have every capability asked for, so a mask of 0 matches whatever is attached.
	// The caller owns the reference added below.
	if ((caps->dwCaps & DDSCAPS_ZBUFFER) != 0)
	{
		found = depth;
	}
	else if (attached != nullptr && (attached->desc.ddsCaps.dwCaps & caps->dwCaps) == caps->dwCaps)
	{
		found = attached;
	}
	if (found == nullptr)
	{
		return DDERR_NOTFOUND;
	}
	found->AddRef();
	*out = found;
	return DD_OK;
}

HRESULT CDirectDrawSurface::AddAttachedSurface(CDirectDrawSurface* surface)
{
	// Takes one depth buffer for the surface's lifetime, of exactly the same size; the reference
	// is dropped in the destructor.
	if (surface == nullptr || (surface->desc.ddsCaps.dwCaps & DDSCAPS_ZBUFFER) == 0 || depth != nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	if (surface->desc.dwWidth != desc.dwWidth || surface->desc.dwHeight != desc.dwHeight)
	{
		return DDERR_INVALIDPARAMS;
	}
	surface->AddRef();
	depth = surface;
	return DD_OK;
}

HRESULT CDirectDrawSurface::Lock(D3DRECT* rect, DDSURFACEDESC2* out, u32, void*)
{
	if (out == nullptr || rect != nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	if (lost)
	{
		return DDERR_SURFACELOST;
	}
	if (pixels == nullptr)
	{
		return DDERR_UNSUPPORTED;
	}
	if (locked)
	{
		return DDERR_SURFACEBUSY;
	}
	locked = true;
	*out = desc;
	out->lpSurface = pixels;
	return DD_OK;
}

HRESULT CDirectDrawSurface::Unlock(D3DRECT*)
{
	if (!locked)
	{
		return DDERR_NOTLOCKED;
	}
	locked = false;
	return DD_OK;
}

HRESULT CDirectDrawSurface::IsLost()
{
	return lost ? DDERR_SURFACELOST : DD_OK;
}

HRESULT CDirectDrawSurface::Restore()
{
	if (D3dTestHooks.DeviceGone)
	{
		return DDERR_SURFACELOST;
	}
	// A restored surface keeps its memory but not its contents; a device texture must be loaded again.
	lost = false;
	if (texture != 0 && Gl.context != nullptr)
	{
		// Queued drawing gets the old texture before it goes; name 0 then tells that none is
		// loaded. Attached and depth surfaces have flags of their own and need their own Restore.
		FlushDeviceBatch();
		++Gl.textureGeneration;
		glDeleteTextures(1, &texture);
		texture = 0;
	}
	return DD_OK;
}

HRESULT CDirectDrawSurface::Flip(CDirectDrawSurface*, u32)
{
	if (D3dTestHooks.DeviceGone || lost)
	{
		return DDERR_SURFACELOST;
	}
	if ((desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) == 0 || attached == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	FlushDeviceBatch();
	return GlSwapBuffers(owner->Window()) != 0 ? DD_OK : DDERR_GENERIC;
}

HRESULT CDirectDrawSurface::BltFast(u32 x, u32 y, CDirectDrawSurface* source, D3DRECT* rect, u32)
{
	if (D3dTestHooks.DeviceGone || lost)
	{
		return DDERR_SURFACELOST;
	}
	if (source == nullptr || source->lost)
	{
		return DDERR_SURFACELOST;
	}
	D3DRECT r = {0, 0, static_cast<i32>(source->desc.dwWidth), static_cast<i32>(source->desc.dwHeight)};
	if (rect != nullptr)
	{
		r = *rect;
	}
	if (r.x1 < 0 || r.y1 < 0 || r.x2 <= r.x1 || r.y2 <= r.y1 || r.x2 > static_cast<i32>(source->desc.dwWidth) ||
		r.y2 > static_cast<i32>(source->desc.dwHeight))
	{
		return DDERR_INVALIDPARAMS;
	}
	const u32 w = static_cast<u32>(r.x2 - r.x1);
	const u32 h = static_cast<u32>(r.y2 - r.y1);
	// The path depends on both ends: frame buffer to primary swaps the window and ignores the
	// position, memory to primary draws a picture, and a destination with memory is filled by
	// read-back or by row copy.
	if ((desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0 && source->IsFrameBuffer())
	{
		// The back buffer shown in the window.
		FlushDeviceBatch();
		return GlSwapBuffers(owner->Window()) != 0 ? DD_OK : DDERR_GENERIC;
	}
	if ((desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0 && source->pixels != nullptr)
	{
		// A picture from memory onto the screen (a video frame): drawn into the window and shown at once.
		return DrawToWindow(x, y, *source, r) ? DD_OK : DDERR_GENERIC;
	}
	if (pixels == nullptr || x + w > desc.dwWidth || y + h > desc.dwHeight)
	{
		return DDERR_INVALIDPARAMS;
	}
	const u32 bytes = BytesPerPixel(desc.ddpfPixelFormat);
	if (source->IsFrameBuffer())
	{
		if (Gl.context == nullptr)
		{
			return DDERR_SURFACELOST;
		}
		// The frame buffer read back, bottom row first in OpenGL's terms.
		std::vector<u8> rgba(static_cast<std::size_t>(w) * h * 4);
		FlushDeviceBatch();
		glFinish();
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		const i32 windowHeight = WindowHeight(owner->Window());
		// OpenGL counts rows from the bottom. In a window 480 high, rows 100 to 199 start at 480 -
		// 200 = 280, and the first row read is the lowest one, so the copy below takes row h - 1
		// for the top line.
		glReadPixels(r.x1, windowHeight - r.y2, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA,
					 GL_UNSIGNED_BYTE, rgba.data());
		for (u32 row = 0; row < h; ++row)
		{
			const u8* in = rgba.data() + static_cast<std::size_t>(h - 1 - row) * w * 4;
			u8* line = pixels + static_cast<std::size_t>(y + row) * static_cast<std::size_t>(desc.lPitch) + x * bytes;
			for (u32 col = 0; col < w; ++col)
			{
				WritePixel(line + col * bytes, bytes, PackRgba(desc.ddpfPixelFormat, in + col * 4));
			}
		}
		return DD_OK;
	}
	// Rows are copied byte for byte without conversion, so both ends need the same pixel size;
	// their pitches may differ.
	if (source->pixels == nullptr || BytesPerPixel(source->desc.ddpfPixelFormat) != bytes)
	{
		return DDERR_UNSUPPORTED;
	}
	for (u32 row = 0; row < h; ++row)
	{
		std::memcpy(pixels + static_cast<std::size_t>(y + row) * static_cast<std::size_t>(desc.lPitch) + x * bytes,
					source->pixels +
						static_cast<std::size_t>(r.y1 + static_cast<i32>(row)) *
							static_cast<std::size_t>(source->desc.lPitch) +
						static_cast<u32>(r.x1) * bytes,
					static_cast<std::size_t>(w) * bytes);
	}
	return DD_OK;
}

// Converts the rectangle to RGBA, puts it into a short-lived texture, draws that at its own size
// with its corner at x, y and swaps at once. Returns false without a context or window, or when
// the swap fails.
bool CDirectDrawSurface::DrawToWindow(u32 x, u32 y, const CDirectDrawSurface& source, const D3DRECT& r)
{
	WindowHandle window = owner->Window();
	if (Gl.context == nullptr || window == nullptr)
	{
		return false;
	}
	FlushDeviceBatch();
	++Gl.textureGeneration;
	const u32 w = static_cast<u32>(r.x2 - r.x1);
	const u32 h = static_cast<u32>(r.y2 - r.y1);
	const u32 bytes = BytesPerPixel(source.desc.ddpfPixelFormat);
	std::vector<u8> rgba(static_cast<std::size_t>(w) * h * 4);
	for (u32 row = 0; row < h; ++row)
	{
		const u8* line = source.pixels + static_cast<std::size_t>(static_cast<u32>(r.y1) + row) *
											 static_cast<std::size_t>(source.desc.lPitch);
		for (u32 col = 0; col < w; ++col)
		{
			UnpackRgba(source.desc.ddpfPixelFormat, ReadPixel(line + (static_cast<u32>(r.x1) + col) * bytes, bytes),
					   rgba.data() + (static_cast<std::size_t>(row) * w + col) * 4);
		}
	}
	i32 windowWidth = 0;
	i32 windowHeight = 0;
	GetWindowClientSize(window, &windowWidth, &windowHeight);
	glViewport(0, 0, windowWidth, windowHeight);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	// One unit is one window pixel with y growing downward, the surface's own direction. The first
	// row uploaded therefore lands at the top and needs no flip.
	glOrtho(0.0, windowWidth, windowHeight, 0.0, 0.0, -1.0);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_BLEND);
	glDisable(GL_FOG);
	GLuint name = 0;
	glGenTextures(1, &name);
	glBindTexture(GL_TEXTURE_2D, name);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
				 GL_UNSIGNED_BYTE, rgba.data());
	// The default minifying filter expects mip levels; with only level 0 loaded the texture would
	// be incomplete and texturing would have no effect.
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_NEAREST));
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_NEAREST));
	glEnable(GL_TEXTURE_2D);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
	const float left = static_cast<float>(x);
	const float top = static_cast<float>(y);
	const float right = left + static_cast<float>(w);
	const float bottom = top + static_cast<float>(h);
	glBegin(GL_TRIANGLE_FAN);
	glTexCoord2f(0.0f, 0.0f);
	glVertex3f(left, top, 0.0f);
	glTexCoord2f(1.0f, 0.0f);
	glVertex3f(right, top, 0.0f);
	glTexCoord2f(1.0f, 1.0f);
	glVertex3f(right, bottom, 0.0f);
	glTexCoord2f(0.0f, 1.0f);
	glVertex3f(left, bottom, 0.0f);
	glEnd();
	glDisable(GL_TEXTURE_2D);
	glDeleteTextures(1, &name);
	return GlSwapBuffers(window) != 0;
}

HRESULT CDirectDrawSurface::QueryTexture(CDirect3DTexture** out)
{
	if (out == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*out = nullptr;
	if ((desc.ddsCaps.dwCaps & DDSCAPS_TEXTURE) == 0)
	{
		return DDERR_UNSUPPORTED;
	}
	*out = new CDirect3DTexture(this);
	return DD_OK;
}

HRESULT CDirectDrawSurface::QueryGammaControl(CDirectDrawGammaControl** out)
{
	if (out == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*out = nullptr;
	if ((desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) == 0 || (desc.ddsCaps.dwCaps2 & DDCAPS2_PRIMARYGAMMA) == 0)
	{
		return DDERR_UNSUPPORTED;
	}
	*out = new CDirectDrawGammaControl(owner);
	return DD_OK;
}

CDirectDrawGammaControl::CDirectDrawGammaControl(CDirectDraw* owner_) : owner(owner_)
{
	owner->AddRef();
}

CDirectDrawGammaControl::~CDirectDrawGammaControl()
{
	owner->Release();
}

HRESULT CDirectDrawGammaControl::SetGammaRamp(u32, const DDGAMMARAMP* ramp)
{
	if (ramp == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	u16 words[3 * 256];
	std::memcpy(words, ramp->red, sizeof(ramp->red));
	std::memcpy(words + 256, ramp->green, sizeof(ramp->green));
	std::memcpy(words + 512, ramp->blue, sizeof(ramp->blue));
	if (D3dTestHooks.NoGamma || SetWindowGammaRamp(owner->Window(), words) == 0)
	{
		return DDERR_UNSUPPORTED;
	}
	// Kept only once the window has accepted the ramp, so GetGammaRamp returns the last ramp set
	// through this object, not one read from the window.
	current = *ramp;
	return DD_OK;
}

HRESULT CDirectDrawGammaControl::GetGammaRamp(u32, DDGAMMARAMP* ramp)
{
	if (ramp == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*ramp = current;
	return DD_OK;
}
