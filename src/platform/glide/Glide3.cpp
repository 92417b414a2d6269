// libglide3x.so: the Glide 3 calls that the Glide render driver makes, drawn with OpenGL 1.1 through the `gl` layer.
//
// Glide's depth Z runs 0 (far) to 65535 (near) with a GEQUAL test and a clear to 0; it is drawn as GL depth
// 1 - Z / 65535 with LEQUAL and a clear to 1. Texture memory is an address space: a download makes a GL texture keyed
// by its start address and drops every texture whose bytes it overlaps. Fog from the fog table is drawn by a second
// pass of the fog colour over the triangle, its alpha the table's value at w = 1 / fog coordinate; where the
// triangles are not blended the same mix is OpenGL's own fog, the table's value given as each vertex's fog coordinate,
// in one pass.
//
// Triangles are gathered in vertex arrays and drawn together when the OpenGL state changes (`CGlBatch`): every call
// that sets state compares it with what OpenGL holds and, only when it differs, draws what was gathered first.

#include "platform/glide/Glide3.h"

#include "platform/Gl.h"
#include "platform/GlBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#define GLIDE_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
constexpr GLenum kGlGequal = 0x0206;
constexpr GLenum kGlEqual = 0x0202;
constexpr GLenum kGlDstColor = 0x0306;
constexpr GLenum kGlSrcColor = 0x0300;
constexpr GLenum kGlDstAlpha = 0x0304;
constexpr GLenum kGlOneMinusDstAlpha = 0x0305;
constexpr GLenum kGlBack = 0x0405;
constexpr i32 kStateSize = 512;

typedef void (*ColorMaskFunction)(GLboolean, GLboolean, GLboolean, GLboolean);
typedef void (*ReadBufferFunction)(GLenum);

struct CGlideTexture
{
	u32 Start = 0;
	u32 Bytes = 0;
	GLuint Name = 0;
};

/** The render state that `grGlideGetState` saves: plain values only. */
struct CGlideState
{
	i32 ColorFunction = GR_COMBINE_FUNCTION_LOCAL;
	i32 ColorOther = GR_COMBINE_OTHER_ITERATED;
	i32 AlphaFunction = GR_COMBINE_FUNCTION_LOCAL;
	i32 AlphaLocal = GR_COMBINE_LOCAL_ITERATED;
	i32 AlphaOther = GR_COMBINE_OTHER_ITERATED;
	i32 BlendSource = GR_BLEND_ONE;
	i32 BlendDestination = GR_BLEND_ZERO;
	i32 DepthMode = GR_DEPTHBUFFER_DISABLE;
	i32 DepthFunction = GR_CMP_LESS;
	i32 DepthWrite = 1;
	i32 ColorWrite = 1;
	i32 FogMode = GR_FOG_DISABLE;
	u32 FogColor = 0;
	u32 ConstantColor = 0;
	u8 FogTable[64] = {};
	i32 ClampS = GR_TEXTURECLAMP_WRAP;
	i32 ClampT = GR_TEXTURECLAMP_WRAP;
	i32 Filter = GR_TEXTUREFILTER_BILINEAR;
	u32 TextureStart = 0;
	i32 TextureBound = 0;
	i32 Offsets[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
static_assert(sizeof(CGlideState) <= kStateSize, "the Glide state fits its reported size");

/** The OpenGL state the library set last; a Glide call that leaves it as it is makes no OpenGL call. */
struct CGlApplied
{
	/** False until the window's first setting, and after the window closes: everything is set. */
	bool Valid = false;
	bool DepthTest = false;
	GLenum DepthFunction = GL_LESS;
	bool DepthWrite = true;
	bool ColorWrite = true;
	bool Blend = false;
	GLenum BlendSource = GL_ONE;
	GLenum BlendDestination = GL_ZERO;
	/** The bound texture (0: texturing off) and its wrap modes and filter. */
	GLuint Texture = 0;
	GLenum WrapS = GL_REPEAT;
	GLenum WrapT = GL_REPEAT;
	GLenum Filter = GL_LINEAR;
	/** A texture was bound or deleted outside `SetGl`: the next textured state binds and sets up its own. */
	bool BindingLost = false;
	/** OpenGL's fog from the vertices' fog coordinates, and its colour. */
	bool Fog = false;
	u32 FogColor = 0;
};

// Vertex layout slots.
enum
{
	eLayoutXY,
	eLayoutZ,
	eLayoutQ,
	eLayoutPARGB,
	eLayoutST0,
	eLayoutFog,
	eLayoutCount
};

struct CGlideLibrary
{
	GlideLibraryConfig Config;
	std::string Extensions = "FOGCOORD";
	i32 Initialised = 0;
	i32 Board = 0;
	GlLibrary Gl = nullptr;
	WindowHandle Window = nullptr;
	GlContext Context = nullptr;
	i32 Width = 0;
	i32 Height = 0;
	CGlideState State;
	std::vector<CGlideTexture> Textures;
	ColorMaskFunction ColorMask = nullptr;
	ReadBufferFunction ReadBuffer = nullptr;
	CGlApplied Applied;
	/** The triangles gathered under `Applied`, drawn at its next change and before clears, read-backs and swaps. */
	CGlBatch Batch;
};

CGlideLibrary Glide;

struct CResolutionSize
{
	i32 Width;
	i32 Height;
};
constexpr CResolutionSize kResolutions[16] = {
	{320, 200}, {320, 240}, {400, 256}, {512, 384}, {640, 200},  {640, 350},   {640, 400},   {640, 480},
	{800, 600}, {960, 720}, {856, 480}, {512, 256}, {1024, 768}, {1280, 1024}, {1600, 1200}, {400, 300}};

GLenum DepthFunctionOf(i32 function)
{
	// Z compares inverted: GL depth = 1 - Z / 65535.
	static constexpr GLenum kFunctions[8] = {GL_NEVER, 0x0204 /* GREATER */,  kGlEqual,  kGlGequal,
											 GL_LESS,  0x0205 /* NOTEQUAL */, GL_LEQUAL, GL_ALWAYS};
	return function >= 0 && function < 8 ? kFunctions[function] : GL_ALWAYS;
}

GLenum BlendFactorOf(i32 factor, bool destination)
{
	switch (factor)
	{
	case GR_BLEND_ZERO:
		return GL_ZERO;
	case GR_BLEND_SRC_ALPHA:
		return GL_SRC_ALPHA;
	case GR_BLEND_SRC_COLOR: // DST_COLOR as a source factor
		return destination ? kGlSrcColor : kGlDstColor;
	case GR_BLEND_DST_ALPHA:
		return kGlDstAlpha;
	case GR_BLEND_ONE:
		return GL_ONE;
	case GR_BLEND_ONE_MINUS_SRC_ALPHA:
		return GL_ONE_MINUS_SRC_ALPHA;
	case GR_BLEND_ONE_MINUS_DST_ALPHA:
		return kGlOneMinusDstAlpha;
	default:
		return GL_ONE;
	}
}

/** Bytes of a square mip chain from 2^large down to 2^small at the format's texel size. */
u32 MipChainBytes(const GrTexInfo* info)
{
	const i32 small = std::clamp(info->smallLodLog2, 0, 8);
	const i32 large = std::clamp(info->largeLodLog2, small, 8);
	const u32 texelBytes = info->format == GR_TEXFMT_INTENSITY_8 ? 1u : 2u;
	u32 bytes = 0;
	for (i32 lod = large; lod >= small; --lod)
	{
		bytes += (1u << lod) * (1u << lod) * texelBytes;
	}
	return bytes;
}

void TexelToRgba(i32 format, const u8* source, u8* out)
{
	if (format == GR_TEXFMT_INTENSITY_8)
	{
		out[0] = out[1] = out[2] = source[0];
		out[3] = 255;
		return;
	}
	u16 t = 0;
	std::memcpy(&t, source, 2);
	switch (format)
	{
	case GR_TEXFMT_ARGB_1555:
		out[0] = static_cast<u8>(((t >> 10) & 31) * 255 / 31);
		out[1] = static_cast<u8>(((t >> 5) & 31) * 255 / 31);
		out[2] = static_cast<u8>((t & 31) * 255 / 31);
		out[3] = (t & 0x8000) != 0 ? 255 : 0;
		break;
	case GR_TEXFMT_ARGB_4444:
		out[0] = static_cast<u8>(((t >> 8) & 15) * 17);
		out[1] = static_cast<u8>(((t >> 4) & 15) * 17);
		out[2] = static_cast<u8>((t & 15) * 17);
		out[3] = static_cast<u8>((t >> 12) * 17);
		break;
	default: // RGB 565
		out[0] = static_cast<u8>((t >> 11) * 255 / 31);
		out[1] = static_cast<u8>(((t >> 5) & 63) * 255 / 63);
		out[2] = static_cast<u8>((t & 31) * 255 / 31);
		out[3] = 255;
		break;
	}
}

void DropTextures(u32 start, u32 end)
{
	auto& textures = Glide.Textures;
	for (std::size_t i = 0; i < textures.size();)
	{
		if (textures[i].Start < end && start < textures[i].Start + textures[i].Bytes)
		{
			glDeleteTextures(1, &textures[i].Name);
			textures.erase(textures.begin() + static_cast<std::ptrdiff_t>(i));
		}
		else
		{
			++i;
		}
	}
}

const CGlideTexture* FindTexture(u32 start)
{
	for (const CGlideTexture& texture : Glide.Textures)
	{
		if (texture.Start == start)
		{
			return &texture;
		}
	}
	return nullptr;
}

bool Drawing()
{
	return Glide.Context != nullptr;
}

/** Table fog is on for the vertices of the current layout. */
bool TableFogOn()
{
	return Glide.State.FogMode == GR_FOG_WITH_TABLE_ON_FOGCOORD_EXT && Glide.State.Offsets[eLayoutFog] >= 0;
}

/** The OpenGL state that `Glide.State` asks for. */
CGlApplied WantedState()
{
	const CGlideState& s = Glide.State;
	CGlApplied wanted;
	wanted.Valid = true;
	wanted.DepthTest = s.DepthMode != GR_DEPTHBUFFER_DISABLE;
	wanted.DepthFunction = DepthFunctionOf(s.DepthFunction);
	wanted.DepthWrite = s.DepthWrite != 0;
	wanted.ColorWrite = s.ColorWrite != 0;
	wanted.BlendSource = BlendFactorOf(s.BlendSource, false);
	wanted.BlendDestination = BlendFactorOf(s.BlendDestination, true);
	wanted.Blend = !(wanted.BlendSource == GL_ONE && wanted.BlendDestination == GL_ZERO);
	const CGlideTexture* texture = s.TextureBound != 0 ? FindTexture(s.TextureStart) : nullptr;
	if (s.ColorOther == GR_COMBINE_OTHER_TEXTURE && s.ColorFunction == GR_COMBINE_FUNCTION_SCALE_OTHER &&
		texture != nullptr)
	{
		wanted.Texture = texture->Name;
		wanted.WrapS = s.ClampS == GR_TEXTURECLAMP_CLAMP ? GL_CLAMP : GL_REPEAT;
		wanted.WrapT = s.ClampT == GR_TEXTURECLAMP_CLAMP ? GL_CLAMP : GL_REPEAT;
		wanted.Filter = s.Filter == GR_TEXTUREFILTER_BILINEAR ? GL_LINEAR : GL_NEAREST;
	}
	// OpenGL's fog mixes before blending, the fog pass after it: blended triangles keep the pass. So does immediate
	// mode, which draws as the library always did.
	wanted.Fog = TableFogOn() && !wanted.Blend && !Glide.Batch.IsImmediate() && glFogCoordPointer != nullptr;
	wanted.FogColor = wanted.Fog ? s.FogColor : 0;
	return wanted;
}

bool SameTexture(const CGlApplied& a, const CGlApplied& b)
{
	return a.Texture == b.Texture &&
		   (a.Texture == 0 || (a.WrapS == b.WrapS && a.WrapT == b.WrapT && a.Filter == b.Filter));
}

/** Sets OpenGL to @p wanted: nothing when it holds it already, else the gathered triangles are drawn and only what
 * differs is set. */
void SetGl(CGlApplied wanted)
{
	CGlApplied& had = Glide.Applied;
	// Blending off keeps the factors OpenGL holds.
	if (!wanted.Blend && had.Valid)
	{
		wanted.BlendSource = had.BlendSource;
		wanted.BlendDestination = had.BlendDestination;
	}
	if (!wanted.Fog && had.Valid)
	{
		wanted.FogColor = had.FogColor;
	}
	const bool all = !had.Valid;
	const bool texture = all || had.BindingLost || !SameTexture(wanted, had);
	if (!texture && wanted.DepthTest == had.DepthTest && wanted.DepthFunction == had.DepthFunction &&
		wanted.DepthWrite == had.DepthWrite && wanted.ColorWrite == had.ColorWrite && wanted.Blend == had.Blend &&
		wanted.BlendSource == had.BlendSource && wanted.BlendDestination == had.BlendDestination &&
		wanted.Fog == had.Fog && wanted.FogColor == had.FogColor)
	{
		return;
	}
	Glide.Batch.Flush();
	if (all || wanted.DepthTest != had.DepthTest)
	{
		wanted.DepthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
	}
	if (all || wanted.DepthFunction != had.DepthFunction)
	{
		glDepthFunc(wanted.DepthFunction);
	}
	if (all || wanted.DepthWrite != had.DepthWrite)
	{
		glDepthMask(wanted.DepthWrite ? GL_TRUE : GL_FALSE);
	}
	if ((all || wanted.ColorWrite != had.ColorWrite) && Glide.ColorMask != nullptr)
	{
		const GLboolean on = wanted.ColorWrite ? GL_TRUE : GL_FALSE;
		Glide.ColorMask(on, on, on, on);
	}
	if (all || wanted.Blend != had.Blend)
	{
		wanted.Blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
	}
	if (wanted.Blend &&
		(all || wanted.BlendSource != had.BlendSource || wanted.BlendDestination != had.BlendDestination))
	{
		glBlendFunc(wanted.BlendSource, wanted.BlendDestination);
	}
	if (texture)
	{
		if (wanted.Texture == 0)
		{
			glDisable(GL_TEXTURE_2D);
		}
		else
		{
			GlBindTextureWith(wanted.Texture, wanted.Filter, wanted.Filter, wanted.WrapS, wanted.WrapT);
		}
	}
	if (all || wanted.Fog != had.Fog)
	{
		wanted.Fog ? glEnable(GL_FOG) : glDisable(GL_FOG);
	}
	if (wanted.Fog && (all || wanted.FogColor != had.FogColor))
	{
		const u32 c = wanted.FogColor;
		const GLfloat colour[4] = {static_cast<float>(c >> 24) / 255.0f, static_cast<float>((c >> 16) & 255) / 255.0f,
								   static_cast<float>((c >> 8) & 255) / 255.0f, 1.0f};
		glFogfv(GL_FOG_COLOR, colour);
	}
	wanted.BindingLost = false;
	had = wanted;
}

/** Sets OpenGL to what `Glide.State` asks for (after every state call, and before each draw). */
void ApplyState()
{
	SetGl(WantedState());
}

/** The fog blend (0..1) of a fog coordinate: the table at w = 1 / coordinate, interpolated between entries. */
float FogOf(float coordinate)
{
	const u8* table = Glide.State.FogTable;
	const float w = coordinate > 0.0f ? 1.0f / coordinate : GlideFogTableIndexToW(63);
	if (w <= GlideFogTableIndexToW(0))
	{
		return static_cast<float>(table[0]) / 255.0f;
	}
	for (i32 i = 1; i < 64; ++i)
	{
		const float high = GlideFogTableIndexToW(i);
		if (w <= high)
		{
			const float low = GlideFogTableIndexToW(i - 1);
			const float f = (w - low) / (high - low);
			return (static_cast<float>(table[i - 1]) * (1.0f - f) + static_cast<float>(table[i]) * f) / 255.0f;
		}
	}
	return static_cast<float>(table[63]) / 255.0f;
}

float ReadFloat(const void* vertex, i32 offset)
{
	float value = 0.0f;
	std::memcpy(&value, static_cast<const u8*>(vertex) + offset, sizeof(value));
	return value;
}

u32 ReadWord(const void* vertex, i32 offset)
{
	u32 value = 0;
	std::memcpy(&value, static_cast<const u8*>(vertex) + offset, sizeof(value));
	return value;
}

/** The gathered vertex of Glide vertex @p v: its colour (or, for the fog pass, the fog colour weighted by the fog)
 * and, with @p fog, its fog coordinate for OpenGL's fog. */
CGlVertex VertexOf(const void* v, bool textured, bool fogPass, bool fog)
{
	const i32* at = Glide.State.Offsets;
	CGlVertex out = {};
	out.x = ReadFloat(v, at[eLayoutXY]);
	out.y = ReadFloat(v, at[eLayoutXY] + 4);
	const float z = at[eLayoutZ] >= 0 ? ReadFloat(v, at[eLayoutZ]) : 0.0f;
	out.z = 2.0f * z / 65535.0f - 1.0f;
	if (fogPass)
	{
		const u32 c = Glide.State.FogColor;
		out.r = static_cast<float>(c >> 24) / 255.0f;
		out.g = static_cast<float>((c >> 16) & 255) / 255.0f;
		out.b = static_cast<float>((c >> 8) & 255) / 255.0f;
		out.a = at[eLayoutFog] >= 0 ? FogOf(ReadFloat(v, at[eLayoutFog])) : 0.0f;
		return out;
	}
	const u32 c = at[eLayoutPARGB] >= 0 ? ReadWord(v, at[eLayoutPARGB]) : 0xFFFFFFFFu;
	out.r = static_cast<float>((c >> 16) & 255) / 255.0f;
	out.g = static_cast<float>((c >> 8) & 255) / 255.0f;
	out.b = static_cast<float>(c & 255) / 255.0f;
	out.a = static_cast<float>(c >> 24) / 255.0f;
	const CGlideState& s = Glide.State;
	if (s.AlphaLocal == GR_COMBINE_LOCAL_CONSTANT && s.AlphaOther == GR_COMBINE_OTHER_CONSTANT)
	{
		out.a = static_cast<float>(s.ConstantColor & 255) / 255.0f;
	}
	if (s.ColorFunction == GR_COMBINE_FUNCTION_SCALE_OTHER && s.ColorOther == GR_COMBINE_OTHER_CONSTANT)
	{
		out.r = static_cast<float>(s.ConstantColor >> 24) / 255.0f;
		out.g = static_cast<float>((s.ConstantColor >> 16) & 255) / 255.0f;
		out.b = static_cast<float>((s.ConstantColor >> 8) & 255) / 255.0f;
	}
	if (textured && at[eLayoutST0] >= 0)
	{
		const float q = at[eLayoutQ] >= 0 ? ReadFloat(v, at[eLayoutQ]) : 1.0f;
		const float inverse = q != 0.0f ? 1.0f / q : 1.0f;
		out.u = ReadFloat(v, at[eLayoutST0]) * inverse / 256.0f;
		out.v = ReadFloat(v, at[eLayoutST0] + 4) * inverse / 256.0f;
	}
	if (fog)
	{
		out.fog = FogOf(ReadFloat(v, at[eLayoutFog]));
	}
	return out;
}

void DrawTriangles(const void* const* vertices, i32 count)
{
	if (!Drawing() || Glide.State.Offsets[eLayoutXY] < 0)
	{
		return;
	}
	ApplyState();
	const CGlApplied triangles = Glide.Applied;
	const bool textured = triangles.Texture != 0;
	for (i32 i = 0; i + 2 < count; i += 3)
	{
		for (i32 k = 0; k < 3; ++k)
		{
			Glide.Batch.Add(VertexOf(vertices[i + k], textured, false, triangles.Fog));
		}
	}
	if (!TableFogOn() || triangles.Fog)
	{
		return;
	}
	// The fog pass: the fog colour over the drawn pixels, weighted by the fog value; skipped when no vertex is fogged.
	bool fogged = false;
	for (i32 i = 0; i < count && !fogged; ++i)
	{
		fogged = FogOf(ReadFloat(vertices[i], Glide.State.Offsets[eLayoutFog])) > 0.0f;
	}
	if (!fogged)
	{
		return;
	}
	CGlApplied pass = triangles;
	pass.Texture = 0;
	pass.Blend = true;
	pass.BlendSource = GL_SRC_ALPHA;
	pass.BlendDestination = GL_ONE_MINUS_SRC_ALPHA;
	pass.DepthWrite = false;
	pass.DepthFunction = kGlEqual;
	SetGl(pass);
	for (i32 i = 0; i + 2 < count; i += 3)
	{
		for (i32 k = 0; k < 3; ++k)
		{
			Glide.Batch.Add(VertexOf(vertices[i + k], false, true, false));
		}
	}
	// Back to the state of the triangles: texture, blend, depth test and depth write.
	SetGl(triangles);
}

bool BindGl()
{
	Glide.Gl = GlLoadLibrary("libGL.so.1");
	if (Glide.Gl == nullptr)
	{
		return false;
	}
	for (i32 i = 0; i < GlEntryPointCount; ++i)
	{
		*GlEntryPoints[i].Address = GlGetProcAddress(Glide.Gl, GlEntryPoints[i].Name);
		if (*GlEntryPoints[i].Address == nullptr)
		{
			GlFreeLibrary(Glide.Gl);
			Glide.Gl = nullptr;
			GlClearEntryPoints();
			return false;
		}
	}
	Glide.ColorMask = reinterpret_cast<ColorMaskFunction>(GlGetProcAddress(Glide.Gl, "glColorMask"));
	Glide.ReadBuffer = reinterpret_cast<ReadBufferFunction>(GlGetProcAddress(Glide.Gl, "glReadBuffer"));
	return true;
}

void CloseWindow()
{
	Glide.Batch.Discard();
	Glide.Applied = CGlApplied();
	if (Glide.Context != nullptr)
	{
		for (const CGlideTexture& texture : Glide.Textures)
		{
			glDeleteTextures(1, &texture.Name);
		}
		GlDeleteContext(Glide.Context);
		Glide.Context = nullptr;
	}
	Glide.Textures.clear();
	Glide.Window = nullptr;
	if (Glide.Gl != nullptr)
	{
		GlFreeLibrary(Glide.Gl);
		Glide.Gl = nullptr;
		GlClearEntryPoints();
	}
}
} // namespace

GLIDE_EXPORT void glideConfigure(const GlideLibraryConfig* config)
{
	Glide.Config = *config;
	Glide.Extensions = config->ExtensionString != nullptr ? config->ExtensionString : "";
	Glide.Config.ExtensionString = nullptr;
}

GLIDE_EXPORT void grGlideInit()
{
	Glide.Initialised = 1;
	Glide.State = CGlideState();
}

GLIDE_EXPORT void grGlideShutdown()
{
	CloseWindow();
	Glide.Initialised = 0;
}

GLIDE_EXPORT u32 grGet(u32 query, u32 size, i32* out)
{
	if (out == nullptr || size < 4)
	{
		return 0;
	}
	switch (query)
	{
	case GR_FOG_TABLE_ENTRIES:
		*out = 64;
		return 4;
	case GR_GLIDE_STATE_SIZE:
		*out = kStateSize;
		return 4;
	case GR_NUM_BOARDS:
		*out = Glide.Config.Boards;
		return 4;
	case GR_NUM_TMU:
		*out = Glide.Config.TextureUnits;
		return 4;
	case GR_PENDING_BUFFERSWAPS:
		*out = 0;
		return 4;
	case GR_SUPPORTS_PASSTHRU:
		*out = 1;
		return 4;
	default:
		return 0;
	}
}

GLIDE_EXPORT const char* grGetString(u32 what)
{
	if (what == GR_EXTENSION)
	{
		return Glide.Extensions.c_str();
	}
	return "";
}

GLIDE_EXPORT void grSstSelect(i32 board)
{
	Glide.Board = board;
}

GLIDE_EXPORT i32 grQueryResolutions(const GrResolution* query, GrResolution* out)
{
	if (query == nullptr)
	{
		return 0;
	}
	i32 count = 0;
	for (i32 code = 0; code <= std::min(Glide.Config.MaxResolution, 15); ++code)
	{
		if (query->resolution != GR_QUERY_ANY && query->resolution != static_cast<u32>(code))
		{
			continue;
		}
		if (out != nullptr)
		{
			out[count] = {static_cast<u32>(code), 0, 2, 1};
		}
		++count;
	}
	return out != nullptr ? count * static_cast<i32>(sizeof(GrResolution)) : count * 16;
}

GLIDE_EXPORT GrContext_t grSstWinOpen(WindowHandle window, u32 resolution, u32 /*refresh*/, i32 /*colorFormat*/,
									  i32 /*origin*/, i32 colorBuffers, i32 /*auxBuffers*/)
{
	if (!Glide.Initialised || window == nullptr || colorBuffers < 1)
	{
		return 0;
	}
	CloseWindow();
	if (resolution < 16)
	{
		Glide.Width = kResolutions[resolution].Width;
		Glide.Height = kResolutions[resolution].Height;
		if (SetWindowClientSize(window, Glide.Width, Glide.Height) == 0)
		{
			return 0;
		}
	}
	else
	{
		GetWindowClientSize(window, &Glide.Width, &Glide.Height);
	}
	if (!BindGl())
	{
		return 0;
	}
	CPixelFormatDescriptor descriptor = {};
	descriptor.Size = sizeof(descriptor);
	descriptor.Flags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
	descriptor.PixelType = PFD_TYPE_RGBA;
	descriptor.ColorBits = 16;
	descriptor.DepthBits = 16;
	const i32 format = GlChoosePixelFormat(window, &descriptor);
	if (format == 0 || GlSetPixelFormat(window, format, &descriptor) == 0)
	{
		CloseWindow();
		return 0;
	}
	Glide.Context = GlCreateContext(window);
	if (Glide.Context == nullptr || GlMakeCurrent(window, Glide.Context) == 0)
	{
		CloseWindow();
		return 0;
	}
	Glide.Window = window;
	glViewport(0, 0, Glide.Width, Glide.Height);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	// Upper-left origin; eye z = 2 Z / 65535 - 1 gives window depth 1 - Z / 65535.
	glOrtho(0.0, Glide.Width, Glide.Height, 0.0, -1.0, 1.0);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glShadeModel(0x1D01 /* GL_SMOOTH */);
	glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	// OpenGL's fog for unblended table fog: linear from coordinate 0 (none) to 1 (the fog colour).
	GlUseFogCoordinates();
	Glide.Batch.ChooseMode();
	if (Glide.Config.ImmediateDrawing != 0)
	{
		Glide.Batch.SetImmediate(true);
	}
	ApplyState();
	return 1;
}

GLIDE_EXPORT i32 grSstWinClose(GrContext_t /*context*/)
{
	CloseWindow();
	return 1;
}

GLIDE_EXPORT i32 grSelectContext(GrContext_t /*context*/)
{
	if (Glide.Config.LoseContext != 0)
	{
		Glide.Config.LoseContext = 0;
		return 0;
	}
	if (Glide.Context != nullptr)
	{
		GlMakeCurrent(Glide.Window, Glide.Context);
	}
	return 1;
}

GLIDE_EXPORT void grGlideGetState(void* state)
{
	if (state != nullptr)
	{
		std::memset(state, 0, kStateSize);
		std::memcpy(state, &Glide.State, sizeof(Glide.State));
	}
}

GLIDE_EXPORT void grGlideSetState(const void* state)
{
	if (state != nullptr)
	{
		std::memcpy(&Glide.State, state, sizeof(Glide.State));
		if (Drawing())
		{
			ApplyState();
		}
	}
}

GLIDE_EXPORT void grVertexLayout(u32 parameter, i32 offset, u32 mode)
{
	i32 slot = -1;
	switch (parameter)
	{
	case GR_PARAM_XY:
		slot = eLayoutXY;
		break;
	case GR_PARAM_Z:
		slot = eLayoutZ;
		break;
	case GR_PARAM_Q:
		slot = eLayoutQ;
		break;
	case GR_PARAM_PARGB:
		slot = eLayoutPARGB;
		break;
	case GR_PARAM_ST0:
		slot = eLayoutST0;
		break;
	case GR_PARAM_FOG_EXT:
		slot = eLayoutFog;
		break;
	default:
		return;
	}
	Glide.State.Offsets[slot] = mode == GR_PARAM_ENABLE && offset >= 0 ? offset : -1;
}

GLIDE_EXPORT void grBufferClear(u32 color, u8 /*alpha*/, u32 depth)
{
	if (!Drawing())
	{
		return;
	}
	glClearColor(static_cast<float>(color >> 24) / 255.0f, static_cast<float>((color >> 16) & 255) / 255.0f,
				 static_cast<float>((color >> 8) & 255) / 255.0f, 1.0f);
	glClearDepth(1.0 - static_cast<double>(std::min(depth, 65535u)) / 65535.0);
	Glide.Batch.Flush();
	// The clear obeys the colour and depth masks, as Glide's does.
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

GLIDE_EXPORT void grBufferSwap(u32 /*interval*/)
{
	if (Drawing())
	{
		Glide.Batch.Flush();
		GlSwapBuffers(Glide.Window);
	}
}

GLIDE_EXPORT void grFinish()
{
	if (Drawing())
	{
		Glide.Batch.Flush();
		glFinish();
	}
}

GLIDE_EXPORT void grFlush()
{
	if (Drawing())
	{
		Glide.Batch.Flush();
		glFlush();
	}
}

GLIDE_EXPORT void grDrawTriangle(const void* a, const void* b, const void* c)
{
	const void* vertices[3] = {a, b, c};
	DrawTriangles(vertices, 3);
}

GLIDE_EXPORT void grDrawVertexArray(u32 mode, u32 count, const void* const* pointers)
{
	if (mode == GR_TRIANGLES && pointers != nullptr)
	{
		DrawTriangles(pointers, static_cast<i32>(std::min(count, 0x10000u)));
	}
}

GLIDE_EXPORT void grColorCombine(i32 function, i32 /*factor*/, i32 /*local*/, i32 other, i32 /*invert*/)
{
	Glide.State.ColorFunction = function;
	Glide.State.ColorOther = other;
	if (Drawing())
	{
		ApplyState();
	}
}

GLIDE_EXPORT void grAlphaCombine(i32 function, i32 /*factor*/, i32 local, i32 other, i32 /*invert*/)
{
	Glide.State.AlphaFunction = function;
	Glide.State.AlphaLocal = local;
	Glide.State.AlphaOther = other;
}

GLIDE_EXPORT void grAlphaBlendFunction(i32 source, i32 destination, i32 /*alphaSource*/, i32 /*alphaDestination*/)
{
	Glide.State.BlendSource = source;
	Glide.State.BlendDestination = destination;
	if (Drawing())
	{
		ApplyState();
	}
}

GLIDE_EXPORT void grDepthBufferMode(i32 mode)
{
	Glide.State.DepthMode = mode;
	if (Drawing())
	{
		ApplyState();
	}
}

GLIDE_EXPORT void grDepthBufferFunction(i32 function)
{
	Glide.State.DepthFunction = function;
	if (Drawing())
	{
		ApplyState();
	}
}

GLIDE_EXPORT void grDepthMask(i32 on)
{
	Glide.State.DepthWrite = on != 0 ? 1 : 0;
	if (Drawing())
	{
		ApplyState();
	}
}

GLIDE_EXPORT void grColorMask(i32 rgb, i32 /*alpha*/)
{
	Glide.State.ColorWrite = rgb != 0 ? 1 : 0;
	if (Drawing())
	{
		ApplyState();
	}
}

GLIDE_EXPORT void grCoordinateSpace(i32 /*space*/) {}
GLIDE_EXPORT void grCullMode(i32 /*mode*/) {}
GLIDE_EXPORT void grChromakeyMode(i32 /*mode*/) {}
GLIDE_EXPORT void guGammaCorrectionRGB(float /*red*/, float /*green*/, float /*blue*/) {}
GLIDE_EXPORT void grEnable(i32 /*what*/) {}
GLIDE_EXPORT void grDisable(i32 /*what*/) {}

GLIDE_EXPORT void grFogMode(i32 mode)
{
	Glide.State.FogMode = mode;
}

GLIDE_EXPORT void grFogColorValue(u32 color)
{
	Glide.State.FogColor = color;
}

GLIDE_EXPORT void grConstantColorValue(u32 color)
{
	Glide.State.ConstantColor = color;
}

GLIDE_EXPORT void grFogTable(const u8* table)
{
	if (table != nullptr)
	{
		std::memcpy(Glide.State.FogTable, table, sizeof(Glide.State.FogTable));
	}
}

GLIDE_EXPORT u32 grTexMinAddress(i32 /*tmu*/)
{
	return 0;
}

GLIDE_EXPORT u32 grTexMaxAddress(i32 /*tmu*/)
{
	return Glide.Config.TextureMemoryBytes;
}

GLIDE_EXPORT void grTexCombine(i32, i32, i32, i32, i32, i32, i32) {}
GLIDE_EXPORT void grTexMipMapMode(i32, i32, i32) {}

GLIDE_EXPORT void grTexClampMode(i32 /*tmu*/, i32 s, i32 t)
{
	Glide.State.ClampS = s;
	Glide.State.ClampT = t;
	if (Drawing())
	{
		ApplyState();
	}
}

GLIDE_EXPORT void grTexFilterMode(i32 /*tmu*/, i32 minify, i32 /*magnify*/)
{
	Glide.State.Filter = minify;
	if (Drawing())
	{
		ApplyState();
	}
}

GLIDE_EXPORT u32 grTexTextureMemRequired(u32 /*evenOdd*/, const GrTexInfo* info)
{
	return info != nullptr ? MipChainBytes(info) : 0;
}

GLIDE_EXPORT void grTexDownloadMipMap(i32 /*tmu*/, u32 start, u32 /*evenOdd*/, const GrTexInfo* info)
{
	if (!Drawing() || info == nullptr || info->data == nullptr)
	{
		return;
	}
	const u32 bytes = MipChainBytes(info);
	if (start >= Glide.Config.TextureMemoryBytes || bytes > Glide.Config.TextureMemoryBytes - start)
	{
		return;
	}
	// Triangles gathered with a texture about to be replaced are drawn with it.
	Glide.Batch.Flush();
	Glide.Applied.BindingLost = true;
	DropTextures(start, start + bytes);
	CGlideTexture texture;
	texture.Start = start;
	texture.Bytes = bytes;
	glGenTextures(1, &texture.Name);
	glBindTexture(GL_TEXTURE_2D, texture.Name);
	const i32 small = std::clamp(info->smallLodLog2, 0, 8);
	const i32 large = std::clamp(info->largeLodLog2, small, 8);
	const u32 texelBytes = info->format == GR_TEXFMT_INTENSITY_8 ? 1u : 2u;
	const u8* source = static_cast<const u8*>(info->data);
	std::vector<u8> rgba;
	// GL wants a full chain down to 1 x 1; only the largest level is given when the chain stops early.
	const bool fullChain = small == 0;
	for (i32 lod = large, level = 0; lod >= small; --lod, ++level)
	{
		const u32 size = 1u << lod;
		rgba.assign(static_cast<std::size_t>(size) * size * 4, 0);
		for (u32 i = 0; i < size * size; ++i)
		{
			TexelToRgba(info->format, source + i * texelBytes, &rgba[i * 4]);
		}
		source += static_cast<std::size_t>(size) * size * texelBytes;
		if (level == 0 || fullChain)
		{
			glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(GL_RGBA), static_cast<GLsizei>(size),
						 static_cast<GLsizei>(size), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
		}
	}
	Glide.Textures.push_back(texture);
	ApplyState();
}

GLIDE_EXPORT void grTexSource(i32 /*tmu*/, u32 start, u32 /*evenOdd*/, const GrTexInfo* /*info*/)
{
	Glide.State.TextureStart = start;
	Glide.State.TextureBound = 1;
	if (Drawing())
	{
		ApplyState();
	}
}

GLIDE_EXPORT i32 grLfbReadRegion(i32 /*buffer*/, u32 x, u32 y, u32 width, u32 height, u32 stride, void* out)
{
	if (!Drawing() || out == nullptr || width == 0 || height == 0 || stride < width * 2 ||
		x + width > static_cast<u32>(Glide.Width) || y + height > static_cast<u32>(Glide.Height))
	{
		return 0;
	}
	Glide.Batch.Flush();
	if (Glide.ReadBuffer != nullptr)
	{
		Glide.ReadBuffer(kGlBack);
	}
	std::vector<u8> rgba(static_cast<std::size_t>(width) * height * 4);
	glReadPixels(static_cast<GLint>(x), Glide.Height - static_cast<GLint>(y + height), static_cast<GLsizei>(width),
				 static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
	u8* target = static_cast<u8*>(out);
	for (u32 row = 0; row < height; ++row)
	{
		// GL rows run bottom-up; Glide's top-down.
		const u8* source = &rgba[static_cast<std::size_t>(height - 1 - row) * width * 4];
		for (u32 column = 0; column < width; ++column)
		{
			const u8* p = source + column * 4;
			const u16 pixel = static_cast<u16>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
			std::memcpy(target + static_cast<std::size_t>(row) * stride + column * 2, &pixel, 2);
		}
	}
	return 1;
}
