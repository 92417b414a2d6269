/** @file
 * Direct3D: textures, device enumeration, viewports, materials, and the device that draws through OpenGL.
 */
#include "platform/D3d.h"
#include "platform/D3dInternal.h"
#include "platform/Gl.h"

#include <cstring>
#include <vector>

using namespace D3dInternal;

namespace
{
// The two devices every display driver offers besides the null device: a software rasteriser (no hardware
// description) and a hardware one.
const D3dGuid SoftwareDeviceGuid = {{0x53, 0x57, 0x52, 0x41, 0x53, 0x54, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}};
const D3dGuid HardwareDeviceGuid = {{0x48, 0x57, 0x52, 0x41, 0x53, 0x54, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}};

// OpenGL names beyond the gl layer's list that the device uses.
constexpr GLenum GL_SCISSOR_TEST = 0x0C11;
// The first word of these filter names is the filter inside one mipmap level, the last is how
// levels are chosen or mixed; ApplyTextureState picks among the four.
constexpr GLenum GL_NEAREST_MIPMAP_NEAREST = 0x2700;
constexpr GLenum GL_LINEAR_MIPMAP_NEAREST = 0x2701;
constexpr GLenum GL_NEAREST_MIPMAP_LINEAR = 0x2702;
constexpr GLenum GL_LINEAR_MIPMAP_LINEAR = 0x2703;
// The highest level OpenGL may sample; Load sets it from the number of levels it copied.
constexpr GLenum GL_TEXTURE_MAX_LEVEL = 0x813D;

// Where a pixel's centre lies in device coordinates: just right of and below the whole coordinate.
constexpr double PixelCentre = 0.5 - 1.0 / 16.0;

// The texture formats and the depth-buffer formats the devices offer.
const DDPIXELFORMAT TextureFormats[] = {
	MakeFormat(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0),
	MakeFormat(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000),
	MakeFormat(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000),
	MakeFormat(DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u),
	MakeFormat(DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0),
};

// A depth format has no colour channels, so the first mask slot carries the depth bits and the
// other three stay 0.
const DDPIXELFORMAT DepthFormats[] = {
	MakeFormat(DDPF_ZBUFFER, 16, 0xFFFF, 0, 0, 0),
	MakeFormat(DDPF_ZBUFFER, 24, 0xFFFFFF, 0, 0, 0),
};

// Starts from a zeroed description, so whatever is not set below reads 0. The two devices differ
// in the render bit depths alone: the software one leaves out 24 bits.
void FillDeviceDesc(D3DDEVICEDESC& d, bool hardware)
{
	d = D3DDEVICEDESC{};
	d.dwSize = sizeof(d);
	d.dwFlags = 0x7FF;
	d.dcmColorModel = 2;
	D3DPRIMCAPS& t = d.dpcTriCaps;
	t.dwSize = sizeof(t);
	t.dwRasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_FOGVERTEX;
	t.dwZCmpCaps = D3DPCMPCAPS_LESSEQUAL | D3DPCMPCAPS_ALWAYS;
	t.dwSrcBlendCaps = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA;
	t.dwDestBlendCaps = t.dwSrcBlendCaps;
	// Takes ONE out of the destination factors after they were copied from the source factors, so
	// the source list keeps it.
	if (D3dTestHooks.NoAdditiveBlend)
	{
		t.dwDestBlendCaps &= ~D3DPBLENDCAPS_ONE;
	}
	// Copied last, so that lines report the same blend factors as triangles, with the hook's
	// change included.
	d.dpcLineCaps = t;
	d.dwDeviceRenderBitDepth = hardware ? (DDBD_16 | DDBD_24 | DDBD_32) : (DDBD_16 | DDBD_32);
	d.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_24;
}

// Writes a factor on every path: D3DBLEND_ONE and any value without a case of its own become
// GL_ONE.
void SetBlend(u32 state, GLenum& out)
{
	switch (state)
	{
	case D3DBLEND_ZERO:
		out = GL_ZERO;
		break;
	case D3DBLEND_SRCALPHA:
		out = GL_SRC_ALPHA;
		break;
	case D3DBLEND_INVSRCALPHA:
		out = GL_ONE_MINUS_SRC_ALPHA;
		break;
	default:
		out = GL_ONE;
		break;
	}
}
} // namespace

// The texture holds a reference to its surface, which owns the pixels and the OpenGL name that
// Load and the device read through it; the destructor gives the reference back.
CDirect3DTexture::CDirect3DTexture(CDirectDrawSurface* surface_) : surface(surface_)
{
	surface->AddRef();
}

CDirect3DTexture::~CDirect3DTexture()
{
	surface->Release();
}

// Works in two passes: first the source's pixels go into this surface's memory, level by level,
// then this surface's levels are converted and uploaded. The copy ends with the shorter chain, and
// just the levels copied are uploaded. Loading a texture from its own surface is refused. The
// OpenGL name is made on the first load and reused by later ones.
HRESULT CDirect3DTexture::Load(CDirect3DTexture* source)
{
	if (source == nullptr || source->surface == surface)
	{
		return DDERR_INVALIDPARAMS;
	}
	if (surface->lost)
	{
		return DDERR_SURFACELOST;
	}
	// Copy the chain level by level; both chains must have the same sizes and format.
	CDirectDrawSurface* to = surface;
	CDirectDrawSurface* from = source->surface;
	u32 levels = 0;
	while (to != nullptr && from != nullptr)
	{
		// Tested per level before its copy, because the copy below uses the destination's pitch
		// and height for both sides.
		if (to->desc.dwWidth != from->desc.dwWidth || to->desc.dwHeight != from->desc.dwHeight ||
			to->desc.ddpfPixelFormat.dwRGBBitCount != from->desc.ddpfPixelFormat.dwRGBBitCount ||
			to->pixels == nullptr || from->pixels == nullptr)
		{
			return DDERR_INVALIDPARAMS;
		}
		std::memcpy(to->pixels, from->pixels, static_cast<std::size_t>(to->desc.lPitch) * to->desc.dwHeight);
		to = to->attached;
		from = from->attached;
		++levels;
	}
	if (Gl.context == nullptr)
	{
		return DDERR_SURFACELOST;
	}
	// Triangles gathered with the old image are drawn with it; the device binds and sets up the texture again.
	FlushDeviceBatch();
	// A reload keeps the same OpenGL name, so comparing names would not show the device that
	// anything changed; the new count makes ApplyTextureState's comparison fail at the next draw.
	++Gl.textureGeneration;
	// The device copy goes to OpenGL as 8-bit RGBA, every level.
	GLint previous = 0;
	// The upload needs its own texture bound; the earlier binding is put back at the end.
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
	if (surface->texture == 0)
	{
		glGenTextures(1, &surface->texture);
	}
	glBindTexture(GL_TEXTURE_2D, surface->texture);
	// The rows in the converted buffer follow one another without padding, which alignment 1 tells
	// OpenGL whatever was set before.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	std::vector<u8> rgba;
	u32 level = 0;
	for (CDirectDrawSurface* s = surface; s != nullptr && level < levels; s = s->attached, ++level)
	{
		const u32 bytes = BytesPerPixel(s->desc.ddpfPixelFormat);
		// Four bytes for each pixel of this level: a 4x4 level takes 64 bytes, the following 2x2
		// level 16.
		rgba.resize(static_cast<std::size_t>(s->desc.dwWidth) * s->desc.dwHeight * 4);
		for (u32 row = 0; row < s->desc.dwHeight; ++row)
		{
			const u8* line = s->pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(s->desc.lPitch);
			for (u32 col = 0; col < s->desc.dwWidth; ++col)
			{
				// The source steps by pitch, which may exceed the width, while the destination is
				// packed. At 16 bits and width 64, row 2, column 3 is read at 2 * pitch + 6 and
				// written at (2 * 64 + 3) * 4 = 524.
				UnpackRgba(s->desc.ddpfPixelFormat, ReadPixel(line + col * bytes, bytes),
						   rgba.data() + (static_cast<std::size_t>(row) * s->desc.dwWidth + col) * 4);
			}
		}
		glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA, static_cast<GLsizei>(s->desc.dwWidth),
					 static_cast<GLsizei>(s->desc.dwHeight), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
	}
	// A chain of 64x64, 32x32 and 16x16 gives 3 levels and a maximum of 2. Without this OpenGL
	// expects levels down to 1x1 and treats a shorter chain as incomplete under a mipmap filter.
	// The first pass has copied at least one level by now, so the subtraction does not wrap.
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLfloat>(levels - 1));
	glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
	return DD_OK;
}

CDirect3D::CDirect3D(CDirectDraw* owner_) : owner(owner_)
{
	owner->AddRef();
}

CDirect3D::~CDirect3D()
{
	owner->Release();
}

// Each callback gets pointers to locals of this function, and the GUID variable is reused, so a
// callback must copy what it wants to keep. A cancel ends the enumeration early and still counts
// as success.
HRESULT CDirect3D::EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context)
{
	if (callback == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	D3DDEVICEDESC hardware;
	D3DDEVICEDESC emulation;
	// The null device, then the software rasteriser (no hardware description), then the hardware one.
	D3DDEVICEDESC none = {};
	none.dwSize = sizeof(none);
	D3dGuid guid = IID_IDirect3DNullDevice;
	if (callback(&guid, "Null device", "Null Device", &none, &none, context) == D3DENUMRET_CANCEL)
	{
		return D3D_OK;
	}
	FillDeviceDesc(emulation, false);
	guid = SoftwareDeviceGuid;
	if (callback(&guid, "Software rasteriser", "Software Rasterizer", &none, &emulation, context) == D3DENUMRET_CANCEL)
	{
		return D3D_OK;
	}
	FillDeviceDesc(hardware, true);
	guid = HardwareDeviceGuid;
	(void)callback(&guid, "Hardware rasteriser", "Hardware Rasterizer", &hardware, &none, context);
	return D3D_OK;
}

// The null device is refused along with unknown GUIDs, since it has no depth formats to list.
HRESULT CDirect3D::EnumZBufferFormats(const D3dGuid& device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context)
{
	if (callback == nullptr || !(device == SoftwareDeviceGuid || device == HardwareDeviceGuid))
	{
		return DDERR_INVALIDPARAMS;
	}
	// Succeeds without a single callback, which is how a caller sees a device that offers no depth
	// buffer.
	if (D3dTestHooks.NoDepthFormats)
	{
		return D3D_OK;
	}
	for (const DDPIXELFORMAT& format : DepthFormats)
	{
		// The callback takes a pointer it could write through; a copy keeps the shared table
		// unchanged.
		DDPIXELFORMAT copy = format;
		if (callback(&copy, context) == D3DENUMRET_CANCEL)
		{
			break;
		}
	}
	return D3D_OK;
}

// The target must have been created with the 3D device capability. Bad arguments leave the out
// pointer untouched; later failures leave it null.
HRESULT CDirect3D::CreateDevice(const D3dGuid& device, CDirectDrawSurface* target, CDirect3DDevice** out, void*)
{
	if (out == nullptr || target == nullptr || (target->desc.ddsCaps.dwCaps & DDSCAPS_3DDEVICE) == 0)
	{
		return DDERR_INVALIDPARAMS;
	}
	*out = nullptr;
	if (!(device == SoftwareDeviceGuid || device == HardwareDeviceGuid))
	{
		return DDERR_NOTFOUND;
	}
	// Checked before construction because the device's constructor calls OpenGL straight away and
	// has no way to report failure.
	if (Gl.context == nullptr)
	{
		return DDERR_NODIRECTDRAWHW;
	}
	*out = new CDirect3DDevice(owner, target, device == HardwareDeviceGuid);
	return D3D_OK;
}

// The new viewport belongs to no device yet; AddViewport links it to one, which Clear2 needs.
HRESULT CDirect3D::CreateViewport(CDirect3DViewport** out, void*)
{
	if (out == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*out = new CDirect3DViewport();
	return D3D_OK;
}

HRESULT CDirect3D::CreateMaterial(CDirect3DMaterial** out, void*)
{
	if (out == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*out = new CDirect3DMaterial();
	return D3D_OK;
}

HRESULT CDirect3DMaterial::SetMaterial(const D3DMATERIAL* value)
{
	if (value == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	material = *value;
	return D3D_OK;
}

// Every material gets the same non-zero handle: nothing here looks a material up by it, and
// SetBackground ignores the handle it is given.
HRESULT CDirect3DMaterial::GetHandle(CDirect3DDevice* device, u32* handle)
{
	if (device == nullptr || handle == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*handle = 1;
	return D3D_OK;
}

CDirect3DViewport::~CDirect3DViewport() = default;

// Refuses an empty area and otherwise just stores the values. The OpenGL viewport is set by the
// device's constructor from the target's size, not here.
HRESULT CDirect3DViewport::SetViewport2(const D3DVIEWPORT2* value)
{
	if (value == nullptr || value->dwWidth == 0 || value->dwHeight == 0)
	{
		return DDERR_INVALIDPARAMS;
	}
	viewport = *value;
	return D3D_OK;
}

// Accepts any handle and keeps nothing, as Clear2 receives its colour as an argument.
HRESULT CDirect3DViewport::SetBackground(u32)
{
	return D3D_OK;
}

// Needs a viewport that AddViewport has linked to a device, but no open scene. Asking for a depth
// clear on a target without a depth surface is not an error: that part is left out.
HRESULT CDirect3DViewport::Clear2(u32 count, const D3DRECT* rects, u32 flags, u32 colour, float depthValue, u32)
{
	if (device == nullptr || Gl.context == nullptr)
	{
		return D3DERR_DEVICELOST;
	}
	if (device->target->lost)
	{
		return DDERR_SURFACELOST;
	}
	// Triangles gathered before the clear must reach OpenGL first, or they would appear on top of
	// the cleared picture.
	FlushDeviceBatch();
	GLbitfield mask = 0;
	if ((flags & D3DCLEAR_TARGET) != 0)
	{
		// The colour is packed as alpha, red, green, blue from the top byte down: 0x80FF4000 gives
		// red 1.0, green 64/255 = 0.25, blue 0 and alpha 128/255 = 0.5.
		glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
					 static_cast<float>((colour >> 8) & 0xFF) / 255.0f, static_cast<float>(colour & 0xFF) / 255.0f,
					 static_cast<float>(colour >> 24) / 255.0f);
		mask |= GL_COLOR_BUFFER_BIT;
	}
	if ((flags & D3DCLEAR_ZBUFFER) != 0 && device->target->depth != nullptr)
	{
		glClearDepth(depthValue);
		mask |= GL_DEPTH_BUFFER_BIT;
	}
	// Clearing ignores the depth-write state, as the device's clear does.
	glDepthMask(GL_TRUE);
	const i32 windowHeight = WindowHeight(device->owner->Window());
	// The second half of the condition gives a count of 0 exactly one pass, which clears the whole
	// window.
	for (u32 i = 0; i < count || (count == 0 && i == 0); ++i)
	{
		// glClear ignores the viewport but obeys the scissor box, so a rectangle is cleared
		// through the scissor, whose entry point may be absent.
		const bool clipped = rects != nullptr && count > 0 && Gl.scissor != nullptr;
		if (clipped)
		{
			const D3DRECT& r = rects[i];
			glEnable(GL_SCISSOR_TEST);
			// Rectangles count rows from the top and OpenGL from the bottom, so the lower edge y2
			// gives the box's origin. In a window 480 high, y1 = 100 and y2 = 150 give origin 330
			// and height 50.
			Gl.scissor(r.x1, windowHeight - r.y2, r.x2 - r.x1, r.y2 - r.y1);
		}
		glClear(mask);
		if (clipped)
		{
			glDisable(GL_SCISSOR_TEST);
		}
	}
	// Puts back the write mask the application chose, which was overridden for the clear.
	glDepthMask(device->renderStates[D3DRENDERSTATE_ZWRITEENABLE] != 0 ? GL_TRUE : GL_FALSE);
	return D3D_OK;
}

// Needs a current OpenGL context. Holds references to the owner and the target until the
// destructor, records the default states and brings OpenGL into line with them.
CDirect3DDevice::CDirect3DDevice(CDirectDraw* owner_, CDirectDrawSurface* target_, bool hardware_)
	: owner(owner_), target(target_), hardware(hardware_)
{
	owner->AddRef();
	target->AddRef();
	renderStates[D3DRENDERSTATE_ZENABLE] = 1;
	renderStates[D3DRENDERSTATE_ZWRITEENABLE] = 1;
	renderStates[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
	renderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
	renderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
	renderStates[D3DRENDERSTATE_CULLMODE] = D3DCULL_NONE;
	stageStates[D3DTSS_ADDRESS] = D3DTADDRESS_WRAP;
	stageStates[D3DTSS_MAGFILTER] = D3DTFG_POINT;
	stageStates[D3DTSS_MINFILTER] = D3DTFN_POINT;
	stageStates[D3DTSS_MIPFILTER] = D3DTFP_NONE;
	stageStates[D3DTSS_ALPHAOP] = D3DTOP_MODULATE;

	// Window pixels with y down; z 0..1 straight into the depth buffer. A pixel's centre lies on whole coordinates,
	// nudged right and down by a sixteenth so that a pixel whose centre lies on a left or top edge is drawn and one
	// on a right or bottom edge is not, whichever way OpenGL breaks the tie.
	const i32 windowHeight = WindowHeight(owner->Window());
	const i32 w = static_cast<i32>(target->desc.dwWidth);
	const i32 h = static_cast<i32>(target->desc.dwHeight);
	// The target sits at the window's top left. OpenGL measures from the bottom, so a target 480
	// high in a window 600 high starts at row 120.
	glViewport(0, windowHeight - h, w, h);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	// Bottom and top are swapped to make y run down, and the range 0 to -1 maps z = 0 to depth 0
	// and z = 1 to depth 1. With the centre at 0.4375, a vertex at x = 10 lands on 10.4375, just
	// left of pixel 10's sample point at 10.5: a left edge there includes pixel 10, a right edge
	// leaves it out.
	glOrtho(-PixelCentre, w - PixelCentre, h - PixelCentre, -PixelCentre, 0.0, -1.0);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glShadeModel(GL_SMOOTH);
	glDisable(GL_TEXTURE_2D);
	glDisable(GL_BLEND);
	glDisable(GL_FOG);
	// The texture's colour is multiplied by the vertex colour.
	glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
	// The depth test is decided here, once, so the depth surface has to be attached to the target
	// before the device is created; SetRenderState does not switch the test.
	if (target->depth != nullptr)
	{
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(GL_LEQUAL);
	}
	else
	{
		glDisable(GL_DEPTH_TEST);
	}
	glDepthMask(GL_TRUE);
	GlUseFogCoordinates();
	// Triangles go to OpenGL in vertex arrays, a run of unchanged state at a time, where the library offers them.
	batch.ChooseMode();
	if (D3dTestHooks.ImmediateDrawing)
	{
		batch.SetImmediate(true);
	}
	// Makes this batch the one that code outside the device flushes, replacing that of an earlier
	// device.
	Gl.batch = &batch;
}

CDirect3DDevice::~CDirect3DDevice()
{
	// A device created later may have put its own batch here, and that one must stay.
	if (Gl.batch == &batch)
	{
		// Gathered triangles are drawn while the texture they use is still referenced; without a
		// context they are dropped.
		if (Gl.context != nullptr)
		{
			batch.Flush();
		}
		Gl.batch = nullptr;
	}
	if (texture != nullptr)
	{
		texture->Release();
	}
	if (viewport != nullptr)
	{
		// The viewport's pointer back to the device holds no reference. The application may keep
		// the viewport longer, and with null here its Clear2 reports a lost device instead of
		// using a destroyed one.
		viewport->device = nullptr;
		viewport->Release();
	}
	target->Release();
	owner->Release();
}

// Fills the description on the device's own side and leaves the other with nothing but its size,
// which marks it as absent. Either pointer may be null.
HRESULT CDirect3DDevice::GetCaps(D3DDEVICEDESC* hardwareDesc, D3DDEVICEDESC* emulationDesc)
{
	D3DDEVICEDESC filled;
	D3DDEVICEDESC none = {};
	none.dwSize = sizeof(none);
	FillDeviceDesc(filled, hardware);
	if (hardwareDesc != nullptr)
	{
		*hardwareDesc = hardware ? filled : none;
	}
	if (emulationDesc != nullptr)
	{
		*emulationDesc = hardware ? none : filled;
	}
	return D3D_OK;
}

HRESULT CDirect3DDevice::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context)
{
	if (callback == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	for (const DDPIXELFORMAT& format : TextureFormats)
	{
		DDPIXELFORMAT copy = format;
		if (callback(&copy, context) == D3DENUMRET_CANCEL)
		{
			break;
		}
	}
	return D3D_OK;
}

// A device takes one viewport; a second call is refused, even with the same one. The reference
// taken here is released by the device's destructor.
HRESULT CDirect3DDevice::AddViewport(CDirect3DViewport* value)
{
	if (value == nullptr || viewport != nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	value->AddRef();
	value->device = this;
	viewport = value;
	return D3D_OK;
}

// With a single viewport there is nothing to switch: this just confirms that the one given is the
// one added.
HRESULT CDirect3DDevice::SetCurrentViewport(CDirect3DViewport* value)
{
	return value != nullptr && value == viewport ? D3D_OK : DDERR_INVALIDPARAMS;
}

// Opens the scene that both draw calls require; scenes do not nest.
HRESULT CDirect3DDevice::BeginScene()
{
	if (inScene)
	{
		return D3DERR_SCENE_IN_SCENE;
	}
	if (target->lost || Gl.context == nullptr)
	{
		return DDERR_SURFACELOST;
	}
	inScene = true;
	return D3D_OK;
}

HRESULT CDirect3DDevice::EndScene()
{
	// Returns before the scene flag is cleared, so the scene stays open after this failure.
	if (D3dTestHooks.DeviceGone)
	{
		return D3DERR_DEVICELOST;
	}
	if (!inScene)
	{
		return D3DERR_SCENE_NOT_IN_SCENE;
	}
	inScene = false;
	// The batch has to go first, because glFlush pushes on only commands already given to OpenGL.
	batch.Flush();
	glFlush();
	return D3D_OK;
}

// Records the value for GetRenderState and passes on the states that have a case below; the
// others, such as ZENABLE and CULLMODE, are just remembered. The range check protects the array
// index.
HRESULT CDirect3DDevice::SetRenderState(D3DRENDERSTATETYPE state, u32 value)
{
	if (state >= D3DRENDERSTATE_COUNT)
	{
		return DDERR_INVALIDPARAMS;
	}
	// The gathered triangles were drawn under the old value.
	if (renderStates[state] != value)
	{
		FlushDeviceBatch();
	}
	renderStates[state] = value;
	switch (state)
	{
	case D3DRENDERSTATE_ALPHABLENDENABLE:
		value != 0 ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
		break;
	case D3DRENDERSTATE_SRCBLEND:
	case D3DRENDERSTATE_DESTBLEND:
	{
		GLenum source = GL_ONE;
		GLenum destination = GL_ZERO;
		// OpenGL takes both factors in one call, so both are read back from the stored states.
		// From the defaults, setting SRCBLEND to SRCALPHA gives (GL_SRC_ALPHA, GL_ZERO); setting
		// DESTBLEND to INVSRCALPHA then gives (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA).
		SetBlend(renderStates[D3DRENDERSTATE_SRCBLEND], source);
		SetBlend(renderStates[D3DRENDERSTATE_DESTBLEND], destination);
		glBlendFunc(source, destination);
		break;
	}
	case D3DRENDERSTATE_ZWRITEENABLE:
		glDepthMask(value != 0 ? GL_TRUE : GL_FALSE);
		break;
	case D3DRENDERSTATE_ZFUNC:
		// These are the two comparisons the device description offers; any other value acts as
		// less-or-equal.
		glDepthFunc(value == D3DCMP_ALWAYS ? GL_ALWAYS : GL_LEQUAL);
		break;
	case D3DRENDERSTATE_DITHERENABLE:
		value != 0 ? glEnable(GL_DITHER) : glDisable(GL_DITHER);
		break;
	case D3DRENDERSTATE_FOGENABLE:
		// Vertex fog needs fog coordinates; without them the device draws unfogged.
		value != 0 && Gl.fogCoord != nullptr ? glEnable(GL_FOG) : glDisable(GL_FOG);
		break;
	case D3DRENDERSTATE_FOGCOLOR:
	{
		// The top byte is ignored and alpha is fixed at 1: 0x00336699 gives 0.2, 0.4, 0.6.
		const GLfloat colour[4] = {static_cast<float>((value >> 16) & 0xFF) / 255.0f,
								   static_cast<float>((value >> 8) & 0xFF) / 255.0f,
								   static_cast<float>(value & 0xFF) / 255.0f, 1.0f};
		glFogfv(GL_FOG_COLOR, colour);
		break;
	}
	default:
		break;
	}
	return D3D_OK;
}

HRESULT CDirect3DDevice::GetRenderState(D3DRENDERSTATETYPE state, u32* value)
{
	if (state >= D3DRENDERSTATE_COUNT || value == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*value = renderStates[state];
	return D3D_OK;
}

// There is one texture stage, number 0. The value is just stored; the next draw call compares it
// with what was applied and flushes if needed, so several changes between draws cost one update.
HRESULT CDirect3DDevice::SetTextureStageState(u32 stage, D3DTEXTURESTAGESTATETYPE state, u32 value)
{
	if (stage != 0 || state >= D3DTSS_COUNT)
	{
		return DDERR_INVALIDPARAMS;
	}
	stageStates[state] = value;
	return D3D_OK;
}

HRESULT CDirect3DDevice::GetTextureStageState(u32 stage, D3DTEXTURESTAGESTATETYPE state, u32* value)
{
	if (stage != 0 || state >= D3DTSS_COUNT || value == nullptr)
	{
		return DDERR_INVALIDPARAMS;
	}
	*value = stageStates[state];
	return D3D_OK;
}

HRESULT CDirect3DDevice::SetTexture(u32 stage, CDirect3DTexture* value)
{
	if (stage != 0)
	{
		return DDERR_INVALIDPARAMS;
	}
	// The new reference is taken before the old one is released, so setting the current texture
	// again cannot destroy it in between. Null is allowed and means untextured drawing.
	if (value != nullptr)
	{
		value->AddRef();
	}
	if (texture != nullptr)
	{
		texture->Release();
	}
	texture = value;
	return D3D_OK;
}

// The stage's filter and addressing go to the bound OpenGL texture: OpenGL keeps them per texture. Only a change from
// what was applied last ends the gathered triangles and reaches OpenGL.
void CDirect3DDevice::ApplyTextureState()
{
	STextureApplied wanted;
	wanted.valid = true;
	wanted.generation = Gl.textureGeneration;
	// Zero when no texture is set and also when its surface has no OpenGL name yet, which Load
	// creates; both cases draw untextured.
	wanted.name = texture != nullptr ? texture->Surface()->texture : 0;
	if (wanted.name != 0)
	{
		const bool minLinear = stageStates[D3DTSS_MINFILTER] == D3DTFN_LINEAR;
		GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
		// A surface with no further level keeps the plain filter whatever MIPFILTER says. With
		// levels, a linear MINFILTER and a point MIPFILTER give GL_LINEAR_MIPMAP_NEAREST.
		const bool mipped = texture->Surface()->attached != nullptr;
		if (mipped && stageStates[D3DTSS_MIPFILTER] == D3DTFP_LINEAR)
		{
			minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
		}
		else if (mipped && stageStates[D3DTSS_MIPFILTER] == D3DTFP_POINT)
		{
			minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
		}
		wanted.minFilter = minFilter;
		wanted.magFilter = stageStates[D3DTSS_MAGFILTER] == D3DTFG_LINEAR ? GL_LINEAR : GL_NEAREST;
		// Any addressing mode other than clamp repeats the texture, and the one value serves both
		// directions.
		wanted.wrap = stageStates[D3DTSS_ADDRESS] == D3DTADDRESS_CLAMP ? GL_CLAMP : GL_REPEAT;
	}
	const STextureApplied& had = textureApplied;
	if (had.valid && had.generation == wanted.generation && had.name == wanted.name &&
		had.minFilter == wanted.minFilter && had.magFilter == wanted.magFilter && had.wrap == wanted.wrap)
	{
		return;
	}
	// Gathered vertices carry no texture of their own, so they must be drawn before the binding
	// changes.
	batch.Flush();
	textureApplied = wanted;
	if (wanted.name == 0)
	{
		glDisable(GL_TEXTURE_2D);
		return;
	}
	GlBindTextureWith(wanted.name, wanted.minFilter, wanted.magFilter, wanted.wrap, wanted.wrap);
}

// Turns one vertex into the batch's floats, unpacking the colour from alpha in the top byte to
// blue in the lowest. A specular top byte of 255 gives fog coordinate 0, 51 gives 0.8 and 0 gives
// 1.
void CDirect3DDevice::Emit(const D3DTLVERTEX& v)
{
	// Linear fog from 0 to 1: the fog factor is 1 - coordinate, and the top byte of the specular colour is the factor
	// (255 = no fog).
	batch.Add({v.sx, v.sy, v.sz, static_cast<float>((v.color >> 16) & 0xFF) / 255.0f,
			   static_cast<float>((v.color >> 8) & 0xFF) / 255.0f, static_cast<float>(v.color & 0xFF) / 255.0f,
			   static_cast<float>(v.color >> 24) / 255.0f, v.tu, v.tv,
			   1.0f - static_cast<float>(v.specular >> 24) / 255.0f});
}

// Takes whole triangles, with positions already in target pixels. A count of 0 passes the checks
// and adds nothing. The values are copied out of the vertices, so the caller may reuse the array
// after the call.
HRESULT CDirect3DDevice::DrawPrimitive(D3DPRIMITIVETYPE type, u32 format, const void* vertices, u32 count, u32)
{
	if (type != D3DPT_TRIANGLELIST || vertices == nullptr || count % 3 != 0)
	{
		return DDERR_INVALIDPARAMS;
	}
	if (format != D3DFVF_TLVERTEX)
	{
		return D3DERR_INVALIDVERTEXFORMAT;
	}
	if (!inScene)
	{
		return D3DERR_SCENE_NOT_IN_SCENE;
	}
	// Must come before the first vertex is added: it may flush the batch, and the new vertices
	// belong after that flush.
	ApplyTextureState();
	const D3DTLVERTEX* v = static_cast<const D3DTLVERTEX*>(vertices);
	for (u32 i = 0; i < count; ++i)
	{
		Emit(v[i]);
	}
	return D3D_OK;
}

HRESULT CDirect3DDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, u32 format, const void* vertices, u32 vertexCount,
											  const u16* indices, u32 indexCount, u32)
{
	if (type != D3DPT_TRIANGLELIST || vertices == nullptr || indices == nullptr || indexCount % 3 != 0)
	{
		return DDERR_INVALIDPARAMS;
	}
	if (format != D3DFVF_TLVERTEX)
	{
		return D3DERR_INVALIDVERTEXFORMAT;
	}
	if (!inScene)
	{
		return D3DERR_SCENE_NOT_IN_SCENE;
	}
	// All indices are checked before any vertex is added, so a bad one leaves no partial triangles
	// in the batch. With 4 vertices, index 3 is the last accepted.
	for (u32 i = 0; i < indexCount; ++i)
	{
		if (indices[i] >= vertexCount)
		{
			return DDERR_INVALIDPARAMS;
		}
	}
	ApplyTextureState();
	const D3DTLVERTEX* v = static_cast<const D3DTLVERTEX*>(vertices);
	for (u32 i = 0; i < indexCount; ++i)
	{
		Emit(v[indices[i]]);
	}
	return D3D_OK;
}
