// The effect text reader and the binary effect record.
#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/Stream.h"
#include "engine/effect/Effect.h"
#include "engine/texture/Texture.h"
#include "world/ModelText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
/** Type keywords by type value (the value 0 has none). */
const char* const TypeKeywords[CEffect::eTypeCount] = {
	"",          "Explosion", "Track",  "ScaleableObject",  "MappedExplosion", "FlatExplosion", "Laser",   "LaserWall",
	"Shockwave", "line",      "Sphere", "ElectricalCannon", "Lighting",        "Smoke",         "Kilwater"};
// The index of a keyword is the value that goes into LightType, so the order here must follow the
// light type values.
const char* const LightKeywords[4] = {"Const", "Pyramid", "Trapezium", "Random"};

/** Length a stored name may have. */
constexpr u32 MaxStoredNameLength = 255;
/** Bytes of the smallest child record: the part header and the fixed fields. */
constexpr u64 MinimumEffectRecord = 872 + 168;

// The order left, top, right, bottom is the one that BoxAt and the drawing code index by number.
void SetBox(float (&box)[4], float left, float top, float right, float bottom)
{
	box[0] = left;
	box[1] = top;
	box[2] = right;
	box[3] = bottom;
}

// Reads with one current line: Next replaces it, and each method starts on the line its caller has
// already matched. ReadFile skips the header, ReadText reads one braced block and hands its lines
// to ReadKey, which calls ReadText again for a nested object.
class CEffectTextReader
{
public:
	explicit CEffectTextReader(CStream& stream) : stream(stream) {}

	// Gives 1 with the effect untouched when the line after the header is neither "Materials" nor
	// "Object".
	int ReadFile(CEffect& effect);
	/** Reads the block whose "Object" line is the current line. */
	int ReadText(CEffect& effect, i32 depth);

private:
	bool Next() { return ReadTextLine(stream, line) != 0; }
	/** 0 ends the block with failure, 1 goes on. */
	int ReadKey(CEffect& effect, i32 depth);

	CStream& stream;
	const char* line = nullptr;
	/** Set when nesting went deeper than the matrix stack: the whole file fails. */
	bool tooDeep = false;
};

int CEffectTextReader::ReadFile(CEffect& effect)
{
	if (!Next() || !IsLine(line, "{"))
	{
		return 0;
	}
	// The header block: skipped up to its "}"; the end of the data before it fails the read.
	do
	{
		if (!Next())
		{
			return 0;
		}
	} while (!IsLine(line, "}"));
	Next();
	// A file whose header is followed by "Materials" is refused as an effect.
	if (MatchKey(line, "Materials"))
	{
		return 0;
	}
	if (!MatchKey(line, "Object"))
	{
		return 1;
	}
	const int result = ReadText(effect, 0);
	return tooDeep ? 0 : result;
}

// Sets the defaults before it reads, so that a key missing from the block keeps a known value.
// Frames, scale, mesh name and texture are not reset here and stay as the caller's effect has
// them.
int CEffectTextReader::ReadText(CEffect& effect, i32 depth)
{
	effect.Type = CEffect::eNone;
	effect.LightType = CEffect::eLightConst;
	effect.Additive = 0;
	SetBox(effect.StartBox, -0.25f, 0.25f, 0.25f, -0.25f);
	SetBox(effect.EndBox, -0.25f, 0.25f, 0.25f, -0.25f);
	effect.DepthBias = 0.25f;
	effect.HalfWidth = 0.25f;
	effect.Color[0] = effect.Color[1] = effect.Color[2] = 1.0f;
	effect.LightResponse = 1.0f;
	effect.LightColor[0] = effect.LightColor[1] = effect.LightColor[2] = 0.0f;
	effect.AlphaMode = 0;
	effect.AlphaStart = 1.0f;
	effect.AlphaEnd = 1.0f;
	for (int i = 0; i < 3; ++i)
	{
		effect.Position[i] = effect.Position2[i] = 0.0f;
	}
	const char* name = MatchKey(line, "Object");
	if (!name)
	{
		return 1;
	}
	effect.Name = name;
	if (!Next() || !IsLine(line, "{"))
	{
		return 0;
	}
	for (;;)
	{
		if (!Next())
		{
			return 0;
		}
		if (IsLine(line, "}"))
		{
			return 1;
		}
		if (!ReadKey(effect, depth))
		{
			return 0;
		}
	}
}

// Handles the current line as one key. The longer keys (LightType, Width2, Size2, Position2) are
// tested before the shorter keys that begin them; keep that order, so that the shorter test cannot
// take the longer key's line.
int CEffectTextReader::ReadKey(CEffect& effect, i32 depth)
{
	const char* v = nullptr;
	if ((v = MatchKey(line, "Type")))
	{
		for (i32 type = 1; type < CEffect::eTypeCount; ++type)
		{
			if (IsLine(v, TypeKeywords[type]))
			{
				effect.Type = type;
				return 1;
			}
		}
		// An unknown type keyword fails the block, whereas an unknown LightType keyword below is
		// passed over and leaves the value as it was.
		return 0;
	}
	if ((v = MatchKey(line, "Mesh")))
	{
		effect.MeshName = v;
		return 1;
	}
	if ((v = MatchKey(line, "Alpha")))
	{
		float start = 0, end = 0;
		i32 mode = 0;
		const int got = std::sscanf(v, "%f,%f,%d", &start, &end, &mode);
		// The mode is optional: "1,0" sets only the two alphas, and "1,0,1" sets AlphaMode to 1 as
		// well.
		if (got < 2)
		{
			return 0;
		}
		effect.AlphaStart = start;
		effect.AlphaEnd = end;
		if (got == 3)
		{
			effect.AlphaMode = mode;
		}
		return 1;
	}
	if ((v = MatchKey(line, "Scale")))
	{
		return std::sscanf(v, "%f,%f", &effect.ScaleStart, &effect.ScaleEnd) >= 2 ? 1 : 0;
	}
	if ((v = MatchKey(line, "LightType")))
	{
		for (i32 type = 0; type < 4; ++type)
		{
			if (IsLine(v, LightKeywords[type]))
			{
				effect.LightType = type;
			}
		}
		return 1;
	}
	if ((v = MatchKey(line, "Frames")))
	{
		i32 first = 0, last = 0, period = 0, columns = 0, rows = 0;
		if (std::sscanf(v, "%d,%d,%d,%d,%d", &first, &last, &period, &columns, &rows) < 5)
		{
			return 0;
		}
		effect.FirstFrame = first;
		// Both ends of the range count, so 0 to 15 gives 16 frames. The sum is made in 64 bits
		// because last - first + 1 can pass the int range; a count too large for it becomes 0,
		// which the effect clock refuses to run.
		effect.FrameCount =
			static_cast<i32>(static_cast<i64>(last) - first + 1 > 0x7FFFFFFF ? 0 : static_cast<i64>(last) - first + 1);
		// A period of 0 makes the clock follow the owner's life instead of the draw tick.
		effect.FramePeriod = static_cast<u32>(period);
		effect.AtlasColumns = columns;
		effect.AtlasRows = rows;
		// With 4 columns a cell is 0.25 of the texture wide. A count of 0 is not refused here;
		// CanDrawFrames turns it down when a quad is drawn.
		effect.AtlasCellWidth = 1.0f / static_cast<float>(columns);
		effect.AtlasCellHeight = 1.0f / static_cast<float>(rows);
		return 1;
	}
	if ((v = MatchKey(line, "Width2")))
	{
		float w = 0;
		if (std::sscanf(v, "%f", &w) < 1)
		{
			return 0;
		}
		// Changes only the end box, so this line must come after Width, which sets both boxes. A
		// width of 2 gives -1, 1, 1, -1.
		SetBox(effect.EndBox, -w / 2, w / 2, w / 2, -w / 2);
		return 1;
	}
	if ((v = MatchKey(line, "Width")))
	{
		float w = 0;
		if (std::sscanf(v, "%f", &w) < 1)
		{
			return 0;
		}
		SetBox(effect.StartBox, -w / 2, w / 2, w / 2, -w / 2);
		// Without a later Width2 the two boxes are equal and the effect keeps its size over its
		// life.
		SetBox(effect.EndBox, -w / 2, w / 2, w / 2, -w / 2);
		effect.DepthBias = effect.HalfWidth = w / 2;
		return 1;
	}
	if ((v = MatchKey(line, "Size2")))
	{
		float b[4] = {};
		if (std::sscanf(v, "%f,%f,%f,%f", &b[0], &b[1], &b[2], &b[3]) < 4)
		{
			return 0;
		}
		SetBox(effect.EndBox, b[0], b[1], b[2], b[3]);
		return 1;
	}
	if ((v = MatchKey(line, "Size")))
	{
		float b[5] = {};
		if (std::sscanf(v, "%f,%f,%f,%f,%f", &b[0], &b[1], &b[2], &b[3], &b[4]) < 5)
		{
			return 0;
		}
		SetBox(effect.StartBox, b[0], b[1], b[2], b[3]);
		SetBox(effect.EndBox, b[0], b[1], b[2], b[3]);
		effect.DepthBias = b[4];
		// The half width comes from left and right alone: -0.5 and 1.5 give 1. The fifth number is
		// the depth bias.
		effect.HalfWidth = (b[2] - b[0]) / 2;
		return 1;
	}
	if ((v = MatchKey(line, "Light")))
	{
		float r = 0, g = 0, b = 0, intensity = 0;
		if (std::sscanf(v, "%f,%f,%f,%f", &r, &g, &b, &intensity) < 4)
		{
			return 0;
		}
		// The intensity is multiplied in here and not kept: 1, 0.5, 0 with intensity 2 is stored
		// as 2, 1, 0.
		effect.LightColor[0] = r * intensity;
		effect.LightColor[1] = g * intensity;
		effect.LightColor[2] = b * intensity;
		return 1;
	}
	if ((v = MatchKey(line, "Color")))
	{
		// The fourth number is the response to terrain light and not an alpha; alpha comes from
		// the Alpha key.
		return std::sscanf(v, "%f,%f,%f,%f", &effect.Color[0], &effect.Color[1], &effect.Color[2],
						   &effect.LightResponse) >= 4
				   ? 1
				   : 0;
	}
	if ((v = MatchKey(line, "Additive")))
	{
		// Text that is no number gives 0 from strtol, which means not additive.
		effect.Additive = static_cast<i32>(std::strtol(v, nullptr, 10));
		return 1;
	}
	if ((v = MatchKey(line, "Position2")))
	{
		float p[3] = {};
		// The result is not tested: numbers missing from the line stay 0 and the key still
		// succeeds.
		std::sscanf(v, "%f,%f,%f", &p[0], &p[1], &p[2]);
		effect.Position2[0] = p[0];
		// The y axis is turned round on reading: 1, 2, 3 in the text is stored as 1, -2, 3.
		effect.Position2[1] = -p[1];
		effect.Position2[2] = p[2];
		return 1;
	}
	if ((v = MatchKey(line, "Position")))
	{
		float p[3] = {};
		std::sscanf(v, "%f,%f,%f", &p[0], &p[1], &p[2]);
		// Sets both ends of the movement, so a child stands still unless a Position2 line follows.
		// A Position2 line before this one is overwritten.
		effect.Position[0] = effect.Position2[0] = p[0];
		effect.Position[1] = effect.Position2[1] = -p[1];
		effect.Position[2] = effect.Position2[2] = p[2];
		return 1;
	}
	if (MatchKey(line, "Object"))
	{
		// Children are drawn on the object matrix stack: deeper nesting than it holds fails the whole file.
		if (depth + 1 > MaxEffectDepth)
		{
			tooDeep = true;
			return 0;
		}
		CEffect* child = new CEffect;
		// Added before it is read, so that the parent owns the child, and its destructor frees it,
		// even when the read stops half way.
		effect.Children.Add(child);
		ReadText(*child, depth + 1);
		return tooDeep ? 0 : 1;
	}
	if ((v = MatchKey(line, "Texture")))
	{
		CCountedString path;
		FormatPath(path, "Textures", "%s", v);
		// The name comes from the data, so the finished path is tested before GetTexture gets it.
		if (!IsSafeDataFileName(path.Text()))
		{
			return 0;
		}
		effect.SetTexture(GetTexture(path.Text()));
		return 1;
	}
	// An unknown key is not skipped: it ends the block with failure.
	return 0;
}

// Reads a 32-bit length and then that many bytes without a terminator. For length 0 it succeeds
// with present false and leaves out as it was.
bool ReadName(CStream& stream, CCountedString& out, bool& present)
{
	u32 length = 0;
	stream.Read(&length, 4);
	if (stream.status != 0 || length > MaxStoredNameLength)
	{
		return false;
	}
	// The extra zeroed byte ends the text even at the full 255 characters.
	char name[MaxStoredNameLength + 1] = {};
	stream.Read(name, length);
	// Refuses a name with a zero byte inside: a length of 5 with a zero as the third byte gives a
	// strlen of 2.
	if (stream.status != 0 || std::strlen(name) != length)
	{
		return false;
	}
	present = length != 0;
	if (present)
	{
		out = name;
	}
	return true;
}

// The counterpart of ReadName: "abc" takes 7 bytes, and an empty name only the 4 bytes of its
// length.
void WriteName(CStream& stream, const char* name)
{
	const u32 length = static_cast<u32>(std::strlen(name));
	stream.Write(&length, 4).Write(name, length);
}
} // namespace

CEffect::CEffect()
{
	// DrawMeshEffect tests this flag before it casts a model to CMesh.
	IsEffect = 1;
}

// The effect owns its children, its texture and its model. Deleting a child runs this destructor
// again, so the whole tree goes.
CEffect::~CEffect()
{
	for (i32 i = 0; i < Children.count; ++i)
	{
		delete Children[i];
	}
	Children.SetSize(0, -1, 1);
	SetTexture(nullptr);
	ReleaseModel(Model);
	Model = nullptr;
}

// Takes over the texture that the caller obtained and acquires nothing itself; it is released at
// the next call or in the destructor.
void CEffect::SetTexture(CTexture* texture)
{
	if (Texture)
	{
		ReleaseTexture(Texture);
	}
	Texture = texture;
}

int CEffect::LoadBinary(CStream& stream)
{
	return LoadBinaryAt(stream, 0);
}

// Loads one record and then its children by recursion, with depth counting the nesting. On failure
// the effect stays partly filled, and the children already added still belong to it.
int CEffect::LoadBinaryAt(CStream& stream, i32 depth)
{
	if (!CModelPart::LoadBinary(stream))
	{
		return 0;
	}
	// The order and sizes must match SaveBinary field by field. These fields take 156 bytes; the
	// two name lengths and the child count add 12, which makes the 168 in MinimumEffectRecord.
	// Adding a field changes that number too.
	stream.Read(&Type, 4).Read(&LightType, 4).Read(&FirstFrame, 4).Read(&FrameCount, 4);
	stream.Read(&AtlasColumns, 4).Read(&AtlasRows, 4).Read(&FramePeriod, 4);
	stream.Read(&AtlasCellWidth, 4).Read(&AtlasCellHeight, 4).Read(StartBox, 16).Read(EndBox, 16);
	stream.Read(&DepthBias, 4).Read(&HalfWidth, 4).Read(&Reserved, 4).Read(&Additive, 4);
	stream.Read(LightColor, 12).Read(Color, 12).Read(&LightResponse, 4).Read(&AlphaMode, 4);
	// The end values are stored before the start values, the reverse of the text form.
	stream.Read(&AlphaEnd, 4).Read(&AlphaStart, 4).Read(&ScaleEnd, 4).Read(&ScaleStart, 4);
	stream.Read(Position, 12).Read(Position2, 12);
	if (stream.status != 0)
	{
		return 0;
	}
	bool present = false;
	if (!ReadName(stream, MeshName, present))
	{
		return 0;
	}
	CCountedString textureName;
	if (!ReadName(stream, textureName, present))
	{
		return 0;
	}
	if (present)
	{
		if (!IsSafeDataFileName(textureName.Text()))
		{
			return 0;
		}
		SetTexture(GetTexture(textureName.Text()));
	}
	u32 childCount = 0;
	stream.Read(&childCount, 4);
	// A result of 0xFFFFFFFF is taken as an unknown length and switches off the size test. The
	// product below is 64-bit, so a huge count cannot wrap: 2 children need at least 2080 bytes.
	const u32 remaining = stream.Remaining();
	// Each child is a whole record: the count must fit the data, and nesting the matrix stack.
	if (stream.status != 0 || (childCount && depth + 1 > MaxEffectDepth) ||
		(remaining != 0xFFFFFFFFu && childCount * MinimumEffectRecord > remaining) || childCount > 0xFFFF)
	{
		return 0;
	}
	for (u32 i = 0; i < childCount; ++i)
	{
		CEffect* child = new CEffect;
		Children.Add(child);
		if (!child->LoadBinaryAt(stream, depth + 1))
		{
			return 0;
		}
	}
	return 1;
}

int CEffect::SaveBinary(CStream& stream) const
{
	if (!CModelPart::SaveBinary(stream))
	{
		return 0;
	}
	stream.Write(&Type, 4).Write(&LightType, 4).Write(&FirstFrame, 4).Write(&FrameCount, 4);
	stream.Write(&AtlasColumns, 4).Write(&AtlasRows, 4).Write(&FramePeriod, 4);
	stream.Write(&AtlasCellWidth, 4).Write(&AtlasCellHeight, 4).Write(StartBox, 16).Write(EndBox, 16);
	stream.Write(&DepthBias, 4).Write(&HalfWidth, 4).Write(&Reserved, 4).Write(&Additive, 4);
	stream.Write(LightColor, 12).Write(Color, 12).Write(&LightResponse, 4).Write(&AlphaMode, 4);
	stream.Write(&AlphaEnd, 4).Write(&AlphaStart, 4).Write(&ScaleEnd, 4).Write(&ScaleStart, 4);
	stream.Write(Position, 12).Write(Position2, 12);
	WriteName(stream, MeshName.Text());
	// An effect without a texture writes an empty name, which LoadBinaryAt reads back as not
	// present.
	WriteName(stream, Texture ? Texture->Name.Text() : "");
	const u32 childCount = static_cast<u32>(Children.count);
	stream.Write(&childCount, 4);
	for (i32 i = 0; i < Children.count && stream.status == 0; ++i)
	{
		if (!Children[i]->SaveBinary(stream))
		{
			return 0;
		}
	}
	return stream.status == 0 ? 1 : 0;
}

int ReadEffectFile(CEffect& effect, CStream& stream)
{
	CEffectTextReader reader(stream);
	return reader.ReadFile(effect);
}
