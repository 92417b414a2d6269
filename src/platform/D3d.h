/** @file
 * DirectDraw 4 and Direct3D 3 as the Direct3D render driver uses them: display drivers and devices to enumerate,
 * surfaces (a primary with a flip chain or a windowed primary with an off-screen back buffer, a depth buffer,
 * textures with mip chains), lock and unlock with a pitch, lost surfaces and their restore, the gamma ramp, and a
 * device that draws transformed, lit vertices through viewports, render states and one texture stage.
 *
 * Plain classes with a reference count (`AddRef`/`Release`), no interface queries by identifier: each object offers
 * the few typed `Query...` calls the driver makes. Everything draws with OpenGL through the `gl` layer into the SDL
 * window given to `SetCooperativeLevel`: y grows downward in window pixels, a pixel's centre lies on whole
 * coordinates, depth compares less-or-equal by default, diffuse colour is multiplied by the texture, and the fog
 * factor of a vertex comes from the top byte of its specular colour. Surfaces keep their pixels in their own memory
 * (16-bit 565, 1555 and 4444, 32-bit 8888, 24-bit 888); the back buffer and the primary are the window's frame
 * buffer. Display modes come from SDL and a standard list; the gamma ramp is SDL's, and a display that refuses it has
 * no gamma.
 *
 * Main thread only. Results are `HRESULT` values: `DD_OK` (= `D3D_OK`) or one of the `DDERR_`/`D3DERR_` failures.
 */
#pragma once

#include "platform/GlBatch.h"
#include "platform/Types.h"
#include "platform/Window.h"

typedef i32 HRESULT;

constexpr HRESULT DD_OK = 0;
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT DDENUMRET_OK = 1;
constexpr HRESULT DDENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;
constexpr HRESULT D3DENUMRET_CANCEL = 0;
/** Failures; every one of them is negative. */
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x8876D001u);
constexpr HRESULT DDERR_NOTFOUND = static_cast<HRESULT>(0x8876D002u);
constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x8876D003u);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876D004u);
constexpr HRESULT DDERR_NOTLOCKED = static_cast<HRESULT>(0x8876D005u);
constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x8876D006u);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = static_cast<HRESULT>(0x8876D007u);
constexpr HRESULT DDERR_NODIRECTDRAWHW = static_cast<HRESULT>(0x8876D008u);
constexpr HRESULT DDERR_INVALIDMODE = static_cast<HRESULT>(0x8876D009u);
constexpr HRESULT D3DERR_SCENE_IN_SCENE = static_cast<HRESULT>(0x8876D101u);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = static_cast<HRESULT>(0x8876D102u);
constexpr HRESULT D3DERR_INVALIDVERTEXFORMAT = static_cast<HRESULT>(0x8876D103u);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x8876D104u);

[[nodiscard]] constexpr bool FAILED(HRESULT result)
{
	return result < 0;
}
[[nodiscard]] constexpr bool SUCCEEDED(HRESULT result)
{
	return result >= 0;
}

/** A 16-byte interface or device identifier. */
struct D3dGuid
{
	u8 Bytes[16];
};
static_assert(sizeof(D3dGuid) == 16, "a GUID is 16 bytes");
[[nodiscard]] bool operator==(const D3dGuid& a, const D3dGuid& b);
/** The null device that the device enumeration reports first, which the driver skips. */
extern const D3dGuid IID_IDirect3DNullDevice;

// Cooperative levels.
constexpr u32 DDSCL_FULLSCREEN = 0x1;
constexpr u32 DDSCL_NORMAL = 0x8;
constexpr u32 DDSCL_EXCLUSIVE = 0x10;

// Enumeration flags.
constexpr u32 DDENUM_ATTACHEDSECONDARYDEVICES = 0x1;
constexpr u32 DDENUM_DETACHEDSECONDARYDEVICES = 0x2;
constexpr u32 DDENUM_NONDISPLAYDEVICES = 0x4;

// Surface description fields.
constexpr u32 DDSD_CAPS = 0x1;
constexpr u32 DDSD_HEIGHT = 0x2;
constexpr u32 DDSD_WIDTH = 0x4;
constexpr u32 DDSD_PITCH = 0x8;
constexpr u32 DDSD_BACKBUFFERCOUNT = 0x20;
constexpr u32 DDSD_PIXELFORMAT = 0x1000;
constexpr u32 DDSD_MIPMAPCOUNT = 0x20000;

// Surface caps (DDSCAPS2 word 1).
constexpr u32 DDSCAPS_BACKBUFFER = 0x4;
constexpr u32 DDSCAPS_COMPLEX = 0x8;
constexpr u32 DDSCAPS_FLIP = 0x10;
constexpr u32 DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr u32 DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr u32 DDSCAPS_TEXTURE = 0x1000;
constexpr u32 DDSCAPS_3DDEVICE = 0x2000;
constexpr u32 DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr u32 DDSCAPS_VIDEOMEMORY = 0x4000;
constexpr u32 DDSCAPS_ZBUFFER = 0x20000;
constexpr u32 DDSCAPS_MIPMAP = 0x400000;
constexpr u32 DDSCAPS_ALLOCONLOAD = 0x4000000;
/** DDSCAPS2 word 2 of the primary surface: it takes a gamma ramp. */
constexpr u32 DDCAPS2_PRIMARYGAMMA = 0x20000;
/** Driver caps word 2: the driver is certified (the driver installs its gamma routine on it). */
constexpr u32 DDCAPS2_CERTIFIED = 0x1;
/** Driver caps word 2: the driver renders into a window. */
constexpr u32 DDCAPS2_CANRENDERWINDOWED = 0x80000;

// Pixel-format flags.
constexpr u32 DDPF_ALPHAPIXELS = 0x1;
constexpr u32 DDPF_ALPHA = 0x2;
constexpr u32 DDPF_PALETTEINDEXED4 = 0x8;
constexpr u32 DDPF_PALETTEINDEXED8 = 0x20;
constexpr u32 DDPF_RGB = 0x40;
constexpr u32 DDPF_ZBUFFER = 0x400;
constexpr u32 DDPF_PALETTEINDEXED1 = 0x800;
constexpr u32 DDPF_PALETTEINDEXED2 = 0x1000;

// Device render bit depths.
constexpr u32 DDBD_16 = 0x400;
constexpr u32 DDBD_24 = 0x200;
constexpr u32 DDBD_32 = 0x100;

// Flip, blit and lock flags.
constexpr u32 DDFLIP_WAIT = 0x1;
constexpr u32 DDBLTFAST_WAIT = 0x10;
constexpr u32 DDLOCK_WAIT = 0x1;

/** A pixel format (32 bytes). For `DDPF_ALPHA` formats `dwRGBBitCount` holds the alpha bit depth. */
struct DDPIXELFORMAT
{
	u32 dwSize;
	u32 dwFlags;
	u32 dwFourCC;
	u32 dwRGBBitCount;
	u32 dwRBitMask;
	u32 dwGBitMask;
	u32 dwBBitMask;
	u32 dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32, "a pixel format is 32 bytes");

struct DDSCAPS2
{
	u32 dwCaps;
	u32 dwCaps2;
	u32 dwCaps3;
	u32 dwCaps4;
};

#pragma pack(push, 4)
/** A surface description (124 bytes). `lpSurface` is set by `Lock`. */
struct DDSURFACEDESC2
{
	u32 dwSize;
	u32 dwFlags;
	u32 dwHeight;
	u32 dwWidth;
	i32 lPitch;
	u32 dwBackBufferCount;
	u32 dwMipMapCount;
	u32 dwRefreshRate;
	u32 dwAlphaBitDepth;
	u32 dwReserved;
	void* lpSurface;
	u32 dwColorKeys[6];
	DDPIXELFORMAT ddpfPixelFormat;
	DDSCAPS2 ddsCaps;
	u32 dwTextureStage;
};
#pragma pack(pop)
static_assert(sizeof(DDSURFACEDESC2) == 124, "a surface description is 124 bytes");

/** Driver capabilities (380 bytes); only the words the driver reads are named. */
struct DDCAPS
{
	u32 dwSize;
	u32 dwCaps;
	u32 dwCaps2;
	u32 dwVidMemTotal;
	u32 dwVidMemFree;
	u32 Reserved[90];
};
static_assert(sizeof(DDCAPS) == 380, "driver capabilities are 380 bytes");

// Primitive capabilities.
constexpr u32 D3DPRASTERCAPS_DITHER = 0x1;
constexpr u32 D3DPRASTERCAPS_FOGVERTEX = 0x80;
constexpr u32 D3DPCMPCAPS_LESSEQUAL = 0x8;
constexpr u32 D3DPCMPCAPS_ALWAYS = 0x80;
constexpr u32 D3DPBLENDCAPS_ZERO = 0x1;
constexpr u32 D3DPBLENDCAPS_ONE = 0x2;
constexpr u32 D3DPBLENDCAPS_SRCALPHA = 0x10;
constexpr u32 D3DPBLENDCAPS_INVSRCALPHA = 0x20;

struct D3DPRIMCAPS
{
	u32 dwSize;
	u32 dwMiscCaps;
	u32 dwRasterCaps;
	u32 dwZCmpCaps;
	u32 dwSrcBlendCaps;
	u32 dwDestBlendCaps;
	u32 dwAlphaCmpCaps;
	u32 dwShadeCaps;
	u32 dwTextureCaps;
	u32 dwTextureFilterCaps;
	u32 dwTextureBlendCaps;
	u32 dwTextureAddressCaps;
	u32 dwStippleWidth;
	u32 dwStippleHeight;
};
static_assert(sizeof(D3DPRIMCAPS) == 56, "primitive capabilities are 56 bytes");

/** A device description (252 bytes). A device without hardware reports hardware flags of 0. */
struct D3DDEVICEDESC
{
	u32 dwSize;
	u32 dwFlags;
	u32 dcmColorModel;
	u32 dwDevCaps;
	u32 Reserved1[6];
	D3DPRIMCAPS dpcLineCaps;
	D3DPRIMCAPS dpcTriCaps;
	u32 dwDeviceRenderBitDepth;
	u32 dwDeviceZBufferBitDepth;
	u32 Reserved2[23];
};
static_assert(sizeof(D3DDEVICEDESC) == 252, "a device description is 252 bytes");

/** A transformed, lit vertex (32 bytes): colour 0xAARRGGBB, fog factor in the top byte of the specular colour. */
struct D3DTLVERTEX
{
	float sx, sy, sz, rhw;
	u32 color;
	u32 specular;
	float tu, tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32, "a transformed, lit vertex is 32 bytes");
constexpr u32 D3DFVF_TLVERTEX = 0x1C4;

enum D3DPRIMITIVETYPE : u32
{
	D3DPT_TRIANGLELIST = 4,
};

struct D3DRECT
{
	i32 x1, y1, x2, y2;
};

struct D3DVIEWPORT2
{
	u32 dwSize;
	u32 dwX, dwY, dwWidth, dwHeight;
	float dvClipX, dvClipY, dvClipWidth, dvClipHeight;
	float dvMinZ, dvMaxZ;
};

struct D3DMATERIAL
{
	u32 dwSize;
	float Diffuse[4], Ambient[4], Specular[4], Emissive[4];
	float Power;
	u32 hTexture;
	u32 dwRampSize;
};

constexpr u32 D3DCLEAR_TARGET = 0x1;
constexpr u32 D3DCLEAR_ZBUFFER = 0x2;

enum D3DRENDERSTATETYPE : u32
{
	D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
	D3DRENDERSTATE_ZENABLE = 7,
	D3DRENDERSTATE_ZWRITEENABLE = 14,
	D3DRENDERSTATE_SRCBLEND = 19,
	D3DRENDERSTATE_DESTBLEND = 20,
	D3DRENDERSTATE_CULLMODE = 22,
	D3DRENDERSTATE_ZFUNC = 23,
	D3DRENDERSTATE_DITHERENABLE = 26,
	D3DRENDERSTATE_ALPHABLENDENABLE = 27,
	D3DRENDERSTATE_FOGENABLE = 28,
	D3DRENDERSTATE_SPECULARENABLE = 29,
	D3DRENDERSTATE_FOGCOLOR = 34,
	D3DRENDERSTATE_COUNT = 64,
};

enum D3DTEXTURESTAGESTATETYPE : u32
{
	D3DTSS_ALPHAOP = 4,
	D3DTSS_ALPHAARG1 = 5,
	D3DTSS_ALPHAARG2 = 6,
	D3DTSS_ADDRESS = 12,
	D3DTSS_MAGFILTER = 16,
	D3DTSS_MINFILTER = 17,
	D3DTSS_MIPFILTER = 18,
	D3DTSS_COUNT = 32,
};

constexpr u32 D3DBLEND_ZERO = 1;
constexpr u32 D3DBLEND_ONE = 2;
constexpr u32 D3DBLEND_SRCALPHA = 5;
constexpr u32 D3DBLEND_INVSRCALPHA = 6;
constexpr u32 D3DCULL_NONE = 1;
constexpr u32 D3DCMP_LESSEQUAL = 4;
constexpr u32 D3DCMP_ALWAYS = 8;
constexpr u32 D3DTADDRESS_WRAP = 1;
constexpr u32 D3DTADDRESS_CLAMP = 3;
constexpr u32 D3DTFG_POINT = 1;
constexpr u32 D3DTFG_LINEAR = 2;
constexpr u32 D3DTFN_POINT = 1;
constexpr u32 D3DTFN_LINEAR = 2;
constexpr u32 D3DTFP_NONE = 1;
constexpr u32 D3DTFP_POINT = 2;
constexpr u32 D3DTFP_LINEAR = 3;
constexpr u32 D3DTOP_MODULATE = 4;
constexpr u32 D3DTA_DIFFUSE = 0;
constexpr u32 D3DTA_TEXTURE = 2;

/** A gamma ramp: 256 entries of red, then green, then blue. */
struct DDGAMMARAMP
{
	u16 red[256];
	u16 green[256];
	u16 blue[256];
};

class CDirectDraw;
class CDirectDrawSurface;
class CDirect3D;
class CDirect3DDevice;
class CDirect3DViewport;
class CDirect3DMaterial;
class CDirect3DTexture;
class CDirectDrawGammaControl;

// The interface names the driver uses: one class may stand for several of them.
using IDirectDraw = CDirectDraw;
using IDirectDraw2 = CDirectDraw;
using IDirectDraw4 = CDirectDraw;
using IDirectDrawSurface4 = CDirectDrawSurface;
using IDirect3D3 = CDirect3D;
using IDirect3DDevice3 = CDirect3DDevice;
using IDirect3DViewport3 = CDirect3DViewport;
using IDirect3DMaterial3 = CDirect3DMaterial;
using IDirect3DTexture2 = CDirect3DTexture;
using IDirectDrawGammaControl = CDirectDrawGammaControl;

/** Reference counting shared by every object of the layer: the object is deleted when its count reaches 0. */
class CD3dObject
{
public:
	CD3dObject(const CD3dObject&) = delete;
	CD3dObject& operator=(const CD3dObject&) = delete;
	u32 AddRef();
	u32 Release();

protected:
	CD3dObject() = default;
	virtual ~CD3dObject() = default;

private:
	u32 references = 1;
};

/** Callbacks of the enumerations; each answers `DDENUMRET_OK` to go on or `DDENUMRET_CANCEL` to stop. */
typedef HRESULT (*LPDDENUMCALLBACKEXA)(D3dGuid* guid, const char* description, const char* driverName, void* context,
									   void* monitor);
typedef HRESULT (*LPDDENUMCALLBACKA)(D3dGuid* guid, const char* description, const char* driverName, void* context);
typedef HRESULT (*LPDDENUMMODESCALLBACK2)(DDSURFACEDESC2* desc, void* context);
typedef HRESULT (*LPD3DENUMDEVICESCALLBACK)(D3dGuid* guid, const char* description, const char* name,
											D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation, void* context);
typedef HRESULT (*LPD3DENUMPIXELFORMATSCALLBACK)(DDPIXELFORMAT* format, void* context);

/** Lists the display drivers: the primary one (null GUID) only. */
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, u32 flags);
HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context);
/** Creates the DirectDraw object of a driver (null: the primary); loads OpenGL for it. */
HRESULT DirectDrawCreate(const D3dGuid* guid, CDirectDraw** out, void* outer);

/** DirectDraw: cooperative level, display modes, surfaces, capabilities and the Direct3D object. */
class CDirectDraw : public CD3dObject
{
public:
	HRESULT QueryDirectDraw2(CDirectDraw** out);
	HRESULT QueryDirectDraw4(CDirectDraw** out);
	HRESULT QueryDirect3D3(CDirect3D** out);
	HRESULT SetCooperativeLevel(WindowHandle window, u32 flags);
	HRESULT SetDisplayMode(u32 width, u32 height, u32 bitsPerPixel, u32 refreshRate, u32 flags);
	HRESULT RestoreDisplayMode();
	HRESULT GetDisplayMode(DDSURFACEDESC2* desc);
	HRESULT EnumDisplayModes(u32 flags, DDSURFACEDESC2* filter, void* context, LPDDENUMMODESCALLBACK2 callback);
	HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation);
	HRESULT CreateSurface(DDSURFACEDESC2* desc, CDirectDrawSurface** out, void* outer);

	WindowHandle Window() const { return window; }
	bool FullScreen() const { return fullScreen; }

private:
	friend HRESULT DirectDrawCreate(const D3dGuid*, CDirectDraw**, void*);
	CDirectDraw();
	~CDirectDraw() override;

	WindowHandle window = nullptr;
	u32 cooperativeFlags = 0;
	bool fullScreen = false;
	u32 modeWidth = 0, modeHeight = 0, modeBits = 0;
	bool modeSet = false;
};

/** A surface: the primary (the window), a back buffer, a depth buffer, a texture level or a plain memory surface. */
class CDirectDrawSurface : public CD3dObject
{
public:
	HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc);
	HRESULT GetCaps(DDSCAPS2* caps);
	HRESULT GetAttachedSurface(DDSCAPS2* caps, CDirectDrawSurface** out);
	HRESULT AddAttachedSurface(CDirectDrawSurface* surface);
	/** Locks the whole surface (@p rect must be null): `lpSurface` and `lPitch` of @p desc tell where its rows lie. */
	HRESULT Lock(D3DRECT* rect, DDSURFACEDESC2* desc, u32 flags, void* event);
	HRESULT Unlock(D3DRECT* rect);
	HRESULT IsLost();
	HRESULT Restore();
	/** Shows the back buffer of a full-screen flip chain. */
	HRESULT Flip(CDirectDrawSurface* target, u32 flags);
	/**
	 * Copies @p rect of @p source to (x, y) of this surface. From the back buffer to the primary it shows the frame;
	 * from the back buffer to a memory surface it reads the frame's pixels; from a memory surface to the primary it
	 * shows that picture at (x, y) at once.
	 */
	HRESULT BltFast(u32 x, u32 y, CDirectDrawSurface* source, D3DRECT* rect, u32 flags);
	HRESULT QueryTexture(CDirect3DTexture** out);
	HRESULT QueryGammaControl(CDirectDrawGammaControl** out);

	/** Test access: the surface's pixels and description. */
	const DDSURFACEDESC2& Desc() const { return desc; }
	u8* Pixels() { return pixels; }

private:
	friend class CDirectDraw;
	friend class CDirect3D;
	friend class CDirect3DDevice;
	friend class CDirect3DTexture;
	friend class CDirect3DViewport;
	friend void D3dLoseSurfaces();
	CDirectDrawSurface(CDirectDraw* owner, const DDSURFACEDESC2& desc);
	~CDirectDrawSurface() override;
	bool IsFrameBuffer() const;
	bool DrawToWindow(u32 x, u32 y, const CDirectDrawSurface& source, const D3DRECT& rect);

	CDirectDraw* owner;
	DDSURFACEDESC2 desc;
	u8* pixels = nullptr;
	CDirectDrawSurface* attached = nullptr; ///< back buffer of a flip chain, next mip level or the depth buffer
	CDirectDrawSurface* depth = nullptr;    ///< depth buffer attached to a back buffer
	bool lost = false;
	bool locked = false;
	u32 texture = 0; ///< OpenGL texture name of a loaded device texture
	CDirectDrawSurface* nextLive = nullptr;
	CDirectDrawSurface* previousLive = nullptr;
};

/** The texture interface of a surface: `Load` copies a system-memory chain into a device texture. */
class CDirect3DTexture : public CD3dObject
{
public:
	HRESULT Load(CDirect3DTexture* source);
	CDirectDrawSurface* Surface() const { return surface; }

private:
	friend class CDirectDrawSurface;
	explicit CDirect3DTexture(CDirectDrawSurface* surface);
	~CDirect3DTexture() override;
	CDirectDrawSurface* surface;
};

/** The gamma ramp of the primary surface. */
class CDirectDrawGammaControl : public CD3dObject
{
public:
	HRESULT SetGammaRamp(u32 flags, const DDGAMMARAMP* ramp);
	HRESULT GetGammaRamp(u32 flags, DDGAMMARAMP* ramp);

private:
	friend class CDirectDrawSurface;
	explicit CDirectDrawGammaControl(CDirectDraw* owner);
	~CDirectDrawGammaControl() override;
	CDirectDraw* owner;
	DDGAMMARAMP current = {};
};

/** Direct3D: devices, depth formats, viewports and materials. */
class CDirect3D : public CD3dObject
{
public:
	HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context);
	HRESULT EnumZBufferFormats(const D3dGuid& device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context);
	HRESULT CreateDevice(const D3dGuid& device, CDirectDrawSurface* target, CDirect3DDevice** out, void* outer);
	HRESULT CreateViewport(CDirect3DViewport** out, void* outer);
	HRESULT CreateMaterial(CDirect3DMaterial** out, void* outer);

private:
	friend class CDirectDraw;
	explicit CDirect3D(CDirectDraw* owner);
	~CDirect3D() override;
	CDirectDraw* owner;
};

class CDirect3DMaterial : public CD3dObject
{
public:
	HRESULT SetMaterial(const D3DMATERIAL* material);
	HRESULT GetHandle(CDirect3DDevice* device, u32* handle);

private:
	friend class CDirect3D;
	CDirect3DMaterial() = default;
	~CDirect3DMaterial() override = default;
	D3DMATERIAL material = {};
};

class CDirect3DViewport : public CD3dObject
{
public:
	HRESULT SetViewport2(const D3DVIEWPORT2* viewport);
	HRESULT SetBackground(u32 materialHandle);
	/** Clears the rectangles of the render target and/or the depth buffer; @p colour is 0xAARRGGBB. */
	HRESULT Clear2(u32 count, const D3DRECT* rects, u32 flags, u32 colour, float depth, u32 stencil);

private:
	friend class CDirect3D;
	friend class CDirect3DDevice;
	CDirect3DViewport() = default;
	~CDirect3DViewport() override;
	CDirect3DDevice* device = nullptr;
	D3DVIEWPORT2 viewport = {};
};

/** A device drawing on a back buffer. */
class CDirect3DDevice : public CD3dObject
{
public:
	HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation);
	HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context);
	HRESULT AddViewport(CDirect3DViewport* viewport);
	HRESULT SetCurrentViewport(CDirect3DViewport* viewport);
	HRESULT BeginScene();
	HRESULT EndScene();
	HRESULT SetRenderState(D3DRENDERSTATETYPE state, u32 value);
	HRESULT GetRenderState(D3DRENDERSTATETYPE state, u32* value);
	HRESULT SetTextureStageState(u32 stage, D3DTEXTURESTAGESTATETYPE state, u32 value);
	HRESULT GetTextureStageState(u32 stage, D3DTEXTURESTAGESTATETYPE state, u32* value);
	HRESULT SetTexture(u32 stage, CDirect3DTexture* texture);
	HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, u32 format, const void* vertices, u32 count, u32 flags);
	HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, u32 format, const void* vertices, u32 vertexCount,
								 const u16* indices, u32 indexCount, u32 flags);

private:
	friend class CDirect3D;
	friend class CDirect3DViewport;
	CDirect3DDevice(CDirectDraw* owner, CDirectDrawSurface* target, bool hardware);
	~CDirect3DDevice() override;
	void ApplyTextureState();
	void Emit(const D3DTLVERTEX& v);

	CDirectDraw* owner;
	CDirectDrawSurface* target;
	bool hardware;
	bool inScene = false;
	CDirect3DViewport* viewport = nullptr;
	CDirect3DTexture* texture = nullptr;
	u32 renderStates[D3DRENDERSTATE_COUNT] = {};
	u32 stageStates[D3DTSS_COUNT] = {};
	/** The texture stage last applied to OpenGL: its texture name (0: untextured), filters and wrap mode, and the
	 * layer's texture generation at the time. */
	struct STextureApplied
	{
		u32 name = 0, magFilter = 0, minFilter = 0, wrap = 0, generation = 0;
		bool valid = false;
	} textureApplied;
	/** The triangles gathered since the last state change, drawn together at the next (see `FlushDeviceBatch`). */
	CGlBatch batch;
};

/**
 * Test hooks. Each holds until it is set back: `ExtraModes` adds display modes to the enumeration; `D3dLoseSurfaces`
 * marks every live surface lost now (as an Alt-Tab away from full screen does); `NoGamma` gives primaries no gamma
 * caps; `NoDepthFormats` makes devices enumerate no depth-buffer format; `DeviceGone` makes `EndScene`, `Flip` and
 * `BltFast` fail as with a removed device; `NoAdditiveBlend` takes `D3DPBLENDCAPS_ONE` out of the destination-blend
 * caps; `ImmediateDrawing` makes new devices draw triangle by triangle, as the layer did before it gathered them.
 */
struct CD3dTestHooks
{
	/** Further modes (width, height, bits) that every driver lists after its own. */
	const u32 (*ExtraModes)[3] = nullptr;
	i32 ExtraModeCount = 0;
	bool NoGamma = false;
	bool NoDepthFormats = false;
	bool DeviceGone = false;
	bool NoAdditiveBlend = false;
	/** Devices created while set draw each triangle in immediate mode instead of gathering them. */
	bool ImmediateDrawing = false;
};
extern CD3dTestHooks D3dTestHooks;
void D3dLoseSurfaces();
