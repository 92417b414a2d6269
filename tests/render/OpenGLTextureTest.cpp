// The OpenGL back end's textures: uploads with the level-skipping rule, binding, texture-object state, the OpenGL 1.0
// path and video-frame updates.
#include "OpenGLFixture.h"
#include "base/Memory.h"
#include "engine/texture/Texture.h"
#include "platform/Gl.h"
#include "render/opengl/OpenGLDriver.h"
#include "render/opengl/OpenGLSlots.h"

#include <vector>

namespace
{
// Gives an image new texels: width x height at the top and the given number of levels below it.
void MakeImage(CTextureImage& image, u32 width, u32 height, u32 levels, u32 flags)
{
	// The levels lie one after another in a single block, each with a quarter of the texels of the
	// one above: 64 x 64 with three levels takes 4096 + 1024 + 256 = 5376 texels.
	u32 n = width * height;
	u32 total = n;
	for (u32 i = 1; i < levels; ++i)
	{
		n >>= 2;
		total += n;
	}
	// The old block is released first, because the next line overwrites the only pointer this
	// function has to it.
	FreeMemory(image.Pixels);
	image.Pixels = static_cast<u32*>(AllocZeroed(total * sizeof(u32)));
	image.Format = TexelFormatRgba;
	image.Width = width;
	image.Height = height;
	image.LevelCount = levels;
	// TexelCount covers all levels, not just the top one, and so marks the end of the block
	// whatever LevelCount is later set to.
	image.TexelCount = total;
	image.Flags = flags;
}

// Binds the image's texture object straight through OpenGL and leaves it bound. A level that was
// never defined reports width 0, which is how the tests detect levels left out.
GLint LevelWidth(const CTextureImage& image, GLint level)
{
	glBindTexture(GL_TEXTURE_2D, image.DriverWords[0]);
	GLint width = 0;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
	return width;
}

// Reads from whichever texture is bound at the time, so a test selects its texture first.
GLint TextureParameter(GLenum name)
{
	GLint value = 0;
	glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
	return value;
}
} // namespace

class OpenGLTextureTest : public OpenGLFixture
{
};

TEST_F(OpenGLTextureTest, UploadLeavesOutLargeLevelsByDetail)
{
	struct CCase
	{
		u32 width, levels, detail;
		// Expected width of each OpenGL level, with 0 where no level may exist.
		GLint widths[3];
	};
	const CCase cases[] = {
		{64, 3, 4096, {64, 32, 16}}, {64, 3, 4095, {32, 16, 0}},
		{64, 3, 4094, {32, 16, 0}}, // the top level is no longer above 32 after one step
		{32, 1, 0, {32, 0, 0}},     // 32 texels wide: uploaded whole
		{128, 2, 4000, {64, 0, 0}}, // the last level is always kept
	};
	for (const CCase& k : cases)
	{
		CTextureImage image;
		MakeImage(image, k.width, k.width, k.levels, 0);
		// The detail is set before the upload, which reads it to choose the first level and
		// records it as ResidentDetail. With 4095 the 64-texel level is skipped and the 32-texel
		// one becomes OpenGL level 0.
		image.UploadDetail = k.detail;
		ASSERT_EQ(CRenderDriver::UploadTexture(&image), 1);
		EXPECT_NE(image.DriverWords[0], 0u);
		EXPECT_EQ(image.ResidentDetail, k.detail);
		for (GLint level = 0; level < 3; ++level)
		{
			EXPECT_EQ(LevelWidth(image, level), k.widths[level])
				<< k.width << " detail " << k.detail << " level " << level;
		}
		CRenderDriver::FreeTexture(&image);
		EXPECT_EQ(image.ResidentDetail, 0u);
		EXPECT_EQ(image.DriverWords[0], 0u);
	}
	// OpenGL keeps an error flag until it is read, so one check after the loop covers all the
	// cases.
	EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(OpenGLTextureTest, UploadReadsNoTexelBeyondTheImage)
{
	// Ten levels claimed, texels for one: only what the image holds is uploaded.
	CTextureImage image;
	MakeImage(image, 64, 64, 1, 0);
	// TexelCount stays at 4096, which level 0 uses up, so no texels remain for the 32 x 32 level
	// that the raised count claims.
	image.LevelCount = 10;
	image.UploadDetail = 4096;
	ASSERT_EQ(CRenderDriver::UploadTexture(&image), 1);
	EXPECT_EQ(LevelWidth(image, 0), 64);
	EXPECT_EQ(LevelWidth(image, 1), 0);
	CRenderDriver::FreeTexture(&image);

	// One byte a texel: kept in memory, never uploaded as 32-bit texels.
	CTextureImage bytes;
	MakeImage(bytes, 16, 16, 1, 0);
	// This has to follow MakeImage, which sets the 32-bit format itself.
	bytes.Format = TexelFormatByte;
	bytes.UploadDetail = 4096;
	ASSERT_EQ(CRenderDriver::UploadTexture(&bytes), 1);
	EXPECT_EQ(LevelWidth(bytes, 0), 0);
	CRenderDriver::FreeTexture(&bytes);
}

// Any one of the three flag bits is enough for an RGBA internal format and for blending at bind
// time; an image with none of them is stored as RGB and drawn unblended.
TEST_F(OpenGLTextureTest, AlphaImagesUploadWithAlphaAndBindBlended)
{
	struct CCase
	{
		u32 flags;
		GLint internalFormat;
		GLboolean blend;
	};
	const CCase cases[] = {
		{0x00, GL_RGB, GL_FALSE},
		{0x10, GL_RGBA, GL_TRUE},
		{0x20, GL_RGBA, GL_TRUE},
		{0x40, GL_RGBA, GL_TRUE},
	};
	for (const CCase& k : cases)
	{
		CTextureImage image;
		MakeImage(image, 8, 8, 1, k.flags);
		image.UploadDetail = 4096;
		ASSERT_EQ(CRenderDriver::UploadTexture(&image), 1);
		// Binding makes this image current for the format query below and sets the blend and
		// texturing states that are checked after it.
		CRenderDriver::BindTexture(&image);
		GLint format = 0;
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
		EXPECT_EQ(format, k.internalFormat) << k.flags;
		EXPECT_EQ(glIsEnabled(GL_BLEND), k.blend) << k.flags;
		EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_TRUE);
		CRenderDriver::FreeTexture(&image);
	}
}

TEST_F(OpenGLTextureTest, TexturedQuadShowsTexelsWithRedInTheLowByte)
{
	CTexture* texture = CreateTexture(2, 2, 1, 0, "quad");
	u32* texels = texture->Images[0].Pixels;
	texels[0] = 0xFF0000FFu; // red
	texels[1] = 0xFF00FF00u; // green
	texels[2] = 0xFFFF0000u; // blue
	texels[3] = 0xFFFFFFFFu; // white
	ClearFrame(0, 0, 0);
	SelectTexture(texture, 0, FullDetail);
	// This follows SelectTexture because binding puts the filter back to linear, which would mix
	// neighbouring texels into the sampled pixels.
	CRenderDriver::SetBilinearFilter(0);
	CRenderDriver::DrawScreenQuad(0.0f, 64.0f, 0.0f, 64.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.5f);
	u32 pixel[4] = {};
	// Both corners are inclusive, so equal corners read a single pixel. Each of the four points
	// lies in a different 32-pixel quarter of the quad, and so in a different texel.
	CRenderDriver::ReadScreenRect(16, 16, 16, 16, &pixel[0]);
	CRenderDriver::ReadScreenRect(48, 16, 48, 16, &pixel[1]);
	CRenderDriver::ReadScreenRect(16, 48, 16, 48, &pixel[2]);
	CRenderDriver::ReadScreenRect(48, 48, 48, 48, &pixel[3]);
	// The mask drops the top byte. A full channel is expected back as 254 rather than 255, even
	// with a white quad colour.
	EXPECT_EQ(pixel[0] & 0xFFFFFF, Rgb(254, 0, 0)) << "first texel at the top left";
	EXPECT_EQ(pixel[1] & 0xFFFFFF, Rgb(0, 254, 0));
	EXPECT_EQ(pixel[2] & 0xFFFFFF, Rgb(0, 0, 254));
	EXPECT_EQ(pixel[3] & 0xFFFFFF, Rgb(254, 254, 254));
	EXPECT_EQ(texture->Images[0].ResidentDetail, FullDetail);
	EXPECT_EQ(texture->Images[0].FrameStamp, FrameNumber);
	texture->Unload();
	ReleaseTexture(texture);
}

TEST_F(OpenGLTextureTest, FilterAndWrapBelongToTheBoundTextureObject)
{
	CTexture* a = CreateTexture(4, 4, 1, 0, "a");
	CTexture* b = CreateTexture(4, 4, 1, 0, "b");
	SelectTexture(a, 0, FullDetail);
	CRenderDriver::SetBilinearFilter(0);
	CRenderDriver::SetTextureWrap(0);
	EXPECT_EQ(TextureParameter(GL_TEXTURE_MIN_FILTER), static_cast<GLint>(GL_NEAREST));
	EXPECT_EQ(TextureParameter(GL_TEXTURE_WRAP_S), static_cast<GLint>(GL_CLAMP));
	SelectTexture(b, 0, FullDetail);
	EXPECT_EQ(TextureParameter(GL_TEXTURE_WRAP_S), static_cast<GLint>(GL_REPEAT)) << "b keeps its own wrap";
	EXPECT_EQ(TextureParameter(GL_TEXTURE_WRAP_T), static_cast<GLint>(GL_REPEAT));
	// Selecting a again separates the two kinds of state: the wrap set earlier survives, while the
	// nearest filter is lost and has to be set after every selection that needs it.
	SelectTexture(a, 0, FullDetail);
	EXPECT_EQ(TextureParameter(GL_TEXTURE_WRAP_S), static_cast<GLint>(GL_CLAMP)) << "a kept its clamp";
	EXPECT_EQ(TextureParameter(GL_TEXTURE_MIN_FILTER), static_cast<GLint>(GL_LINEAR)) << "binding resets the filter";
	EXPECT_EQ(TextureParameter(GL_TEXTURE_MAG_FILTER), static_cast<GLint>(GL_LINEAR));
	a->Unload();
	b->Unload();
	ReleaseTexture(a);
	ReleaseTexture(b);
}

namespace
{
i32 UploadCount = 0;
// Stands in the driver's upload slot, a plain function pointer, so the count lives at file scope.
// The result is passed on unchanged.
i32 CountingUpload10(CTextureImage* image)
{
	++UploadCount;
	return OpenGLUploadTexture10(image);
}
} // namespace

TEST_F(OpenGLTextureTest, OpenGL10UploadsAnImageOnEveryUse)
{
	// Upload and free are replaced as a pair, so that both follow the OpenGL 1.0 path.
	CRenderDriver::UploadTexture = CountingUpload10;
	CRenderDriver::FreeTexture = OpenGLFreeTexture10;
	UploadCount = 0;
	CTexture* texture = CreateTexture(2, 2, 1, 0, "old");
	texture->Images[0].Pixels[0] = 0xFF0000FFu;
	++FrameNumber;
	SelectTexture(texture, 0, FullDetail);
	++FrameNumber;
	SelectTexture(texture, 0, FullDetail);
	EXPECT_EQ(UploadCount, 2);
	// The image never becomes resident: it gets no detail, no texture name and no place in
	// ResidentImages, so the next selection has to upload it again.
	EXPECT_EQ(texture->Images[0].ResidentDetail, 0u);
	EXPECT_EQ(texture->Images[0].DriverWords[0], 0u);
	EXPECT_EQ(ResidentImages.count, 0);
	// What the current texture holds is the image.
	ClearFrame(0, 0, 0);
	SelectTexture(texture, 0, FullDetail);
	CRenderDriver::SetBilinearFilter(0);
	// Texture coordinates 0 to 0.5 span only the first of the two texels each way, so the whole
	// quad is red.
	CRenderDriver::DrawScreenQuad(0.0f, 8.0f, 0.0f, 8.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0xFFFFFFFFu, 0.5f);
	u32 pixel = 0;
	CRenderDriver::ReadScreenRect(2, 2, 2, 2, &pixel);
	EXPECT_EQ(pixel & 0xFFFFFF, Rgb(254, 0, 0));
	ReleaseTexture(texture);
}

TEST_F(OpenGLTextureTest, UpdateTexturePixelsConvertsEveryTexelOfTheImage)
{
	struct CCase
	{
		u32 width, height;
	};
	// Smaller and larger than a 256 x 192 video frame.
	const CCase cases[] = {{4, 2}, {300, 200}, {256, 256}};
	for (const CCase& k : cases)
	{
		CTexture* texture = CreateTexture(k.width, k.height, 1, 0, "video");
		SelectTexture(texture, 0, FullDetail);
		const std::size_t n = static_cast<std::size_t>(k.width) * k.height;
		std::vector<u32> frame(n);
		// The texel's index is spread over red and blue, so no two texels are alike up to 65536
		// and a misplaced one shows. Index 258 gives 0xFF028001 here and 0xFF018002 once red and
		// blue are exchanged.
		for (std::size_t i = 0; i < n; ++i)
		{
			// Red in bits 16-23, blue in bits 0-7.
			frame[i] = 0xFF000000u | (static_cast<u32>(i & 0xFF) << 16) | 0x00008000u | ((i >> 8) & 0xFF);
		}
		EXPECT_EQ(CRenderDriver::UpdateTexturePixels(&texture->Images[0], frame.data()), 1);
		std::vector<u32> got(n);
		// Reads the texture that SelectTexture left bound. Rows of four-byte texels need no
		// padding at the default pack alignment, so n words are enough.
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
		// Mismatches are counted so that a failure gives one message instead of up to 65536.
		std::size_t wrong = 0;
		for (std::size_t i = 0; i < n; ++i)
		{
			const u32 expected = 0xFF000000u | static_cast<u32>(i & 0xFF) | 0x00008000u | (((i >> 8) & 0xFF) << 16);
			wrong += got[i] != expected ? 1 : 0;
		}
		EXPECT_EQ(wrong, 0u) << k.width << " x " << k.height;
		EXPECT_EQ(texture->Images[0].Pixels[0], 0u) << "the image's own texels are not changed";
		texture->Unload();
		ReleaseTexture(texture);
	}
}

TEST_F(OpenGLTextureTest, GraphTexturesOffDrawsUntextured)
{
	CTexture* texture = CreateTexture(2, 2, 1, 0, "off");
	GraphTextures = 0;
	SelectTexture(texture, 0, FullDetail);
	// The switch is global, so it is put back at once; it also leaves TextureSelectionOff as the
	// only thing holding back the second selection.
	GraphTextures = 1;
	EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
	EXPECT_EQ(texture->Images[0].ResidentDetail, 0u);
	// Selection switched off leaves everything as it was.
	TextureSelectionOff = 1;
	// Texturing is still off from the first half, so a selection that went through would show as
	// GL_TEXTURE_2D enabled and a nonzero ResidentDetail.
	SelectTexture(texture, 0, FullDetail);
	TextureSelectionOff = 0;
	EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
	EXPECT_EQ(texture->Images[0].ResidentDetail, 0u);
	ReleaseTexture(texture);
}
