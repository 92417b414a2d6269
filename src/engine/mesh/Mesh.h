/** @file
 * Solid models: a list of mesh nodes (nesting coded in the node flags) with the attachment slots, lights and
 * footprint of the model part; read from the mesh text (`.aod`) or the binary form (`.msh`), and drawn through the
 * render driver's transform and polygon slots.
 *
 * Limits every reader enforces: at most `MaxScreenVertices` vertices per node, face indices below the node's vertex
 * count, at most `MaxMeshNodes` nodes and `MaxMeshDepth` open levels (the depth of the object matrix stack).
 */
#pragma once

#include "engine/mesh/MeshNode.h"
#include "engine/model/Model.h"

/** Nodes a mesh may have. */
constexpr i32 MaxMeshNodes = 4096;
/** Levels that may be open at once: the object matrix stack's depth. */
constexpr i32 MaxMeshDepth = 15;

/** A solid model. The root node lives inside the mesh; every further node is owned through the list. */
class CMesh : public CModelPart
{
public:
	CMesh() = default;
	~CMesh() override;

	[[nodiscard]] int LoadBinary(CStream& stream) override;
	[[nodiscard]] int SaveBinary(CStream& stream) const override;
	i32 Render(const CModelOwner* owner) override;
	void AddLights(const CModelOwner* owner) override;
	void AddSpotLights(const CModelOwner* owner) override;
	void DrawLightCones(const CModelOwner* owner) override;
	/** `BarrelAngle` of the first barrel node, 0 when none. */
	[[nodiscard]] u8 GetBarrelAngle() const override;

	/** Appends a new node at the end of the list (the root is used first); null past `MaxMeshNodes`. */
	CMeshNode* AppendNode();
	/** Number of nodes in use. */
	[[nodiscard]] i32 GetNodeCount() const { return NodeCount; }
	/** Frees every node after the root and empties the root. */
	void ClearNodes();

	/** The mesh seen from above (made by BuildTopShadow), and its shadow along the sun per quarter direction. */
	CTexture* TopShadow = nullptr;
	CTexture* SunShadows[4] = {};
	/** The 32 x 32 bit mask of a shadow, its bounds in model cells and the light key it was made for. */
	struct CShadowMask
	{
		u32 Rows[32];
		float MinX, MaxX, MinY, MaxY;
		u32 Key;
	};
	CShadowMask ShadowMasks[4] = {};
	/** Set once the world renderer has reported this mesh's missing root texture (it reports it once). */
	i32 TextureErrorShown = 0;
	/** Levels still open after the last node. */
	i32 NodeLevels = 0;
	CMeshNode Root;

private:
	i32 NodeCount = 0;
};

/**
 * Reads a mesh text after its first line (already read by LoadModel). Renames the mesh after its root object.
 * 1 or 0; on 0 the mesh is to be destroyed.
 */
[[nodiscard]] int ReadMeshText(CMesh& mesh, CStream& stream);
/** The derived data of a text mesh: centring or the one-cell footprint, then footprint words and extents. */
void FinishTextMesh(CMesh& mesh);
/** Footprint words, side words and extents from `Footprint`, `BoxSides` and the depth-0 vertices. */
void BuildMeshFootprints(CMesh& mesh);
/** Moves a mesh with boxes by half a cell in x and y. */
void CenterMesh(CMesh& mesh);
/** The highest vertex, cells (0 when none is higher). */
[[nodiscard]] float MeshHeight(const CMesh& mesh);
/** Mount point of slot 4 + @p mount for barrel pitch @p pitch, in the frame of direction 0; -32768 when absent. */
void GetMountPoint(const CMesh& mesh, CShortTriple& out, i32 mount, u8 pitch);
/**
 * The shadow of the mesh along the scene light for quarter direction @p quarter (0..3), rebuilt when @p key differs
 * from the key it was made for; a reference is added for the caller. The bounds are in model cells. Null when no
 * texture could be made.
 */
[[nodiscard]] CTexture* GetSunShadow(CMesh& mesh, i32 quarter, u32 key, float& minX, float& maxX, float& minY,
									 float& maxY);
/** Makes `TopShadow`, the mesh seen straight from above. */
void BuildTopShadow(CMesh& mesh);
