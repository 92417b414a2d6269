/*
 * Loads, saves and measures solid models kept as a flat node list, where each node's flags say how
 * many levels close before it and whether it opens one. LoadBinary checks counts, indices and
 * nesting as it reads, so that drawing can rely on them. A text mesh goes through FinishTextMesh
 * instead, which centres it or gives it a one-cell footprint and then derives the footprint words
 * and extents. Several of these steps treat a node by its depth: depth 0 lies in model space,
 * depth 1 hangs on a pivot in it.
 */
#include "engine/mesh/Mesh.h"

#include "base/AngleTables.h"
#include "base/FileSystem.h"
#include "base/Stream.h"
#include "engine/texture/Texture.h"
#include "world/ModelText.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

// Vertex groups are read and written as they lie in memory: the stored layout is fixed here.
static_assert(sizeof(CVertexGroup) == 160 && offsetof(CVertexGroup, u) == 96 && offsetof(CVertexGroup, w) == 128 &&
				  offsetof(CVertexGroup, NormalShare) == 144 && offsetof(CVertexGroup, PositionShare) == 152,
			  "the stored vertex group layout");
static_assert(sizeof(CFace) == 8 && sizeof(CMeshKey) == 12 && sizeof(CMatrix) == 64, "stored record sizes");

namespace
{
/** Keys a node may hold per kind: one per frame of a byte-sized frame count. */
constexpr u32 MaxNodeKeys = 256;
/** Length a stored texture name may have. */
constexpr u32 MaxTextureNameLength = 255;

/** Walks the node list keeping the depth of each node (levels open above it). */
template <class Visit>
void ForEachNodeDepth(const CMesh& mesh, Visit&& visit)
{
	i32 depth = 0;
	for (const CMeshNode* node = &mesh.Root; node; node = node->Next)
	{
		// A sibling of the previous child closes one level and opens one, so 1 - 1 leaves the
		// depth as it was.
		depth += ((node->NodeFlags & eNodeOpensLevel) ? 1 : 0) - node->EndedLevels();
		visit(*node, depth);
	}
}

/** Side-flag nibble of a cell for quarter direction q: nibble bits 8, 4, 2, 1 from the listed bits of s. */
u32 SideNibble(u32 s, i32 q)
{
	// Row q lists which bit of s feeds target bits 8, 4, 2 and 1. For s = 1 the result is 2, 1, 8
	// and 4 for q = 0 to 3.
	static const u32 sources[4][4] = {{4, 8, 1, 2}, {2, 4, 8, 1}, {1, 2, 4, 8}, {8, 1, 2, 4}};
	const u32 targets[4] = {8, 4, 2, 1};
	u32 nibble = 0;
	for (int i = 0; i < 4; ++i)
	{
		if (s & sources[q][i])
		{
			nibble |= targets[i];
		}
	}
	return nibble;
}

/** True when the stream cannot hold @p bytes more (when its length is known). */
bool Exceeds(const CStream& stream, u64 bytes)
{
	const u32 remaining = stream.Remaining();
	return remaining != 0xFFFFFFFFu && bytes > remaining;
}

// The count is checked against its limit and the remaining bytes before SetSize, so a bad count
// cannot cause a huge allocation. The product is 64 bits wide and cannot wrap.
template <class T>
bool ReadArray(CStream& stream, CDynArray<T>& out, u32 maxCount)
{
	u32 count = 0;
	stream.Read(&count, 4);
	if (stream.status != 0 || count > maxCount || Exceeds(stream, static_cast<u64>(count) * sizeof(T)))
	{
		return false;
	}
	out.SetSize(static_cast<i32>(count), -1, 1);
	if (count)
	{
		stream.Read(out.items, count * static_cast<u32>(sizeof(T)));
	}
	return stream.status == 0;
}

template <class T>
void WriteArray(CStream& stream, const CDynArray<T>& in)
{
	const u32 count = static_cast<u32>(in.count);
	stream.Write(&count, 4);
	if (count)
	{
		stream.Write(in.items, count * static_cast<u32>(sizeof(T)));
	}
}

/** Reads one node. Every count is checked against its limit and the stream; indices against the vertex count. */
bool LoadMeshNode(CMeshNode& node, CStream& stream, u32& next)
{
	u32 vertexCount = 0;
	u32 groupCount = 0;
	stream.Read(&vertexCount, 4).Read(&groupCount, 4);
	// The transform writes up to four screen vertices per group: the groups must match the count and fit the buffer.
	if (stream.status != 0 || vertexCount > static_cast<u32>(MaxScreenVertices) ||
		groupCount != (vertexCount + 3) / 4 || Exceeds(stream, static_cast<u64>(groupCount) * sizeof(CVertexGroup)))
	{
		return false;
	}
	// Five vertices need (5 + 3) / 4 = 2 groups. The limit on vertexCount was tested first, so the
	// + 3 could not wrap.
	node.SetVertexCount(static_cast<i32>(vertexCount));
	if (groupCount)
	{
		stream.Read(node.Groups.items, groupCount * static_cast<u32>(sizeof(CVertexGroup)));
	}
	// This covers the unused lanes of the last group as well as the real vertices, so padding must
	// hold valid share indices too.
	for (u32 i = 0; i < 4 * groupCount; ++i)
	{
		CVertexGroup& group = node.Groups[static_cast<i32>(i / 4)];
		const u32 lane = i & 3;
		// Share indices must point to an earlier vertex: the transform reuses that vertex's results.
		if ((group.NormalShare[lane] != NoShare && group.NormalShare[lane] >= i) ||
			(group.PositionShare[lane] != NoShare && group.PositionShare[lane] >= i))
		{
			return false;
		}
		group.u[lane] *= TexCoordScale;
		group.v[lane] *= TexCoordScale;
	}
	u32 nameLength = 0;
	stream.Read(&node.NodeFlags, 4).Read(&nameLength, 4);
	if (stream.status != 0 || nameLength > MaxTextureNameLength)
	{
		return false;
	}
	// The extra zeroed byte ends the longest name. Comparing strlen with the stored length then
	// rejects a name with a zero byte inside it.
	char name[MaxTextureNameLength + 1] = {};
	stream.Read(name, nameLength);
	if (stream.status != 0 || std::strlen(name) != nameLength || (nameLength && !IsSafeDataFileName(name)))
	{
		return false;
	}
	// A node saved without a texture (length 0) is read back without one, so that saving again gives the same bytes.
	node.SetTexture(nameLength ? GetTexture(name) : nullptr);
	if (!ReadArray(stream, node.Faces, static_cast<u32>(MaxScreenVertices) * 4))
	{
		return false;
	}
	for (i32 i = 0; i < node.Faces.count; ++i)
	{
		const CFace& face = node.Faces[i];
		if (face.a >= vertexCount || face.b >= vertexCount || face.c >= vertexCount)
		{
			return false;
		}
	}
	if (!ReadArray(stream, node.ScaleKeys, MaxNodeKeys) || !ReadArray(stream, node.TranslationKeys, MaxNodeKeys) ||
		!ReadArray(stream, node.RotationKeys, MaxNodeKeys))
	{
		return false;
	}
	stream.Read(&node.AnimTrack, 4).Read(&node.Position, 12).Read(&node.BarrelAngle, 1).Read(&next, 4);
	return stream.status == 0 && node.AnimTrack >= 0 && node.AnimTrack <= 3;
}

// Writes the fields in the order LoadMeshNode reads them; a change to one needs the same change in
// the other. The closing word is 1 while another node follows and 0 after the last, which ends the
// loop in LoadBinary.
void SaveMeshNode(const CMeshNode& node, CStream& stream)
{
	const u32 counts[2] = {static_cast<u32>(node.VertexCount), static_cast<u32>(node.GetGroupCount())};
	stream.Write(counts, sizeof counts);
	if (counts[1])
	{
		stream.Write(node.Groups.items, counts[1] * static_cast<u32>(sizeof(CVertexGroup)));
	}
	const char* name = node.Texture ? node.Texture->Name.Text() : "";
	const u32 nameLength = static_cast<u32>(std::strlen(name));
	stream.Write(&node.NodeFlags, 4).Write(&nameLength, 4).Write(name, nameLength);
	WriteArray(stream, node.Faces);
	WriteArray(stream, node.ScaleKeys);
	WriteArray(stream, node.TranslationKeys);
	WriteArray(stream, node.RotationKeys);
	const u32 next = node.Next ? 1 : 0;
	stream.Write(&node.AnimTrack, 4).Write(&node.Position, 12).Write(&node.BarrelAngle, 1).Write(&next, 4);
}
} // namespace

CMesh::~CMesh()
{
	ClearNodes();
	// The mesh gives back only its own references; a texture handed out by GetSunShadow carries a
	// further one that belongs to the caller.
	for (CTexture*& texture : SunShadows)
	{
		ReleaseTexture(texture);
		texture = nullptr;
	}
	ReleaseTexture(TopShadow);
	TopShadow = nullptr;
}

CMeshNode* CMesh::AppendNode()
{
	// The root is a member of the mesh, so the first append hands it out instead of allocating.
	// NodeCount tells an unused root from a used one.
	if (NodeCount == 0)
	{
		NodeCount = 1;
		return &Root;
	}
	if (NodeCount >= MaxMeshNodes)
	{
		return nullptr;
	}
	CMeshNode* last = &Root;
	while (last->Next)
	{
		last = last->Next;
	}
	last->Next = new CMeshNode;
	++NodeCount;
	return last->Next;
}

void CMesh::ClearNodes()
{
	CMeshNode* node = Root.Next;
	while (node)
	{
		CMeshNode* next = node->Next;
		delete node;
		node = next;
	}
	// The link is cleared so that no deleted node can be reached. The root's flags, pivot, track
	// and barrel angle keep their values; LoadBinary overwrites them when it reads the root.
	Root.Next = nullptr;
	Root.SetTexture(nullptr);
	Root.SetVertexCount(0);
	Root.Faces.SetSize(0, -1, 1);
	Root.ScaleKeys.SetSize(0, -1, 1);
	Root.TranslationKeys.SetSize(0, -1, 1);
	Root.RotationKeys.SetSize(0, -1, 1);
	NodeCount = 0;
}

int CMesh::LoadBinary(CStream& stream)
{
	if (!CModelPart::LoadBinary(stream))
	{
		return 0;
	}
	stream.Read(&NodeLevels, 4);
	if (stream.status != 0 || NodeLevels < 0 || NodeLevels > MaxMeshDepth)
	{
		return 0;
	}
	ClearNodes();
	i32 depth = 0;
	// Starting with 1 forces the root to be read. A failure part way leaves the nodes read so far
	// in the mesh, so a result of 0 means its contents are not usable.
	for (u32 next = 1; next != 0;)
	{
		CMeshNode* node = AppendNode();
		if (!node || !LoadMeshNode(*node, stream, next))
		{
			return 0;
		}
		// Nesting drives the object matrix stack when drawn: a node closes only open levels, and the levels stay
		// within the stack.
		if (node->EndedLevels() > depth)
		{
			return 0;
		}
		depth += ((node->NodeFlags & eNodeOpensLevel) ? 1 : 0) - node->EndedLevels();
		if (depth >= MaxMeshDepth)
		{
			return 0;
		}
	}
	return 1;
}

int CMesh::SaveBinary(CStream& stream) const
{
	if (!CModelPart::SaveBinary(stream))
	{
		return 0;
	}
	stream.Write(&NodeLevels, 4);
	for (const CMeshNode* node = &Root; node && stream.status == 0; node = node->Next)
	{
		SaveMeshNode(*node, stream);
	}
	return stream.status == 0 ? 1 : 0;
}

float MeshHeight(const CMesh& mesh)
{
	// A stack of z offsets, one per open level. Levels close before a new one opens, and the
	// bottom entry 0 is never popped, so depth-0 vertices count with their own z. An opened level
	// adds the Position.z of the node just before it in the list. Animation keys play no part.
	std::vector<float> offsets{0.0f};
	float height = 0.0f;
	const CMeshNode* previous = nullptr;
	for (const CMeshNode* node = &mesh.Root; node; previous = node, node = node->Next)
	{
		for (i32 i = 0; i < node->EndedLevels() && offsets.size() > 1; ++i)
		{
			offsets.pop_back();
		}
		if (node->NodeFlags & eNodeOpensLevel)
		{
			offsets.push_back(offsets.back() + (previous ? previous->Position.z : 0.0f));
		}
		for (i32 i = 0; i < node->VertexCount; ++i)
		{
			height = std::max(height, node->GroupOf(i).z[i & 3] + offsets.back());
		}
	}
	return height;
}

void CenterMesh(CMesh& mesh)
{
	std::vector<std::pair<CMeshNode*, i32>> nodes;
	ForEachNodeDepth(mesh, [&](const CMeshNode& node, i32 depth)
					 { nodes.emplace_back(const_cast<CMeshNode*>(&node), depth); });
	for (auto& [node, depth] : nodes)
	{
		// Depth-0 vertices are in model space and move themselves. At depth 1 the pivot and its
		// translation keys move, and the vertices follow because they are relative to it. Deeper
		// nodes follow their parents, so moving them too would shift them twice.
		if (depth == 0)
		{
			for (i32 i = 0; i < node->VertexCount; ++i)
			{
				node->GroupOf(i).x[i & 3] -= 0.5f;
				node->GroupOf(i).y[i & 3] -= 0.5f;
			}
			for (i32 m = 0; m < 4; ++m)
			{
				// Slots count 256 to a cell, so half a cell is 128. A mount slot moves here only
				// when a depth-0 node carries it; on a child it is relative to that child's pivot.
				// An absent slot must keep its marker value, or it would pass for a real one.
				CModelSlot& slot = mesh.Slots[4 + m];
				if ((node->NodeFlags & (0x1000u << m)) && slot.x != AbsentSlot)
				{
					slot.x = static_cast<i16>(slot.x - 128);
					slot.y = static_cast<i16>(slot.y - 128);
				}
			}
		}
		else if (depth == 1)
		{
			node->Position.x -= 0.5f;
			node->Position.y -= 0.5f;
			for (i32 k = 0; k < node->TranslationKeys.count; ++k)
			{
				node->TranslationKeys[k].x -= 0.5f;
				node->TranslationKeys[k].y -= 0.5f;
			}
		}
	}
	for (i32 i = 0; i < 4; ++i)
	{
		mesh.GunPoints[i].x -= 0.5f;
		mesh.GunPoints[i].y -= 0.5f;
		mesh.SpotLights[i].Position.x -= 0.5f;
		mesh.SpotLights[i].Position.y -= 0.5f;
	}
	// Slots 4 to 7 are the mounts, already handled with their nodes above.
	for (i32 s = 0; s < ModelSlotCount; ++s)
	{
		CModelSlot& slot = mesh.Slots[s];
		if ((s < 4 || s > 7) && slot.x != AbsentSlot)
		{
			slot.x = static_cast<i16>(slot.x - 128);
			slot.y = static_cast<i16>(slot.y - 128);
		}
	}
}

void BuildMeshFootprints(CMesh& mesh)
{
	// Row and column where cell 0 lands for each quarter direction, matching the formula for e
	// below.
	static const u32 offsetsYX[4][2] = {{3, 0}, {0, 0}, {0, 3}, {3, 3}};
	for (i32 q = 0; q < 4; ++q)
	{
		u32 mask = 0;
		// Cells outside the footprint keep the nibble 0xF, since only occupied cells are replaced
		// below.
		u64 sides = ~0ull;
		for (i32 j = 0; j < 16; ++j)
		{
			if (!(mesh.Footprint & (1u << (15 - j))))
			{
				continue;
			}
			const i32 c = j & 3;
			const i32 r = j / 4;
			// Turns cell j (row r, column c, stored in bit 15 - j) into its cell e for direction
			// q. A footprint of 0x8000, cell 0 alone, gives e = 12, 0, 3 and 15, so the masks are
			// 0x0008, 0x8000, 0x1000 and 0x0001.
			const i32 e = q == 0 ? 4 * (3 - c) + r : q == 1 ? j : q == 2 ? 4 * c + 3 - r : 15 - 4 * r - c;
			mask |= 1u << (15 - e);
			const u32 shift = 4u * static_cast<u32>(15 - e);
			sides = (sides & ~(0xFull << shift)) | static_cast<u64>(SideNibble(mesh.BoxSides[j], q)) << shift;
		}
		i32 wc = 0, hr = 0, fr = -1, fc = -1;
		for (i32 row = 0; row < 4; ++row)
		{
			for (i32 col = 0; col < 4; ++col)
			{
				if (mask & (1u << (15 - (4 * row + col))))
				{
					wc = std::max(wc, col + 1);
					hr = std::max(hr, row + 1);
					fr = fr < 0 ? row : std::min(fr, row);
					fc = fc < 0 ? col : std::min(fc, col);
				}
			}
		}
		fr = std::max(fr, 0);
		fc = std::max(fc, 0);
		const u32 m = static_cast<u32>(std::max((wc - fr) / 2 + fr, 0));
		const u32 o = static_cast<u32>(std::max((hr - fc) / 2 + fc, 0));
		// Bits 0-15 hold the turned cells, 24-25 and 26-27 hold o and m, and 28-29 and 30-31 hold
		// the row and column of cell 0. Bits 16-23 stay 0.
		mesh.FootprintWords[q] = mask | (o & 3) << 24 | (m & 3) << 26 | offsetsYX[q][0] << 28 | offsetsYX[q][1] << 30;
		mesh.SideWords[q] = sides;
	}
	float maxY = 0, minY = 0, maxX = 0, minX = 0;
	bool any = false;
	ForEachNodeDepth(mesh,
					 [&](const CMeshNode& node, i32 depth)
					 {
						 if (depth != 0)
						 {
							 return;
						 }
						 for (i32 i = 0; i < node.VertexCount; ++i)
						 {
							 const float x = node.GroupOf(i).x[i & 3];
							 const float y = node.GroupOf(i).y[i & 3];
							 // The first vertex seeds all four bounds, so a mesh lying wholly on
							 // one side of the origin does not get 0 as a bound.
							 maxY = any ? std::max(maxY, y) : y;
							 minY = any ? std::min(minY, y) : y;
							 maxX = any ? std::max(maxX, x) : x;
							 minX = any ? std::min(minX, x) : x;
							 any = true;
						 }
					 });
	// Extents are distances in 1/256 cell without a sign: a minY of -0.5 is stored as 128. With no
	// depth-0 vertices all four are 0.
	mesh.Extents[0] = TruncI16(std::fabs(maxY) * 256.0);
	mesh.Extents[1] = TruncI16(std::fabs(minY) * 256.0);
	mesh.Extents[2] = TruncI16(std::fabs(maxX) * 256.0);
	mesh.Extents[3] = TruncI16(std::fabs(minX) * 256.0);
}

// Run this once per mesh: centring is not idempotent, and a second call would shift the model by
// another half cell. The footprint step comes last because it reads the footprint, the sides and
// the final vertex positions. The one-cell case is not centred, and its box height is in 1/256
// cell, so a height of 1.5 gives 384.
void FinishTextMesh(CMesh& mesh)
{
	if (mesh.Footprint == 0)
	{
		mesh.Footprint = 0x8000;
		mesh.BoxHeights[0] = TruncI16(MeshHeight(mesh) * 256.0);
		mesh.BoxSides[0] = 0;
	}
	else
	{
		CenterMesh(mesh);
	}
	BuildMeshFootprints(mesh);
}

void GetMountPoint(const CMesh& mesh, CShortTriple& out, i32 mount, u8 pitch)
{
	out = CShortTriple{AbsentSlot, AbsentSlot, AbsentSlot};
	if (mount < 0 || mount > 3)
	{
		return;
	}
	const CModelSlot& slot = mesh.Slots[4 + mount];
	bool found = false;
	ForEachNodeDepth(mesh,
					 [&](const CMeshNode& node, i32 depth)
					 {
						 // The first node in list order that carries the mount decides; when none
						 // does, the absent marker set above stays.
						 if (found || !(node.NodeFlags & (0x1000u << mount)))
						 {
							 return;
						 }
						 found = true;
						 if (depth == 1)
						 {
							 // At depth 1 the slot is turned by the pitch in its x-z plane and
							 // then added to the pivot, with x and y exchanged and one negated for
							 // direction 0. With no turn (c = 1, s = 0), slot (128, 0, 0) on pivot
							 // (0.5, 0.25, 1) gives x = 64, y = -(128 + 128) = -256 and z = 256.
							 const float c = CosTable[pitch];
							 const float s = SinTable[pitch];
							 const i32 a = TruncClamped(c * slot.x - s * slot.z, -65536, 65536);
							 const i32 b = TruncClamped(c * slot.z + s * slot.x, -65536, 65536);
							 out.x = TruncI16(slot.y + TruncClamped(256.0 * node.Position.y, -65536, 65536));
							 out.y = TruncI16(-TruncClamped(256.0 * node.Position.x + a, -65536, 65536));
							 out.z = TruncI16(TruncClamped(b + 256.0 * node.Position.z, -65536, 65536));
						 }
						 else
						 {
							 // At other depths the pitch and the pivot are ignored and only the
							 // axes are exchanged.
							 out = CShortTriple{slot.y, static_cast<i16>(-slot.x), slot.z};
						 }
					 });
}

u8 CMesh::GetBarrelAngle() const
{
	for (const CMeshNode* node = &Root; node; node = node->Next)
	{
		if (node->NodeFlags & eNodeBarrel)
		{
			return node->BarrelAngle;
		}
	}
	return 0;
}
