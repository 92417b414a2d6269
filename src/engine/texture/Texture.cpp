/*
 * Moves texture images between main memory and the driver's card memory on demand. SelectTexture
 * turns a frame code into an image index, and Use on that image uploads it through MakeResident
 * and binds it. When an upload fails, MakeResident evicts images from the shared ResidentImages
 * list until one succeeds or the list is empty. That list holds plain addresses, so moving,
 * unloading or destroying an image has to update it together with ResidentDetail.
 */
#include "engine/texture/Texture.h"

#include "render/RenderDriver.h"

#include <cstdio>
#include <cstdlib>

i32 TextureSelectionOff = 0;
i32 GraphTextures = 1;
u32 TexelsUsedThisFrame = 0;
CDynArray<CTextureImage*> ResidentImages;

namespace
{
i32 UnnamedTextureCounter = 0;

void RemoveResidentImage(CTextureImage* image)
{
	for (i32 i = ResidentImages.count - 1; i >= 0; --i)
	{
		if (ResidentImages[i] == image)
		{
			ResidentImages[i] = ResidentImages[ResidentImages.count - 1];
			ResidentImages.SetSize(ResidentImages.count - 1, -1, 1);
			return;
		}
	}
}

// Unit1 picks the driver function that frees the copy, so it must still hold the value used for
// the upload. The caller takes the image off ResidentImages.
void FreeCardCopy(CTextureImage* image)
{
	if (image->Unit1 != 0)
	{
		if (CRenderDriver::FreeTextureUnit1 != nullptr)
		{
			CRenderDriver::FreeTextureUnit1(image);
		}
	}
	else if (CRenderDriver::FreeTexture != nullptr)
	{
		CRenderDriver::FreeTexture(image);
	}
	// A stopped driver cannot free anything; the copy went with its context.
	image->ResidentDetail = 0;
}

// Most recently used first; stamps one frame apart count as equal, then the images that lost the fewest levels.
int CompareResidentImages(const void* left, const void* right)
{
	const CTextureImage* a = *static_cast<CTextureImage* const*>(left);
	const CTextureImage* b = *static_cast<CTextureImage* const*>(right);
	const i32 d = static_cast<i32>((b->FrameStamp - a->FrameStamp) & ~1u);
	if (d != 0)
	{
		return d;
	}
	// The loss is requested minus resident detail: with 0 lost by a and 2048 by b the result is
	// 2048, so a sorts later and is evicted sooner.
	return static_cast<i32>((b->UploadDetail - b->ResidentDetail) - (a->UploadDetail - a->ResidentDetail));
}
} // namespace

u32 TexelCountOf(u32 width, u32 height, u32 levels)
{
	u32 n = width * height;
	u32 total = n;
	// Quartering drops fractions: an 8 x 1 image with 4 levels counts 8 + 2 + 0 + 0 = 10 texels.
	for (u32 level = 1; level < levels; ++level)
	{
		n >>= 2;
		total += n;
	}
	return total;
}

CTextureImage::CTextureImage(CTextureImage&& other) noexcept
	: FrameStamp(other.FrameStamp), Flags(other.Flags), Format(other.Format), Width(other.Width), Height(other.Height),
	  LevelCount(other.LevelCount), TexelCount(other.TexelCount), Pixels(other.Pixels),
	  UploadDetail(other.UploadDetail), ResidentDetail(other.ResidentDetail), Unit1(other.Unit1)
{
	for (int i = 0; i < 4; ++i)
	{
		ExtraWords[i] = other.ExtraWords[i];
	}
	for (int i = 0; i < 8; ++i)
	{
		DriverWords[i] = other.DriverWords[i];
		MoreDriverWords[i] = other.MoreDriverWords[i];
	}
	DriverRefs[0] = other.DriverRefs[0];
	DriverRefs[1] = other.DriverRefs[1];
	// The resident list names images by address: follow the move.
	if (ResidentDetail != 0)
	{
		for (i32 i = 0; i < ResidentImages.count; ++i)
		{
			if (ResidentImages[i] == &other)
			{
				ResidentImages[i] = this;
			}
		}
	}
	// The source's destructor still runs; cleared like this, it frees neither the pixels nor the
	// card copy that now belong here.
	other.Pixels = nullptr;
	other.ResidentDetail = 0;
	other.DriverRefs[0] = nullptr;
	other.DriverRefs[1] = nullptr;
}

CTextureImage::~CTextureImage()
{
	if (ResidentDetail != 0)
	{
		FreeCardCopy(this);
		RemoveResidentImage(this);
	}
	FreeMemory(Pixels);
	Pixels = nullptr;
}

int CTextureImage::MakeResident(u32 detail)
{
	if (ResidentDetail >= detail)
	{
		return 1;
	}
	bool sorted = false;
	for (;;)
	{
		// A copy of too little detail goes first. Off the list, this image also cannot be picked
		// as its own victim below.
		if (ResidentDetail >= 1)
		{
			FreeCardCopy(this);
			RemoveResidentImage(this);
		}
		UploadDetail = detail;
		auto upload = Unit1 != 0 ? CRenderDriver::UploadTextureUnit1 : CRenderDriver::UploadTexture;
		if (upload == nullptr)
		{
			return 0;
		}
		if (upload(this) != 0)
		{
			// ResidentDetail is not set here, so the upload has to raise it; an image left at 0
			// stays off the list.
			if (ResidentDetail >= 1)
			{
				ResidentImages.Add(this);
			}
			return 1;
		}
		// Card memory is full: evict the least recently used image and try again. With nothing left to evict the
		// image cannot go to the card at all; the caller draws untextured.
		if (ResidentImages.count == 0)
		{
			return 0;
		}
		// One sort is enough, because each eviction only cuts off the last entry and leaves the
		// rest in order.
		if (!sorted)
		{
			std::qsort(ResidentImages.items, static_cast<std::size_t>(ResidentImages.count), sizeof(CTextureImage*),
					   CompareResidentImages);
			sorted = true;
		}
		CTextureImage* victim = ResidentImages[ResidentImages.count - 1];
		FreeCardCopy(victim);
		ResidentImages.SetSize(ResidentImages.count - 1, -1, 1);
	}
}

void CTextureImage::Use(u32 detail)
{
	if (GraphTextures == 0)
	{
		if (CRenderDriver::EnableTextures != nullptr)
		{
			CRenderDriver::EnableTextures(nullptr);
		}
		return;
	}
	// Only 32-bit images go to the card; an image of another format, or one that did not fit, draws untextured
	// rather than with whatever texture happens to be bound.
	if (Format != TexelFormatRgba || Pixels == nullptr || MakeResident(detail) == 0)
	{
		if (CRenderDriver::EnableTextures != nullptr)
		{
			CRenderDriver::EnableTextures(nullptr);
		}
		return;
	}
	auto bind = Unit1 != 0 ? CRenderDriver::BindTextureUnit1 : CRenderDriver::BindTexture;
	if (bind != nullptr)
	{
		bind(this);
	}
	// The old stamp shows whether this is the first use in the frame, so a 256 x 256 image drawn
	// twice adds 65536 once.
	if (FrameStamp != FrameNumber)
	{
		TexelsUsedThisFrame += Width * Height;
	}
	FrameStamp = FrameNumber;
}

void CTextureImage::Fill(u32 colour)
{
	const u32 n = Width * Height;
	for (u32 i = 0; Pixels != nullptr && i < n && i < TexelCount; ++i)
	{
		Pixels[i] = colour;
	}
	UnloadTexture(this);
}

void UnloadTexture(CTextureImage* image)
{
	if (image != nullptr && image->ResidentDetail >= 1)
	{
		FreeCardCopy(image);
		RemoveResidentImage(image);
	}
}

void UnloadResidentImages()
{
	while (ResidentImages.count > 0)
	{
		CTextureImage* image = ResidentImages[ResidentImages.count - 1];
		const i32 before = ResidentImages.count;
		UnloadTexture(image);
		if (ResidentImages.count == before)
		{
			// An image that does not leave the list would keep this loop going.
			ResidentImages.SetSize(before - 1, -1, 1);
		}
	}
}

u32 GetTextureStatus(const CTexture* texture)
{
	return texture->Status;
}

void CTextureData::Create(u32 imageCount, u32 width, u32 height, u32 imageFlags)
{
	SetSize(static_cast<i32>(imageCount), -1, 1);
	for (i32 i = 0; i < count; ++i)
	{
		CTextureImage& image = items[i];
		UnloadTexture(&image);
		image.Format = TexelFormatRgba;
		image.Width = width;
		image.Height = height;
		image.LevelCount = 1;
		image.TexelCount = TexelCountOf(width, height, 1);
		image.Flags = imageFlags;
		image.FrameStamp = 0;
		image.UploadDetail = 0;
		image.Unit1 = 0;
		FreeMemory(image.Pixels);
		image.Pixels = static_cast<u32*>(AllocZeroed(static_cast<std::size_t>(width) * height * sizeof(u32)));
	}
}

CTexture::CTexture() : Name() {}

CTexture::~CTexture()
{
	// The table lookup needs Name, so it comes before any member is torn down; a texture that was
	// never inserted is simply not found.
	RemoveFromTextureTable(this);
	Images.SetSize(0, -1, 1);
}

// The image index has C in its low bits, then A, then B. Counts a = 4, b = 2, c = 4 give
// CRightShift 2, ShiftA 2, MaskA 3, ShiftB 4 and MaskB 1. A count of 0 or 1 takes no bits.
void CTexture::SetFrameCounts(u32 a, u32 b, u32 c)
{
	MaskA = 0;
	MaskB = 0;
	ShiftA = 0;
	ShiftB = 0;
	CRightShift = 4;
	u32 n = 0;
	while (c > 1)
	{
		c /= 2;
		++n;
		--CRightShift;
	}
	ShiftA = static_cast<u8>(n);
	u32 bit = 0;
	while (a > 1)
	{
		MaskA |= 1u << bit++;
		// Rounding odd values up makes a = 5 go 3, 2, 1 and take three bits (MaskA 7), where b = 5
		// goes 2, 1 and takes two.
		if (a > 2 && (a & 1) != 0)
		{
			++a;
		}
		a /= 2;
		++n;
	}
	ShiftB = static_cast<u8>(n);
	bit = 0;
	while (b > 1)
	{
		MaskB |= 1u << bit++;
		b /= 2;
	}
}

void CTexture::UpdateStatus()
{
	if (Images.count == 0)
	{
		Status = TextureNoImages;
		return;
	}
	const u32 flags = Images[0].Flags;
	Status = TextureHasImages;
	if (flags & 0x10)
	{
		Status |= 0x81;
	}
	if (flags & 0x60)
	{
		Status |= 0x80;
	}
	if (flags & 0x400)
	{
		Status |= 0x40;
	}
	if (flags & 0x200)
	{
		Status |= 0x08;
	}
	if (flags & 0x100)
	{
		Status |= 0x20;
	}
}

void CTexture::Unload()
{
	for (i32 i = 0; i < Images.count; ++i)
	{
		UnloadTexture(&Images[i]);
	}
}

// With the masks from counts 4, 2 and 4, code 0x0C001002 gives 12 >> 2 = 3 for C, 1 << 4 = 16 for
// B and 2 << 2 = 8 for A, so index 27.
u32 CTexture::ImageIndex(u32 code) const
{
	return (((code >> 24) & 15) >> CRightShift) | (((code >> 12) & MaskB) << ShiftB) | ((code & MaskA) << ShiftA);
}

CTexture* CreateTexture(u32 width, u32 height, u32 imageCount, u32 flags, const char* name)
{
	CTexture* texture = new CTexture;
	if (imageCount < 1)
	{
		imageCount = 1;
	}
	texture->Images.Create(imageCount, width, height, flags == 0x80 ? 0x20u : 0u);
	texture->SetFrameCounts(imageCount, 0, 0);
	texture->Status = flags | TextureHasImages;
	if (name != nullptr)
	{
		texture->Name = name;
	}
	else
	{
		char text[32];
		// The # at both ends keeps the reload commands from looking for a file of this name.
		std::snprintf(text, sizeof(text), "#%d#", UnnamedTextureCounter++);
		texture->Name = text;
	}
	// Name has to be set by now, because the table is sorted by it.
	InsertIntoTextureTable(texture);
	return texture;
}

void AddTextureRef(CTexture* texture)
{
	if (texture != nullptr)
	{
		++texture->RefCount;
	}
}

i32 ReleaseTexture(CTexture* texture)
{
	if (texture == nullptr)
	{
		return 0;
	}
	if (--texture->RefCount != 0)
	{
		return texture->RefCount;
	}
	delete texture;
	return 0;
}

void SelectTexture(CTexture* texture, u32 code, u32 detail)
{
	if (TextureSelectionOff != 0)
	{
		return;
	}
	if (texture == nullptr || texture->Images.count == 0)
	{
		if (CRenderDriver::EnableTextures != nullptr)
		{
			CRenderDriver::EnableTextures(nullptr);
		}
		return;
	}
	u32 index = texture->ImageIndex(code);
	// A frame code beyond the image count (a bad code from data) takes the last image.
	if (index >= static_cast<u32>(texture->Images.count))
	{
		// With 5 images MaskA is 7, so A index 6 passes the mask and ends up at image 4.
		index = static_cast<u32>(texture->Images.count - 1);
	}
	texture->Images[static_cast<i32>(index)].Use(detail);
}
