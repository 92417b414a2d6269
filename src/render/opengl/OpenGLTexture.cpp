// The OpenGL back end's textures: one texture object per image with OpenGL 1.1 and later; with OpenGL 1.0 the image
// is uploaded into the one current texture every time it is used.

#include "base/Memory.h"
#include "render/TextureImage.h"
#include "render/TextureLevels.h"
#include "render/opengl/OpenGLDriver.h"
#include "render/opengl/OpenGLSlots.h"

#include <cstddef>
#include <vector>

u32 OpenGLBoundName = 0;

namespace
{
// The wrap mode OpenGL holds per texture name (-1 not known); names beyond the record are not known.
constexpr std::size_t WrapRecordSize = 1u << 16;
std::vector<signed char> WrapModes;

// Uploads the remaining levels, each only as far as the image's texels reach; an image that is not of 32-bit texels
// uploads nothing (the texture then draws as untextured).
void UploadLevels(const CTextureImage& image, const CTextureLevels& start, GLint internalFormat)
{
	if (image.Pixels == nullptr || image.Format != TexelFormatRgba)
	{
		return;
	}
	CTextureLevels levels = start;
	for (u32 i = 0; i < levels.count; ++i)
	{
		const u64 size = static_cast<u64>(levels.width) * levels.height;
		if (levels.width == 0 || levels.height == 0 || size > levels.available)
		{
			break;
		}
		glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), internalFormat, static_cast<GLsizei>(levels.width),
					 static_cast<GLsizei>(levels.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, levels.texels);
		levels.texels += size;
		levels.available -= size;
		levels.width /= 2;
		levels.height /= 2;
	}
}

void SetUploadParameters()
{
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_LINEAR));
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_REPEAT));
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_REPEAT));
}
} // namespace

i32 OpenGLKnownWrap(u32 name)
{
	return name < WrapModes.size() ? WrapModes[name] : -1;
}

void OpenGLNoteWrap(u32 name, i32 on)
{
	if (name >= WrapRecordSize)
	{
		return;
	}
	if (name >= WrapModes.size())
	{
		WrapModes.resize(name + 1, -1);
	}
	WrapModes[name] = static_cast<signed char>(on);
}

void OpenGLForgetTextureState()
{
	OpenGLBoundName = 0;
	OpenGLHeld = SOpenGLHeldState{};
	WrapModes.clear();
}

void OpenGLEnableTextures(CTextureImage* image)
{
	const i32 wanted = image != nullptr ? 1 : 0;
	if (OpenGLHeld.textures == wanted)
	{
		return;
	}
	OpenGLFlushBatch();
	if (wanted != 0)
	{
		glEnable(GL_TEXTURE_2D);
	}
	else
	{
		glDisable(GL_TEXTURE_2D);
	}
	OpenGLHeld.textures = wanted;
}

void OpenGLBindTexture(CTextureImage* image)
{
	// A bind sets texturing on, linear filters and the blending of the image's alpha. The terrain selects a tile for
	// every cell and the objects their texture for every object: where all of that holds already, the run of
	// triangles stays one draw.
	const i32 blend = image != nullptr && (image->Flags & ImageAlphaMask) != 0 ? 1 : 0;
	if (image != nullptr && image->DriverWords[0] != 0 && image->DriverWords[0] == OpenGLBoundName &&
		OpenGLHeld.textures == 1 && OpenGLHeld.linearFilter == 1 && OpenGLHeld.blend == blend)
	{
		return;
	}
	OpenGLFlushBatch();
	if (image == nullptr)
	{
		return;
	}
	glEnable(GL_TEXTURE_2D);
	glBindTexture(GL_TEXTURE_2D, image->DriverWords[0]);
	OpenGLBoundName = image->DriverWords[0];
	// Filtering is state of the texture object: every bind starts it over as linear.
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_LINEAR));
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
	glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
	if (blend != 0)
	{
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	}
	else
	{
		glDisable(GL_BLEND);
	}
	OpenGLHeld.textures = 1;
	OpenGLHeld.linearFilter = 1;
	OpenGLHeld.blend = blend;
}

i32 OpenGLUploadTexture(CTextureImage* image)
{
	OpenGLFlushBatch();
	if (image == nullptr)
	{
		return 0;
	}
	const CTextureLevels levels = SkipTextureLevels(*image);
	glEnable(GL_TEXTURE_2D);
	OpenGLHeld.textures = 1;
	GLuint name = 0;
	glGenTextures(1, &name);
	if (name == 0)
	{
		name = OpenGLTextureNameCounter++;
	}
	image->DriverWords[0] = name;
	if (name != 0)
	{
		glBindTexture(GL_TEXTURE_2D, name);
	}
	UploadLevels(*image, levels, (image->Flags & ImageAlphaMask) != 0 ? GL_RGBA : GL_RGB);
	SetUploadParameters();
	if (name != 0)
	{
		OpenGLNoteWrap(name, 1);
		glBindTexture(GL_TEXTURE_2D, 0);
		OpenGLBoundName = 0;
		OpenGLHeld.linearFilter = -1;
	}
	image->ResidentDetail = image->UploadDetail;
	return name != 0 ? 1 : 0;
}

i32 OpenGLUploadTexture10(CTextureImage* image)
{
	OpenGLFlushBatch();
	if (image == nullptr)
	{
		return 0;
	}
	const CTextureLevels levels = SkipTextureLevels(*image);
	glEnable(GL_TEXTURE_2D);
	OpenGLHeld.textures = 1;
	image->DriverWords[0] = 0;
	UploadLevels(*image, levels, 4);
	SetUploadParameters();
	OpenGLHeld.linearFilter = 1;
	OpenGLNoteWrap(OpenGLBoundName, 1);
	// Without texture objects nothing stays in card memory: every use uploads again.
	image->ResidentDetail = 0;
	return 1;
}

void OpenGLFreeTexture(CTextureImage* image)
{
	OpenGLFlushBatch();
	if (image == nullptr)
	{
		return;
	}
	const GLuint name = image->DriverWords[0];
	glDeleteTextures(1, &name);
	// A deleted name may come back for another image; deleting the bound texture binds the default one.
	OpenGLNoteWrap(name, -1);
	if (OpenGLBoundName == name)
	{
		OpenGLBoundName = 0;
		OpenGLHeld.linearFilter = -1;
	}
	image->ResidentDetail = 0;
	image->DriverWords[0] = 0;
}

void OpenGLFreeTexture10(CTextureImage*) {}

i32 OpenGLUpdateTexturePixels(CTextureImage* image, const u32* pixels)
{
	OpenGLFlushBatch();
	if (image == nullptr || pixels == nullptr || image->Width == 0 || image->Height == 0)
	{
		return 1;
	}
	// The frame fills the image's top level, row by row; red and blue change places (the frame has red in bits
	// 16-23).
	const u32 width = image->Width;
	const u32 height = image->Height;
	const std::size_t pitch = width;
	u32* buffer = static_cast<u32*>(AllocZeroed(static_cast<std::size_t>(width) * height * sizeof(u32)));
	for (u32 y = 0; y < height; ++y)
	{
		const u32* source = pixels + y * pitch;
		u32* target = buffer + static_cast<std::size_t>(y) * width;
		for (u32 x = 0; x < width; ++x)
		{
			const u32 word = source[x];
			target[x] = (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
		}
	}
	glTexImage2D(GL_TEXTURE_2D, 0, 4, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
				 GL_UNSIGNED_BYTE, buffer);
	FreeMemory(buffer);
	return 1;
}
