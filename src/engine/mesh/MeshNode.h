/** @file
 * A mesh node: the vertex block the transform slots take, followed by the node's links, texture, faces and animation
 * keys. The transform slots receive the node through its vertex block and read the texture from here.
 */
#pragma once

#include "render/Matrix.h"
#include "render/RenderDriver.h"
#include "render/VertexBlock.h"

class CTexture;

/** Node flags. */
enum : u32
{
	eNodeEndedLevels = 0xFF,  ///< how many open levels end before this node
	eNodeViewerFaced = 0x100, ///< turned toward the viewer
	eNodeBarrel = 0x200,      ///< turned by the object's barrel pitch
	eNodeRotor = 0x400,       ///< turned by the object's rotor phase
	eNodeOpensLevel = 0x800,  ///< a child: opens a new level
	eNodeMountShift = 12,     ///< 0x1000 << i: carries mount slot 4 + i
};

/** Three floats of an animation key. */
struct CMeshKey
{
	float x, y, z;
};

/** One node of a mesh; the vertex block comes first, so a node is passed wherever a block is asked for. */
class CMeshNode : public CVertexBlock
{
public:
	CMeshNode() = default;
	~CMeshNode();

	/** Next node in reading order, or null. The mesh owns every node after its root. */
	CMeshNode* Next = nullptr;
	/** Bits 0-7 levels closed before this node; 0x100 viewer-faced, 0x200 barrel, 0x400 rotor, 0x800 child. */
	u32 NodeFlags = 0;
	/** The node's texture (a counted reference), or null. */
	CTexture* Texture = nullptr;
	/** The faces drawn from this node's transformed vertices. */
	CFaceList Faces;
	CDynArray<CMeshKey> ScaleKeys;
	CDynArray<CMeshKey> TranslationKeys;
	CDynArray<CMatrix> RotationKeys;
	/** Animation track 0..3 whose frame picks this node's keys. */
	i32 AnimTrack = 0;
	/** Pivot relative to the parent, cells. */
	CMeshKey Position = {0, 0, 0};
	u8 BarrelAngle = 0;

	/** Ended-levels count of the node. */
	[[nodiscard]] i32 EndedLevels() const { return static_cast<i32>(NodeFlags & eNodeEndedLevels); }
	/** Replaces the texture (the old reference is released). */
	void SetTexture(CTexture* texture);
};

/** Status word of the texture of the mesh node that begins with @p part; 0 when it has none. */
[[nodiscard]] u32 GetPartTextureStatus(const CVertexBlock* part);
