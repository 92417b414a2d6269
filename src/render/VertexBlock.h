/** @file
 * Model-space vertices as the transform slots take them: groups of four vertices stored field by field, so that
 * the four-wide transform loads one field of four vertices at once.
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"

/** Marks a share index that refers to no earlier vertex. */
constexpr u16 NoShare = 0xFFFF;

/**
 * Four vertices as a structure of arrays; vertex i of a block lies in group i / 4 at lane i mod 4. The layout is
 * stored and loaded as it stands (160 bytes).
 */
struct CVertexGroup
{
	float x[4], y[4], z[4];    ///< model-space position, cells
	float nx[4], ny[4], nz[4]; ///< model-space normal, unit length
	float u[4], v[4];          ///< texture coordinates, already in `TexCoordScale` units
	float w[4];                ///< third texture word, 0; not read by the transform
	/** Index of an earlier vertex of the block with the same normal, or `NoShare`. */
	u16 NormalShare[4];
	/** Index of an earlier vertex of the block with the same position, or `NoShare`. */
	u16 PositionShare[4];
};
static_assert(sizeof(CVertexGroup) == 160, "a vertex group is 160 bytes");

/** Growable array of vertex groups; groups added by growing are zero-filled. */
using CVertexGroupArray = CDynArray<CVertexGroup>;

/**
 * The vertices of one mesh part. It begins every mesh node, and the transform slots take the node by this block.
 * Invariants kept by the mesh builder: `Groups` holds (vertex count + 3) / 4 groups, a share index is below the
 * index of the vertex that holds it, and a block holds at most `MaxScreenVertices` (50,000)
 * vertices; the transform stops at the buffer's end and at the block's groups should a block break them.
 */
class CVertexBlock
{
public:
	CVertexBlock() = default;
	CVertexBlock(const CVertexBlock&) = delete;
	CVertexBlock& operator=(const CVertexBlock&) = delete;

	/** Number of vertices in the block. */
	[[nodiscard]] i32 GetVertexCount() const { return VertexCount; }
	/** Number of groups of four: (vertex count + 3) / 4. */
	[[nodiscard]] i32 GetGroupCount() const { return (VertexCount + 3) / 4; }
	/**
	 * Sets the vertex count and sizes `Groups` to (count + 3) / 4 groups; new groups are zero-filled except their
	 * share indices, which start as `NoShare`. Groups beyond the new count are dropped.
	 */
	void SetVertexCount(i32 count);

	/** Group of vertex i and its lane. */
	[[nodiscard]] CVertexGroup& GroupOf(i32 i) { return Groups[i >> 2]; }
	[[nodiscard]] const CVertexGroup& GroupOf(i32 i) const { return Groups[i >> 2]; }

	CVertexGroupArray Groups;
	i32 VertexCount = 0;
};
