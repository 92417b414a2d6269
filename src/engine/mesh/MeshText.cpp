// The mesh text (.aod) reader: materials, one root object block with nested blocks, lists, slots, lights, boxes and
// animation keys. Every count, index and depth taken from the text is checked before use; a bad line fails the read.
#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/PortableMaths.h"
#include "base/Stream.h"
#include "engine/mesh/Mesh.h"
#include "engine/texture/Texture.h"
#include "world/ModelText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace
{
/** A face as read: position, texture and normal index of each corner, then the material. */
struct STextFace
{
	// Indices into the lists of the same object block, checked only in BuildNode, because the
	// FaceList may come before the lists it names.
	i32 pos[3];
	// All -1 when the face line gives no texture indices.
	i32 tex[3];
	i32 normal[3];
	// Position of the "Texture" line in the Materials block, from 0. FinishObject drops faces
	// whose number names no such line.
	i32 material;
};

/** The lists of one object block. */
struct SObjectLists
{
	std::vector<CMeshKey> positions;
	std::vector<float> uvs; // pairs
	std::vector<CMeshKey> normals;
	std::vector<STextFace> faces;
};

/** Slot codes of the mesh text: count, first slot number, gun point, mount. */
struct SSlotCode
{
	char code[3];
	i32 count;
	i32 first;
	bool gunPoint;
	bool mount;
};
// A slot line lands at first + index - 1: "TR" with index 3 fills slot 20 + 3 - 1 = 22. BC and SC
// share slots 0..3, so the later line wins. Slots 12..19 have no code here because ReadLight fills
// them.
constexpr SSlotCode SlotCodes[] = {
	{"PR", 1, 46, false, false}, {"MV", 1, 47, false, false}, {"LN", 1, 48, false, false}, {"BC", 4, 0, true, false},
	{"SC", 4, 0, true, false},   {"MI", 4, 4, false, true},   {"TR", 4, 20, false, false}, {"WT", 4, 32, false, false},
	{"SS", 4, 8, false, false},  {"HT", 4, 24, false, false}, {"SM", 4, 28, false, false}, {"CH", 2, 36, false, false},
	{"IN", 1, 44, false, false}, {"CE", 1, 45, false, false}, {"ST", 2, 38, false, false}, {"SE", 2, 40, false, false},
	{"SK", 2, 42, false, false},
};

/** The decimal integer at the start of @p text (0 when none), kept within the int range. */
i32 ParseInt(const char* text)
{
	// strtol stops at the first character that is no digit, so "12abc" gives 12. The clamp matters
	// where long is wider than int: 5000000000 becomes 2147483647 instead of wrapping.
	return static_cast<i32>(std::clamp<long>(std::strtol(text, nullptr, 10), INT32_MIN, INT32_MAX));
}

/** 256 steps per turn from radians, as the text formats convert. */
constexpr double StepsPerRadian = 40.7437;

/** Frames an animation may have: a byte of the frame-count word. */
constexpr i32 MaxAnimationFrames = 255;

// Reads the text in one forward pass, with `line` holding the current line and each Read method
// consuming its block up to the closing "}". A false from any of them travels up to Read and ends
// the pass; what was already stored in the mesh stays there.
class CMeshTextReader
{
public:
	CMeshTextReader(CMesh& mesh, CStream& stream) : mesh(mesh), stream(stream) {}
	// Gives back the reader's own references, after failure as well as success. Nodes keep their
	// textures because FinishObject takes a separate reference for each.
	~CMeshTextReader()
	{
		for (CTexture* texture : materials)
		{
			ReleaseTexture(texture);
		}
	}

	bool Read();

private:
	bool Next() { return ReadTextLine(stream, line) != 0; }
	bool Expect(const char* word) { return Next() && IsLine(line, word); }
	/** Count after a list keyword, then the "{" line. */
	bool OpenList(const char* value, i32& count)
	{
		// Parsed before Expect, which moves `line` on to the next line. A count of 0 is valid but
		// still needs both braces.
		count = ParseInt(value);
		return count >= 0 && Expect("{");
	}

	bool SkipIgnoredBlock();
	bool ReadMaterials(const char* value);
	bool ReadObject(CMeshNode* node, i32 depth);
	bool ReadEntry(CMeshNode* node, i32 depth, SObjectLists& lists);
	bool ReadVectors(const char* value, const char* keyword, std::vector<CMeshKey>& out, float ySign);
	bool ReadUVs(const char* value, std::vector<float>& out);
	bool ReadFaces(const char* value, std::vector<STextFace>& out);
	bool ReadBoxes(const char* value);
	bool ReadSlots(const char* value, CMeshNode* node);
	bool ReadSlot(const char* value, CMeshNode* node);
	bool ReadLights(const char* value);
	bool ReadLight(const char* value, bool omni);
	bool ReadAnimation(const char* value, CMeshNode* node);
	bool FinishObject(CMeshNode* node, const SObjectLists& lists);
	bool BuildNode(CMeshNode* node, const SObjectLists& lists, const std::vector<const STextFace*>& faces);

	CMesh& mesh;
	CStream& stream;
	const char* line = nullptr;
	std::vector<CTexture*> materials;
	// Object blocks closed since the last node was appended. The next node carries the number in
	// its flags and CMesh::Render pops that many matrices before drawing it. For a root with
	// children A and B, B carries 1 (A closed), and 2 are left over at the end (B and the root).
	i32 pendingEnded = 0;
};

// Fixed order: at most one ignored block, then Materials, then one root Object. Lines after the
// root's closing "}" are not read.
bool CMeshTextReader::Read()
{
	Next();
	if (IsLine(line, "Globals") || IsLine(line, "Static"))
	{
		if (!SkipIgnoredBlock())
		{
			return false;
		}
		Next();
	}
	const char* value = MatchKey(line, "Materials");
	if (!value || !ReadMaterials(value))
	{
		return false;
	}
	if (!Next())
	{
		return true; // no root object: an empty mesh
	}
	value = MatchKey(line, "Object");
	// Any other line here also ends the read successfully, leaving the mesh without nodes.
	if (!value)
	{
		return true;
	}
	mesh.Name = value;
	// The root is not given eNodeOpensLevel, unlike nested blocks: it is drawn in the caller's
	// matrix and counts as depth 0 when the shadow masks are built.
	CMeshNode* root = mesh.AppendNode();
	if (!ReadObject(root, 0))
	{
		return false;
	}
	// No node follows to carry the last closed levels, so the mesh itself records them.
	mesh.NodeLevels = pendingEnded;
	// BuildNode stores unscaled coordinates. Scaling once here, after the whole tree is read, also
	// reaches the nodes that FinishObject appended for further materials.
	for (CMeshNode* node = &mesh.Root; node; node = node->Next)
	{
		for (i32 g = 0; g < node->Groups.count; ++g)
		{
			for (i32 lane = 0; lane < 4; ++lane)
			{
				node->Groups[g].u[lane] *= TexCoordScale;
				node->Groups[g].v[lane] *= TexCoordScale;
			}
		}
	}
	return true;
}

// The first "}" ends the block, so it cannot contain nested braces.
bool CMeshTextReader::SkipIgnoredBlock()
{
	if (!Expect("{"))
	{
		return false;
	}
	// The end of the data gives no "}": ReadTextLine reports it, and the read fails.
	while (Next())
	{
		if (IsLine(line, "}"))
		{
			return true;
		}
	}
	return false;
}

bool CMeshTextReader::ReadMaterials(const char* value)
{
	i32 count = 0;
	if (!OpenList(value, count))
	{
		return false;
	}
	for (i32 i = 0; i < count; ++i)
	{
		const char* name = Next() ? MatchKey(line, "Texture") : nullptr;
		if (!name)
		{
			return false;
		}
		CCountedString path;
		FormatPath(path, "Textures", "%s", name);
		// A name from the file stays inside the texture folder.
		if (!IsSafeDataFileName(path.Text()))
		{
			return false;
		}
		// Pushed for each line without testing the result, so that the vector index stays equal to
		// the material number used by the faces.
		materials.push_back(GetTexture(path.Text()));
	}
	return Expect("}");
}

// Collects the block's lists and builds geometry only at the "}", so the lists may come in any
// order. Nested blocks are read through ReadEntry on the way, which puts their nodes in the chain
// before any extra material nodes of this block.
bool CMeshTextReader::ReadObject(CMeshNode* node, i32 depth)
{
	if (!Expect("{"))
	{
		return false;
	}
	SObjectLists lists;
	for (;;)
	{
		if (!Next())
		{
			return false;
		}
		if (IsLine(line, "}"))
		{
			return FinishObject(node, lists);
		}
		if (!ReadEntry(node, depth, lists))
		{
			return false;
		}
	}
}

// Handles one entry of an object block, including the whole braced list after a list keyword. An
// unknown keyword fails the read rather than being skipped.
bool CMeshTextReader::ReadEntry(CMeshNode* node, i32 depth, SObjectLists& lists)
{
	const char* value = nullptr;
	if ((value = MatchKey(line, "Position")))
	{
		float x = 0, y = 0, z = 0;
		// Components missing from the line keep their 0.
		std::sscanf(value, "%f,%f,%f", &x, &y, &z);
		// The y axis of the text points the other way from the engine's. Positions, normals, slots
		// and lights all change the sign of y as they are read.
		node->Position = CMeshKey{x, -y, z};
		return true;
	}
	if ((value = MatchKey(line, "Barrel")))
	{
		// Radians to 256 steps per turn: 0.5 gives 20.37, cut to 20, and -0.5 gives -20, stored as
		// 236. An angle below one step leaves the node without the barrel flag.
		const i32 steps = TruncClamped(std::atof(value) * StepsPerRadian, -65536, 65536);
		if (steps != 0)
		{
			node->BarrelAngle = static_cast<u8>(steps & 255);
			node->NodeFlags |= eNodeBarrel;
		}
		return true;
	}
	if ((value = MatchKey(line, "ViewerFaced")))
	{
		node->NodeFlags |= ParseInt(value) != 0 ? static_cast<u32>(eNodeViewerFaced) : 0u;
		return true;
	}
	if ((value = MatchKey(line, "Rotor")))
	{
		node->NodeFlags |= ParseInt(value) != 0 ? static_cast<u32>(eNodeRotor) : 0u;
		return true;
	}
	if ((value = MatchKey(line, "VertexList")))
	{
		return ReadVectors(value, "Vertex", lists.positions, -1.0f);
	}
	if ((value = MatchKey(line, "UVVertexList")))
	{
		return ReadUVs(value, lists.uvs);
	}
	if ((value = MatchKey(line, "NormalList")))
	{
		return ReadVectors(value, "Normal", lists.normals, -1.0f);
	}
	if ((value = MatchKey(line, "FaceList")))
	{
		return ReadFaces(value, lists.faces);
	}
	if ((value = MatchKey(line, "Boxes")))
	{
		return ReadBoxes(value);
	}
	if ((value = MatchKey(line, "Slots")))
	{
		return ReadSlots(value, node);
	}
	if ((value = MatchKey(line, "Lights")))
	{
		return ReadLights(value);
	}
	if ((value = MatchKey(line, "Animation")))
	{
		return ReadAnimation(value, node);
	}
	if (MatchKey(line, "Object"))
	{
		// Each nested block opens a level of the object matrix stack when drawn; deeper nesting is refused.
		if (depth + 1 >= MaxMeshDepth)
		{
			return false;
		}
		// Nodes join the chain in reading order, which is also the drawing order. The caller still
		// uses its own `node` pointer after the nested read, so appending must not move existing
		// nodes.
		CMeshNode* child = mesh.AppendNode();
		if (!child)
		{
			return false;
		}
		// Set before the nested read, which may append nodes of its own. The pending count is
		// cleared straight after, or the next node would close the same levels again.
		child->NodeFlags = eNodeOpensLevel | static_cast<u32>(pendingEnded);
		pendingEnded = 0;
		return ReadObject(child, depth + 1);
	}
	return false;
}

// Appends to `out`, so a second list in the same block continues the numbering of the first. The
// number of lines must equal the count exactly: a missing or surplus line fails the keyword or "}"
// test.
bool CMeshTextReader::ReadVectors(const char* value, const char* keyword, std::vector<CMeshKey>& out, float ySign)
{
	i32 count = 0;
	if (!OpenList(value, count))
	{
		return false;
	}
	for (i32 i = 0; i < count; ++i)
	{
		const char* values = Next() ? MatchKey(line, keyword) : nullptr;
		if (!values)
		{
			return false;
		}
		float x = 0, y = 0, z = 0;
		std::sscanf(values, "%f,%f,%f", &x, &y, &z);
		out.push_back(CMeshKey{x, y * ySign, z});
	}
	return Expect("}");
}

bool CMeshTextReader::ReadUVs(const char* value, std::vector<float>& out)
{
	i32 count = 0;
	if (!OpenList(value, count))
	{
		return false;
	}
	for (i32 i = 0; i < count; ++i)
	{
		const char* values = Next() ? MatchKey(line, "UVVertex") : nullptr;
		if (!values)
		{
			return false;
		}
		float u = 0, v = 0;
		std::sscanf(values, "%f,%f", &u, &v);
		out.push_back(u);
		out.push_back(v);
	}
	return Expect("}");
}

bool CMeshTextReader::ReadFaces(const char* value, std::vector<STextFace>& out)
{
	i32 count = 0;
	if (!OpenList(value, count))
	{
		return false;
	}
	for (i32 i = 0; i < count; ++i)
	{
		const char* values = Next() ? MatchKey(line, "Face") : nullptr;
		if (!values)
		{
			return false;
		}
		i32 v[10] = {};
		// Ten values are positions, texture coordinates, normals and material; seven leave out the
		// texture indices. "0,1,2,4,5,6,3" is positions 0,1,2, normals 4,5,6 and material 3. With
		// eight or nine values only the first seven count.
		const int got = std::sscanf(values, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
									&v[6], &v[7], &v[8], &v[9]);
		STextFace face{};
		if (got >= 10)
		{
			face = STextFace{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, v[9]};
		}
		else if (got >= 7)
		{
			face = STextFace{{v[0], v[1], v[2]}, {-1, -1, -1}, {v[3], v[4], v[5]}, v[6]};
		}
		else
		{
			return false;
		}
		out.push_back(face);
	}
	return Expect("}");
}

bool CMeshTextReader::ReadBoxes(const char* value)
{
	i32 count = 0;
	if (!OpenList(value, count))
	{
		return false;
	}
	for (i32 i = 0; i < count; ++i)
	{
		const char* values = Next() ? MatchKey(line, "Box") : nullptr;
		if (!values)
		{
			return false;
		}
		float x = 0, y = 0, h = 0;
		i32 f[4] = {};
		// Only x, y and height are required; side flags left out count as 0.
		if (std::sscanf(values, "%f,%f,%f,%d,%d,%d,%d", &x, &y, &h, &f[0], &f[1], &f[2], &f[3]) < 3)
		{
			return false;
		}
		// Boxes index the 4 x 4 footprint: x 0..3, y 0..-3.
		const i32 cx = TruncClamped(x, -100, 100);
		const i32 cy = TruncClamped(y, -100, 100);
		if (cx < 0 || cx > 3 || cy > 0 || cy < -3)
		{
			return false;
		}
		// Bit 15 is cell (0, 0) and bit 0 is cell (3, -3), while the arrays run the other way as x
		// + 4 * -y. Cell (1, -2) gives bit -8 - 1 + 15 = 6 and array index 9.
		const i32 bit = 4 * cy - cx + 15;
		mesh.Footprint |= 1u << bit;
		mesh.BoxHeights[15 - bit] = TruncI16(h * 256.0);
		// One bit per side flag: 1,0,1,1 gives 1 + 4 + 8 = 13. A second box on the same cell
		// replaces its height and sides.
		mesh.BoxSides[15 - bit] = static_cast<u8>((f[0] != 0) + 2 * (f[1] != 0) + 4 * (f[2] != 0) + 8 * (f[3] != 0));
	}
	return Expect("}");
}

bool CMeshTextReader::ReadSlots(const char* value, CMeshNode* node)
{
	i32 count = 0;
	if (!OpenList(value, count))
	{
		return false;
	}
	for (i32 i = 0; i < count; ++i)
	{
		const char* values = Next() ? MatchKey(line, "Slot") : nullptr;
		if (!values || !ReadSlot(values, node))
		{
			return false;
		}
	}
	return Expect("}");
}

// Reads "code,index,x,y,z,x2,y2,z2" with an optional angle. The second point serves only to give a
// direction, and its z is not used.
bool CMeshTextReader::ReadSlot(const char* value, CMeshNode* node)
{
	// Guards the two code letters read below and the scan that starts at value + 2.
	if (std::strlen(value) < 2)
	{
		return false;
	}
	const SSlotCode* code = nullptr;
	for (const SSlotCode& candidate : SlotCodes)
	{
		if (value[0] == candidate.code[0] && value[1] == candidate.code[1])
		{
			code = &candidate;
		}
	}
	i32 index = 0;
	float p[7] = {};
	const int got =
		std::sscanf(value + 2, ",%d,%f,%f,%f,%f,%f,%f,%f", &index, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6]);
	if (!code || got < 7)
	{
		return false;
	}
	// Codes with a single slot accept index 0 as well as 1.
	if (index == 0 && code->count == 1)
	{
		index = 1;
	}
	if (index < 1 || index > code->count)
	{
		return false;
	}
	CModelSlot& slot = mesh.Slots[code->first + index - 1];
	// Stored in 1/256 cell, so x 1.5 becomes 384 and y 0.25 becomes -64. DrawMounts divides by 256
	// to get cells again.
	slot.x = TruncI16(p[0] * 256.0);
	slot.y = TruncI16(p[1] * -256.0);
	slot.z = TruncI16(p[2] * 256.0);
	// The simulation aims from slot directions: the portable arc tangent gives every machine the same byte.
	slot.Direction = TruncByte(PortableAtan2(p[4] - p[1], p[3] - p[0]) * -StepsPerRadian);
	// Without the eighth value the angle is 128 steps, half a turn.
	slot.Angle = got >= 8 ? TruncByte(p[6] * 40.743664) : 128;
	if (code->gunPoint)
	{
		// The same point in cells, without the rounding of the slot; DrawSubParts places sub-parts
		// with it.
		mesh.GunPoints[index - 1] = CModelVector{p[0], -p[1], p[2]};
	}
	if (code->mount)
	{
		// DrawMounts tests this bit and draws the part in this node's matrix, so the mount follows
		// the node's animation. "MI" index 2 gives slot 5 and bit 0x2000.
		node->NodeFlags |= 0x1000u << (index - 1);
	}
	return true;
}

bool CMeshTextReader::ReadLights(const char* value)
{
	i32 count = 0;
	if (!OpenList(value, count))
	{
		return false;
	}
	for (i32 i = 0; i < count; ++i)
	{
		if (!Next())
		{
			return false;
		}
		const char* values = MatchKey(line, "Light");
		const bool omni = !values && (values = MatchKey(line, "Omni")) != nullptr;
		if (!values || !ReadLight(values, omni))
		{
			return false;
		}
	}
	return Expect("}");
}

bool CMeshTextReader::ReadLight(const char* value, bool omni)
{
	i32 index = 0;
	float v[12] = {};
	const int got = std::sscanf(value, "%d,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f", &index, &v[0], &v[1], &v[2], &v[3],
								&v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]);
	// Tested before the count of values, so a bad index fails the read even on a line that would
	// otherwise be ignored.
	if (got >= 1 && (index < 1 || index > 4))
	{
		return false; // light records are indexed 1..4
	}
	if (got < (omni ? 8 : 13))
	{
		return true; // a light line without all its values is ignored
	}
	const float x = v[0], y = v[1], z = v[2];
	if (omni)
	{
		// Slots 16..19 belong to the omni lights. AddLights compares this slot with AbsentSlot
		// before using the light, so slot and record must be filled together.
		mesh.Slots[15 + index] = CModelSlot{TruncI16(x * 256.0), TruncI16(y * -256.0), TruncI16(z * 256.0), 0, 0};
		mesh.OmniLights[index - 1] = COmniLight{{x, -y, z}, {v[4], v[5], v[6]}, v[3]};
		return true;
	}
	const float tx = v[3], ty = v[4], tz = v[5];
	const float angle = v[6], spread = v[7], intensity = v[8];
	float d[3] = {std::fabs(tx - x), std::fabs(ty - y), std::fabs(tz - z)};
	std::sort(d, d + 3);
	// Distance to the target without a square root: the largest difference plus half the middle
	// and a quarter of the smallest. Differences 4, 2 and 0 give 5, where the exact length is
	// about 4.47.
	const float length = d[2] + 0.5f * d[1] + 0.25f * d[0];
	const float dx = std::fabs(tx - x), dy = std::fabs(ty - y);
	mesh.Slots[11 + index] = CModelSlot{TruncI16(x * 256.0), TruncI16(y * -256.0), TruncI16(z * 256.0), 0, 0};
	CSpotLight& light = mesh.SpotLights[index - 1];
	light.Position = CModelVector{x, -y, z};
	light.Color = CModelVector{v[9], v[10], v[11]};
	light.Length = length;
	// Measured in the y axis of the text, unlike Position. DrawCone negates the sine to make up
	// for it, so both must change together.
	light.Direction = TruncByte(std::atan2(ty - y, tx - x) * StepsPerRadian);
	// Half the opening angle, because DrawCone spreads its edge points by length * Cone to each
	// side of the axis.
	light.Cone = std::tan(angle / 2.0f);
	light.Spread = spread * length * 0.5f;
	// Height gained per cell of ground distance, the latter again approximated as the larger part
	// plus half the smaller. With 4 and 2 across and a drop of 1 it is -1 / 5 = -0.2.
	light.Slope = (tz - z) / (std::max(dx, dy) + 0.5f * std::min(dx, dy));
	light.Intensity = intensity;
	return true;
}

/** F x A x F with F = diag(1, -1, 1, 1): the y axis of the text turned. */
CMatrix FlipY(const CMatrix& a)
{
	CMatrix out = a;
	for (int i = 0; i < 4; ++i)
	{
		for (int j = 0; j < 4; ++j)
		{
			// Only entries with exactly one index on the y axis change sign; m[1][1] would be
			// negated twice and so stays.
			if ((i == 1) != (j == 1))
			{
				out.m[i][j] = -out.m[i][j];
			}
		}
	}
	return out;
}

// Expands sparse keys into tables that KeyOf indexes by frame. Translations and scales are
// absolute values, while each rotation key is a turn added to the ones before it.
bool CMeshTextReader::ReadAnimation(const char* value, CMeshNode* node)
{
	i32 track = -1;
	i32 frames = 0;
	if (std::sscanf(value, "%d,%d", &track, &frames) < 2 || track < 0 || track > 3 || frames < 0 ||
		frames > MaxAnimationFrames || !Expect("{"))
	{
		return false;
	}
	// Track 0 uses the top byte, the same layout as NodeFrame. Track 1 with 20 frames has shift 16
	// and stores 0x00140000; the old byte is masked out first, so a later block replaces the count
	// of its track.
	const u32 shift = 8u * static_cast<u32>(3 - track);
	mesh.FrameCounts = (mesh.FrameCounts & ~(0xFFu << shift)) | static_cast<u32>(frames) << shift;
	node->AnimTrack = track;

	CMeshKey prevT{0, 0, 0}, prevS{1, 1, 1};
	i32 lastT = 0, lastS = 0, lastR = 0;
	// Rotation accumulated so far, kept in the axes of the text and flipped only when an entry is
	// stored.
	CMatrix running;
	running.SetIdentity();
	for (;;)
	{
		if (!Next())
		{
			return false;
		}
		if (IsLine(line, "}"))
		{
			return true;
		}
		const char* keyValue = nullptr;
		i32 frame = 0;
		float k[4] = {};
		// Each test runs only if the earlier ones failed; otherwise a later MatchKey would
		// overwrite a found keyValue with null.
		const bool translation = (keyValue = MatchKey(line, "Translation")) != nullptr;
		const bool scale = !translation && (keyValue = MatchKey(line, "TcbScale")) != nullptr;
		const bool rotation = !translation && !scale && (keyValue = MatchKey(line, "TcbRotation")) != nullptr;
		if (!keyValue)
		{
			return false;
		}
		std::sscanf(keyValue, "%d,%f,%f,%f,%f", &frame, &k[0], &k[1], &k[2], &k[3]);
		// Rotation keys fill a table of one entry per frame: they must lie below the animation's frame count.
		// Translation and scale keys are appended, and may run past it, up to the most keys a node's table holds.
		if (frame < 0 || (rotation && frame >= std::max(frames, 1)) || frame > MaxAnimationFrames)
		{
			return false;
		}
		if (translation || scale)
		{
			CDynArray<CMeshKey>& keys = translation ? node->TranslationKeys : node->ScaleKeys;
			CMeshKey& prev = translation ? prevT : prevS;
			i32& last = translation ? lastT : lastS;
			// Scale factors have no direction, so their y keeps its sign.
			const CMeshKey cur = translation ? CMeshKey{k[0], -k[1], k[2]} : CMeshKey{k[0], k[1], k[2]};
			if (frame == 0)
			{
				keys.Add(cur);
				last = 0;
			}
			else if (frame > last)
			{
				// Adds one entry for each frame after the last key, up to and including this one.
				// Keys x = 0 at frame 0 and x = 8 at frame 4 append 2, 4, 6 and 8. Table index and
				// frame agree only if a frame-0 key came first.
				for (i32 f = last + 1; f <= frame; ++f)
				{
					const float s = static_cast<float>(f - last) / static_cast<float>(frame - last);
					if (translation)
					{
						keys.Add(CMeshKey{prev.x + s * (cur.x - prev.x), prev.y + s * (cur.y - prev.y),
										  prev.z + s * (cur.z - prev.z)});
					}
					else
					{
						// Scale grows by an equal ratio per frame: from 1 to 4 over two frames the
						// middle entry is 2, not 2.5.
						keys.Add(CMeshKey{prev.x * std::pow(cur.x / prev.x, s), prev.y * std::pow(cur.y / prev.y, s),
										  prev.z * std::pow(cur.z / prev.z, s)});
					}
				}
				last = frame;
			}
			prev = cur;
			continue;
		}
		(void)rotation;
		// One entry per frame; an animation of 0 frames still holds its frame-0 key.
		if (node->RotationKeys.count != std::max(frames, 1))
		{
			node->RotationKeys.SetSize(std::max(frames, 1), -1, 1);
		}
		// The axis and angle of a frame-0 key are not used; its entry takes the running rotation,
		// still the identity when this key comes first.
		if (frame == 0)
		{
			node->RotationKeys[0] = FlipY(running);
			lastR = 0;
			continue;
		}
		// Rotation keys must rise in frame; one at or before the last filled frame is ignored.
		if (frame <= lastR)
		{
			continue;
		}
		const i32 n = frame - lastR;
		const float ax = k[0], ay = k[1], az = k[2], angle = k[3];
		// Heading and pitch describe the direction of the key's axis. An axis along z has no
		// heading, so it is fixed at 0 instead of taken from rounding noise.
		const float heading = (std::fabs(ax) < 1e-6f && std::fabs(ay) < 1e-6f) ? 0.0f : std::atan2(ay, ax);
		const float pitch = std::atan2(-az, std::sqrt(ax * ax + ay * ay));
		CMatrix step;
		step.SetIdentity();
		step.RotateZ(heading);
		step.RotateY(pitch);
		// The key's angle is split evenly over the frames since the last key: 1.5 over 10 frames
		// turns 0.15 in each. The heading and pitch turns around it are undone afterwards, leaving
		// a turn about the key's axis alone.
		step.RotateX(-angle / static_cast<float>(n));
		step.RotateY(-pitch);
		step.RotateZ(-heading);
		for (i32 f = lastR + 1; f <= frame; ++f)
		{
			CMatrix next = step;
			// MultiplyLeft puts its argument on the left, so this forms running x step. A copy of
			// the step is needed because the product overwrites the matrix it is called on.
			next.MultiplyLeft(running);
			running = next;
			node->RotationKeys[f] = FlipY(running);
		}
		lastR = frame;
	}
}

// Makes one node per material in use, since a node has a single texture. Faces of materials 2, 0,
// 2 put material 0 in the block's own node and both faces of material 2 in an appended one. A
// block without usable faces keeps its node, which still carries the matrix for its children.
bool CMeshTextReader::FinishObject(CMeshNode* node, const SObjectLists& lists)
{
	// Faces by material, in reading order within a material; faces of no material are dropped.
	std::vector<std::vector<const STextFace*>> byMaterial(materials.size());
	for (const STextFace& face : lists.faces)
	{
		if (face.material >= 0 && static_cast<size_t>(face.material) < materials.size())
		{
			byMaterial[static_cast<size_t>(face.material)].push_back(&face);
		}
	}
	bool first = true;
	for (size_t m = 0; m < byMaterial.size(); ++m)
	{
		if (byMaterial[m].empty())
		{
			continue;
		}
		CMeshNode* target = node;
		if (!first)
		{
			target = mesh.AppendNode();
			if (!target)
			{
				return false;
			}
			// This node comes after the nested blocks in the chain, so it must first close their
			// levels to be drawn in the matrix of its own block. It opens no level itself.
			target->NodeFlags |= static_cast<u32>(pendingEnded);
			pendingEnded = 0;
		}
		first = false;
		// The node needs a reference of its own, as the reader's is released in the destructor.
		AddTextureRef(materials[m]);
		target->SetTexture(materials[m]);
		if (!BuildNode(target, lists, byMaterial[m]))
		{
			return false;
		}
	}
	// Counted only after the extra nodes are appended; any earlier and the first of them would
	// close the level it has to be drawn in.
	++pendingEnded;
	return true;
}

// Merges face corners that share position, normal and texture coordinate into one vertex, then
// writes the vertices into groups of four lanes.
bool CMeshTextReader::BuildNode(CMeshNode* node, const SObjectLists& lists, const std::vector<const STextFace*>& faces)
{
	const i32 positionCount = static_cast<i32>(lists.positions.size());
	const i32 normalCount = static_cast<i32>(lists.normals.size());
	const i32 uvCount = static_cast<i32>(lists.uvs.size() / 2);
	struct SVertex
	{
		i32 pos, tex, normal;
	};
	std::vector<SVertex> vertices;
	std::map<std::tuple<i32, i32, i32>, i32> exact; // (position, normal, texture) -> vertex
	std::unordered_map<u64, i32> anyTex;            // (position, normal) -> first vertex
	std::unordered_map<i32, i32> byNormal;          // normal index -> first vertex
	std::unordered_map<i32, i32> byPosition;        // position index -> first vertex
	for (const STextFace* face : faces)
	{
		CFace out{0, 0, 0, 1};
		u16* corners[3] = {&out.a, &out.b, &out.c};
		for (int c = 0; c < 3; ++c)
		{
			const i32 p = face->pos[c], t = face->tex[c], n = face->normal[c];
			// Indices from the file must name entries of the lists they index.
			if (p < 0 || p >= positionCount || n < 0 || n >= normalCount || t < -1 || t >= uvCount)
			{
				return false;
			}
			// Both indices were checked to be non-negative, so each fills its own half of the key.
			const u64 pn = (static_cast<u64>(p) << 32) | static_cast<u32>(n);
			const auto pnt = std::make_tuple(p, n, t);
			i32 index = -1;
			// A corner without a texture coordinate may reuse any vertex with its position and
			// normal. The reverse does not hold: if the untextured corner comes first, a later
			// textured one gets a new vertex.
			if (t == -1)
			{
				const auto found = anyTex.find(pn);
				index = found != anyTex.end() ? found->second : -1;
			}
			else
			{
				const auto found = exact.find(pnt);
				index = found != exact.end() ? found->second : -1;
			}
			if (index < 0)
			{
				if (static_cast<i32>(vertices.size()) >= MaxScreenVertices)
				{
					return false;
				}
				index = static_cast<i32>(vertices.size());
				vertices.push_back(SVertex{p, t, n});
				exact.emplace(pnt, index);
				// emplace leaves an existing entry alone, so the first vertex of the pair remains
				// the one found.
				anyTex.emplace(pn, index);
			}
			*corners[c] = static_cast<u16>(index);
		}
		const CMeshKey& a = lists.positions[static_cast<size_t>(face->pos[0])];
		const CMeshKey& b = lists.positions[static_cast<size_t>(face->pos[1])];
		const CMeshKey& c = lists.positions[static_cast<size_t>(face->pos[2])];
		const float ux = c.x - b.x, uy = c.y - b.y, uz = c.z - b.z;
		const float vx = b.x - a.x, vy = b.y - a.y, vz = b.z - a.z;
		// Cross product of edges b to c and a to b, in engine axes. Corners (0,0,0), (0,1,0),
		// (1,0,0) give z = +1, an upward face; the opposite order gives -1.
		const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
		const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
		// True for faces tilted less than 60 degrees from straight up; DrawSnow passes the same 2
		// to DrawPolygonList. Testing the length first keeps faces without area from dividing by
		// zero.
		if (length > 0 && nz / length > 0.5f)
		{
			out.Mask |= 2;
		}
		node->Faces.Add(out);
	}
	// Must precede the loop, which writes through GroupOf into the storage sized here.
	node->SetVertexCount(static_cast<i32>(vertices.size()));
	for (i32 i = 0; i < static_cast<i32>(vertices.size()); ++i)
	{
		const SVertex& vertex = vertices[static_cast<size_t>(i)];
		CVertexGroup& group = node->GroupOf(i);
		const i32 lane = i & 3;
		const CMeshKey& p = lists.positions[static_cast<size_t>(vertex.pos)];
		const CMeshKey& n = lists.normals[static_cast<size_t>(vertex.normal)];
		group.x[lane] = p.x;
		group.y[lane] = p.y;
		group.z[lane] = p.z;
		group.nx[lane] = n.x;
		group.ny[lane] = n.y;
		group.nz[lane] = n.z;
		group.u[lane] = vertex.tex >= 0 ? lists.uvs[static_cast<size_t>(2 * vertex.tex)] : 0.0f;
		// The text counts v from the opposite edge, so 0.25 becomes 0.75. Read applies
		// TexCoordScale later.
		group.v[lane] = vertex.tex >= 0 ? 1.0f - lists.uvs[static_cast<size_t>(2 * vertex.tex + 1)] : 0.0f;
		group.w[lane] = 0.0f;
		// emplace succeeds only for the first vertex with this normal, which gets NoShare; later
		// ones store that vertex's index. If vertices 0 and 3 use the same normal, vertex 3 stores
		// 0. A share thus refers to a lower index, as long as the loop runs upwards.
		const auto normalShare = byNormal.emplace(vertex.normal, i);
		const auto positionShare = byPosition.emplace(vertex.pos, i);
		group.NormalShare[lane] = normalShare.second ? NoShare : static_cast<u16>(normalShare.first->second);
		group.PositionShare[lane] = positionShare.second ? NoShare : static_cast<u16>(positionShare.first->second);
	}
	return true;
}
} // namespace

// Returns 1 also for a text without a root object. On 0 the mesh may be partly filled, and nothing
// here clears it.
int ReadMeshText(CMesh& mesh, CStream& stream)
{
	CMeshTextReader reader(mesh, stream);
	return reader.Read() ? 1 : 0;
}
