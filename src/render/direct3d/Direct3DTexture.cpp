// The Direct3D back end's texture formats, uploads through a system-memory copy, video-frame updates and the
// read-back of the back buffer.
#include "render/TextureImage.h"
#include "render/TextureLevels.h"
#include "render/devices/DeviceEnumeration.h"
#include "render/direct3d/Direct3DDriver.h"
#include "render/direct3d/Direct3DEnumeration.h"
#include "render/direct3d/Direct3DSlots.h"

#include <cstring>

// Moves pixels between 32-bit words and the pixel formats of a Direct3D device, for textures,
// video frames and screen reads. TextureFormatCallback fills the format list, ChooseTextureFormats
// then picks one format per kind of image, and uploads find theirs through FormatFor, so both
// steps have to come before the first upload. Uploads and frame updates fill a system-memory
// surface and give it to LoadDeviceTexture, which keeps the device surface and texture in the
// image's driver references until Direct3DFreeTexture releases them. LastResult is shared and
// holds the latest recorded device result.
CDynArray<DDPIXELFORMAT> TextureFormats;
// A zeroed format has 0 total bits, which the upload functions take as "no format chosen" and give
// up on.
DDPIXELFORMAT OpaqueFormat = {};
DDPIXELFORMAT MaskAlphaFormat = {};
DDPIXELFORMAT SmoothAlphaFormat = {};

namespace
{
// Positions of the 8-bit channels in a texel word: texture images have red lowest, video frames blue lowest.
struct CSourceLayout
{
	u32 red, green, blue, alpha;
};
constexpr CSourceLayout ImageTexels = {0, 8, 16, 24};
constexpr CSourceLayout FrameTexels = {16, 8, 0, 24};

u32 BitCount(u32 mask)
{
	return static_cast<u32>(__builtin_popcount(mask));
}

u32 LowestBit(u32 mask)
{
	// Counting trailing zeros is undefined for 0, so an empty mask is answered apart.
	return mask == 0 ? 0u : static_cast<u32>(__builtin_ctz(mask));
}

u32 AlphaMask(const DDPIXELFORMAT& f)
{
	if ((f.dwFlags & DDPF_RGB) != 0)
	{
		return f.dwRGBAlphaBitMask;
	}
	if ((f.dwFlags & DDPF_ALPHA) != 0)
	{
		// An alpha-only format keeps its depth in the same field, so the mask is that many low
		// bits: 8 gives (1 << 8) - 1 = 0xFF. A shift by 32 would be undefined, hence the separate
		// full mask.
		return f.dwRGBBitCount >= 32 ? 0xFFFFFFFFu : (1u << f.dwRGBBitCount) - 1;
	}
	return 0;
}

// The 8-bit channel at @p position of @p texel moved so that its top bits land on @p mask; the lowest bits drop.
u32 PlaceChannel(u32 texel, u32 position, u32 mask)
{
	if (mask == 0)
	{
		return 0;
	}
	// The distance from the channel's top bit to the mask's top bit. Position 0 into mask 0xF800
	// gives (11 + 5) - 8 = 8, so 0xFF moves left to 0xFF00 and is masked to 0xF800. Position 0
	// into 0x001F gives 5 - 8 = -3, a move right to 0x1F.
	const i32 shift = static_cast<i32>(LowestBit(mask) + BitCount(mask)) - static_cast<i32>(position + 8);
	const u32 moved = shift >= 0 ? texel << shift : texel >> -shift;
	return moved & mask;
}

u32 ConvertTexel(u32 texel, const DDPIXELFORMAT& f, const CSourceLayout& layout)
{
	// Each channel is cut out before it moves; otherwise bits of a neighbour could land in a mask
	// wider than 8 bits. As long as the format's masks do not overlap, the sum equals a bitwise
	// OR.
	return PlaceChannel(texel & (0xFFu << layout.red), layout.red, f.dwRBitMask) +
		   PlaceChannel(texel & (0xFFu << layout.green), layout.green, f.dwGBitMask) +
		   PlaceChannel(texel & (0xFFu << layout.blue), layout.blue, f.dwBBitMask) +
		   PlaceChannel(texel & (0xFFu << layout.alpha), layout.alpha, AlphaMask(f));
}

void StorePixel(u8* p, u32 bytes, u32 value)
{
	// Lowest byte first and one byte at a time, so 3-byte pixels and unaligned addresses work too.
	// LoadPixel is the inverse.
	for (u32 k = 0; k < bytes; ++k)
	{
		p[k] = static_cast<u8>(value >> (8 * k));
	}
}

u32 LoadPixel(const u8* p, u32 bytes)
{
	u32 value = 0;
	for (u32 k = 0; k < bytes; ++k)
	{
		value |= static_cast<u32>(p[k]) << (8 * k);
	}
	return value;
}

// A channel of a back-buffer pixel with its top bits moved to the top of a byte.
u32 ByteOf(u32 pixel, u32 mask)
{
	if (mask == 0)
	{
		return 0;
	}
	// Brings the mask's top bit to bit 7. Mask 0xF800 gives 16 - 8 = 8, so full red 0xF800 reads
	// as 0xF8; the missing low bits stay 0 and are not filled up to 0xFF.
	const i32 shift = static_cast<i32>(LowestBit(mask) + BitCount(mask)) - 8;
	const u32 value = pixel & mask;
	return (shift >= 0 ? value >> shift : value << -shift) & 0xFF;
}

// Converts @p width x @p height texels (rows of @p sourcePitch texels) into a locked surface level.
void ConvertInto(const DDSURFACEDESC2& locked, const u32* texels, u32 width, u32 height, u64 available,
				 const CSourceLayout& layout)
{
	// Rounded up to whole bytes: a 15-bit format takes (15 + 7) / 8 = 2.
	const u32 bytes = (locked.ddpfPixelFormat.dwRGBBitCount + 7) / 8;
	u8* base = static_cast<u8*>(locked.lpSurface);
	// The product is taken in 64 bits so that it cannot wrap. A level with too few texels left is
	// skipped whole, never read in part.
	if (texels == nullptr || base == nullptr || static_cast<u64>(width) * height > available)
	{
		return;
	}
	for (u32 y = 0; y < height && y < locked.dwHeight; ++y)
	{
		// The surface's pitch is in bytes and may be larger than a row of pixels, so rows are
		// found by pitch and not by width.
		u8* row = base + static_cast<std::size_t>(y) * static_cast<std::size_t>(locked.lPitch);
		for (u32 x = 0; x < width && x < locked.dwWidth; ++x)
		{
			StorePixel(row + x * bytes, bytes,
					   ConvertTexel(texels[static_cast<std::size_t>(y) * width + x], locked.ddpfPixelFormat, layout));
		}
	}
}

const DDPIXELFORMAT& FormatFor(const CTextureImage& image)
{
	// These bits are tested first, so an image that also has 0x10 set still gets the smooth
	// format.
	if ((image.Flags & 0x60) != 0)
	{
		return SmoothAlphaFormat;
	}
	if ((image.Flags & 0x10) != 0)
	{
		return MaskAlphaFormat;
	}
	return OpaqueFormat;
}

DDSURFACEDESC2 TextureDesc(const DDPIXELFORMAT& format, u32 width, u32 height, u32 levels, u32 memoryCaps)
{
	DDSURFACEDESC2 desc = {};
	desc.dwSize = sizeof(desc);
	desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
	desc.dwWidth = width;
	desc.dwHeight = height;
	desc.ddpfPixelFormat = format;
	desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | memoryCaps;
	// DDSCAPS_COMPLEX makes one CreateSurface call build the whole chain of attached levels. A
	// single level stays a plain texture surface.
	if (levels > 1)
	{
		desc.dwFlags |= DDSD_MIPMAPCOUNT;
		desc.dwMipMapCount = levels;
		desc.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
	}
	return desc;
}

template <class T>
void ReleaseRef(T*& object)
{
	if (object != nullptr)
	{
		object->Release();
		// Nulling the caller's own pointer makes a second release do nothing.
		object = nullptr;
	}
}

IDirectDrawSurface4*& ImageSurface(CTextureImage& image)
{
	// Returned as a reference, so callers can assign, release and null the image's slot itself.
	return reinterpret_cast<IDirectDrawSurface4*&>(image.DriverRefs[0]);
}

IDirect3DTexture2*& ImageTexture(CTextureImage& image)
{
	return reinterpret_cast<IDirect3DTexture2*&>(image.DriverRefs[1]);
}

// Loads a device texture of the given levels from a filled system copy into the image's driver references. The
// system copy is released in every case.
bool LoadDeviceTexture(CTextureImage& image, IDirectDrawSurface4* system, const DDSURFACEDESC2& request)
{
	DDSURFACEDESC2 deviceDesc = request;
	// Load copies between textures of the same format and size, so only the memory flags differ
	// from the request. DDSCAPS_ALLOCONLOAD leaves the memory unallocated until the Load call.
	deviceDesc.ddsCaps.dwCaps &= ~DDSCAPS_SYSTEMMEMORY;
	deviceDesc.ddsCaps.dwCaps |= DDSCAPS_ALLOCONLOAD | (HardwareDevice ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
	IDirectDrawSurface4* device = nullptr;
	IDirect3DTexture2* systemTexture = nullptr;
	IDirect3DTexture2* deviceTexture = nullptr;
	// The chain stops at the first failure: LastResult keeps that call's code, and the pointers
	// not reached are still null for the releases below.
	bool ok = SUCCEEDED(LastResult = DirectDraw4->CreateSurface(&deviceDesc, &device, nullptr)) &&
			  SUCCEEDED(LastResult = system->QueryTexture(&systemTexture)) &&
			  SUCCEEDED(LastResult = device->QueryTexture(&deviceTexture)) &&
			  SUCCEEDED(LastResult = deviceTexture->Load(systemTexture));
	ReleaseRef(systemTexture);
	system->Release();
	if (!ok)
	{
		ReleaseRef(deviceTexture);
		ReleaseRef(device);
		return false;
	}
	// Whatever the slots held is overwritten without a release, so an image that already has a
	// device texture must be freed first.
	ImageSurface(image) = device;
	ImageTexture(image) = deviceTexture;
	return true;
}
} // namespace

u32 FormatAlphaBits(const DDPIXELFORMAT& f)
{
	if ((f.dwFlags & DDPF_ALPHA) != 0)
	{
		return f.dwRGBBitCount;
	}
	if ((f.dwFlags & DDPF_RGB) != 0 && (f.dwFlags & DDPF_ALPHAPIXELS) != 0)
	{
		// The alpha mask counts only when the format declares its alpha bits through
		// DDPF_ALPHAPIXELS.
		return BitCount(f.dwRGBAlphaBitMask);
	}
	return 0;
}

u32 FormatTotalBits(const DDPIXELFORMAT& f)
{
	return (f.dwFlags & (DDPF_RGB | DDPF_ALPHA)) != 0 ? f.dwRGBBitCount : 0;
}

HRESULT TextureFormatCallback(DDPIXELFORMAT* format, void*)
{
	if (format != nullptr)
	{
		TextureFormats.Add(*format);
	}
	// Asks the enumeration to go on with the next format.
	return D3DENUMRET_OK;
}

void ChooseTextureFormats()
{
	CSettingsKeys keys = OpenProgramSettingsKeys("Graphics\\Direct3D");
	const u32 trueColour = ReadSettingNumber(keys, "UseTrueColorTextures", 0);
	CloseSettingsKeys(&keys);
	// The loop compares each candidate with the current choices, so a choice left from an earlier
	// run would compete with the new list.
	OpaqueFormat = DDPIXELFORMAT{};
	MaskAlphaFormat = DDPIXELFORMAT{};
	SmoothAlphaFormat = DDPIXELFORMAT{};
	// Ranks colour depth by the product of the channel widths: 5-6-5 gives 180, 5-5-5 gives 125
	// and 4-4-4 gives 64.
	const auto colourProduct = [](const DDPIXELFORMAT& f)
	{ return BitCount(f.dwRBitMask) * BitCount(f.dwGBitMask) * BitCount(f.dwBBitMask); };
	for (i32 i = 0; i < TextureFormats.count; ++i)
	{
		const DDPIXELFORMAT& f = TextureFormats[i];
		const u32 paletted = DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 | DDPF_PALETTEINDEXED8;
		if ((f.dwFlags & DDPF_RGB) == 0 || (f.dwFlags & paletted) != 0 || (trueColour == 0 && f.dwRGBBitCount > 16))
		{
			continue;
		}
		const u32 alpha = FormatAlphaBits(f);
		const u32 total = FormatTotalBits(f);

		const u32 product = colourProduct(f);
		const u32 opaqueProduct = colourProduct(OpaqueFormat);
		// On equal colour the format with fewer alpha bits wins, so 5-5-5 without alpha beats
		// 1-5-5-5.
		if (product > opaqueProduct || (product == opaqueProduct && alpha < FormatAlphaBits(OpaqueFormat)))
		{
			OpaqueFormat = f;
		}

		// More alpha wins unless it costs total bits: 4-4-4-4 replaces 1-5-5-5, since 4 > 1 and 16
		// >= 16.
		if (alpha > FormatAlphaBits(SmoothAlphaFormat) && total >= FormatTotalBits(SmoothAlphaFormat))
		{
			SmoothAlphaFormat = f;
		}
		// While no format with alpha has been taken, 0 equals 0 here, so an opaque format can hold
		// the slot until one with alpha comes.
		if (alpha == FormatAlphaBits(SmoothAlphaFormat) && total > FormatTotalBits(SmoothAlphaFormat))
		{
			SmoothAlphaFormat = f;
		}

		const u32 maskAlpha = FormatAlphaBits(MaskAlphaFormat);
		// Looks for the smallest alpha of at least one bit: 1-5-5-5 replaces 4-4-4-4 at the same
		// total.
		if ((maskAlpha == 0 || alpha < maskAlpha) && alpha >= 1 && total >= FormatTotalBits(MaskAlphaFormat))
		{
			MaskAlphaFormat = f;
		}
		if (alpha == FormatAlphaBits(MaskAlphaFormat) && total > FormatTotalBits(MaskAlphaFormat))
		{
			MaskAlphaFormat = f;
		}
	}
}

void Direct3DEnableTextures(CTextureImage* image)
{
	if (image == nullptr && Device3D != nullptr)
	{
		// Clears stage 0 for untextured drawing. A call with an image does nothing here, as
		// Direct3DBindTexture sets the stage.
		LastResult = Device3D->SetTexture(0, nullptr);
	}
}

void Direct3DBindTexture(CTextureImage* image)
{
	if (image == nullptr || Device3D == nullptr)
	{
		return;
	}
	LastResult = Device3D->SetTexture(0, ImageTexture(*image));
	if ((image->Flags & ImageAlphaMask) != 0)
	{
		LastResult = Device3D->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
		// Texture alpha times vertex alpha, so a masked image can also be faded through its
		// vertices.
		LastResult = Device3D->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
		LastResult = Device3D->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
		LastResult = Device3D->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
		LastResult = Device3D->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
		LastResult = Device3D->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
	}
	else
	{
		// Turns off the blending that an earlier masked image may have left on.
		LastResult = Device3D->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
	}
}

i32 Direct3DUploadTexture(CTextureImage* image)
{
	if (image == nullptr || DirectDraw4 == nullptr)
	{
		return 0;
	}
	const DDPIXELFORMAT& format = FormatFor(*image);
	const CTextureLevels levels = SkipTextureLevels(*image);
	if (FormatTotalBits(format) == 0 || levels.width == 0 || levels.height == 0 || levels.count == 0)
	{
		return 0;
	}
	const DDSURFACEDESC2 request = TextureDesc(format, levels.width, levels.height, levels.count, DDSCAPS_SYSTEMMEMORY);
	DDSURFACEDESC2 systemDesc = request;
	IDirectDrawSurface4* system = nullptr;
	if (FAILED(LastResult = DirectDraw4->CreateSurface(&systemDesc, &system, nullptr)))
	{
		return 0;
	}
	// Fill the system copy level by level; a level the image's texels do not reach stays zero.
	const bool rgba = image->Pixels != nullptr && image->Format == TexelFormatRgba;
	CTextureLevels at = levels;
	IDirectDrawSurface4* level = system;
	// An own reference to the first level lets the loop release each level alike, while system
	// keeps the chain alive for the load.
	level->AddRef();
	for (u32 i = 0; i < levels.count && level != nullptr; ++i)
	{
		DDSURFACEDESC2 locked = {};
		locked.dwSize = sizeof(locked);
		if (FAILED(LastResult = level->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr)))
		{
			level->Release();
			system->Release();
			return 0;
		}
		ConvertInto(locked, rgba ? at.texels : nullptr, at.width, at.height, at.available, ImageTexels);
		(void)level->Unlock(nullptr);
		const u64 size = static_cast<u64>(at.width) * at.height;
		// Must come before the next line changes the count. With 10 texels left, a 4 x 4 level
		// does not fit and the rest drops to 0, so the 2 x 2 level cannot take texels that belong
		// to the larger one.
		at.texels += size <= at.available ? size : 0;
		at.available -= size <= at.available ? size : at.available;
		// Halves down to 1 and stays there: 8 x 2, 4 x 1, 2 x 1, 1 x 1.
		at.width = at.width > 1 ? at.width / 2 : 1;
		at.height = at.height > 1 ? at.height / 2 : 1;
		IDirectDrawSurface4* next = nullptr;
		DDSCAPS2 caps = {};
		caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
		if (i + 1 < levels.count && FAILED(level->GetAttachedSurface(&caps, &next)))
		{
			next = nullptr;
		}
		level->Release();
		level = next;
	}
	if (level != nullptr)
	{
		level->Release();
	}
	if (!LoadDeviceTexture(*image, system, request))
	{
		return 0;
	}
	// Set only after a successful load, so a failed upload does not change the recorded detail.
	image->ResidentDetail = image->UploadDetail;
	return 1;
}

void Direct3DFreeTexture(CTextureImage* image)
{
	if (image == nullptr)
	{
		return;
	}
	ReleaseRef(ImageTexture(*image));
	ReleaseRef(ImageSurface(*image));
	image->ResidentDetail = 0;
}

i32 Direct3DUpdateTexturePixels(CTextureImage* image, const u32* pixels)
{
	if (image == nullptr || pixels == nullptr || image->Width == 0 || image->Height == 0 || DirectDraw4 == nullptr)
	{
		// Answers 1 on failures as well; a frame that cannot be converted is simply dropped.
		return 1;
	}
	const DDPIXELFORMAT& format = FormatFor(*image);
	if (FormatTotalBits(format) == 0)
	{
		return 1;
	}
	const DDSURFACEDESC2 request = TextureDesc(format, image->Width, image->Height, 1, DDSCAPS_SYSTEMMEMORY);
	DDSURFACEDESC2 systemDesc = request;
	IDirectDrawSurface4* system = nullptr;
	if (FAILED(LastResult = DirectDraw4->CreateSurface(&systemDesc, &system, nullptr)))
	{
		return 1;
	}
	DDSURFACEDESC2 locked = {};
	locked.dwSize = sizeof(locked);
	if (FAILED(LastResult = system->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr)))
	{
		system->Release();
		return 1;
	}
	// The count is taken from the image's size, so the caller must supply width x height pixels.
	ConvertInto(locked, pixels, image->Width, image->Height, static_cast<u64>(image->Width) * image->Height,
				FrameTexels);
	(void)system->Unlock(nullptr);
	// The device copy is made anew for every frame.
	ReleaseRef(ImageTexture(*image));
	// LoadDeviceTexture does not release old references, and when it fails both slots stay null.
	ReleaseRef(ImageSurface(*image));
	(void)LoadDeviceTexture(*image, system, request);
	return 1;
}

void Direct3DReadScreenRect(i32 left, i32 top, i32 right, i32 bottom, u32* out)
{
	// Both edges are inclusive: 10 to 19 is 10 pixels. The output needs w x h words.
	const i32 w = right - left + 1;
	const i32 h = bottom - top + 1;
	if (out == nullptr || w < 1 || h < 1 || BackBuffer == nullptr || DirectDraw4 == nullptr)
	{
		return;
	}
	DDSURFACEDESC2 back = {};
	back.dwSize = sizeof(back);
	if (FAILED(LastResult = BackBuffer->GetSurfaceDesc(&back)))
	{
		return;
	}
	DDSURFACEDESC2 desc = {};
	desc.dwSize = sizeof(desc);
	desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
	desc.dwWidth = static_cast<u32>(w);
	desc.dwHeight = static_cast<u32>(h);
	// BltFast does not convert between pixel formats, so the copy takes the back buffer's.
	desc.ddpfPixelFormat = back.ddpfPixelFormat;
	desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
	IDirectDrawSurface4* copy = nullptr;
	if (FAILED(LastResult = DirectDraw4->CreateSurface(&desc, &copy, nullptr)))
	{
		return;
	}
	// Blit rectangles exclude their right and bottom edges, hence the + 1.
	D3DRECT rect = {left, top, right + 1, bottom + 1};
	DDSURFACEDESC2 locked = {};
	locked.dwSize = sizeof(locked);
	if (FAILED(LastResult = copy->BltFast(0, 0, BackBuffer, &rect, DDBLTFAST_WAIT)) ||
		FAILED(LastResult = copy->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr)))
	{
		copy->Release();
		return;
	}
	const DDPIXELFORMAT& f = locked.ddpfPixelFormat;
	const u32 bytes = (f.dwRGBBitCount + 7) / 8;
	const u8* base = static_cast<const u8*>(locked.lpSurface);
	for (i32 y = 0; y < h; ++y)
	{
		const u8* row = base + static_cast<std::size_t>(y) * static_cast<std::size_t>(locked.lPitch);
		for (i32 x = 0; x < w; ++x)
		{
			const u32 pixel = LoadPixel(row + static_cast<u32>(x) * bytes, bytes);
			// Red goes to the lowest byte, as in texture images, and the top byte stays 0.
			out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
				ByteOf(pixel, f.dwRBitMask) | ByteOf(pixel, f.dwGBitMask) << 8 | ByteOf(pixel, f.dwBBitMask) << 16;
		}
	}
	(void)copy->Unlock(nullptr);
	copy->Release();
}
