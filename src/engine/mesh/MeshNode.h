/** @file
 * A mesh node as the render drivers see it: the vertex block the transform slots take, followed by the node's
 * texture and faces. The transform slots receive the node through its vertex block and read the texture from here.
 */
#pragma once

#include "render/RenderDriver.h"
#include "render/VertexBlock.h"

class CTexture;

/** One node of a mesh; the vertex block comes first, so a node is passed wherever a block is asked for. */
class CMeshNode : public CVertexBlock
{
public:
	/** Next node in reading order, or null. */
	CMeshNode* Next = nullptr;
	/** Bits 0-7 levels closed before this node; 0x100 viewer-faced, 0x200 barrel, 0x400 rotor, 0x800 child. */
	u32 NodeFlags = 0;
	/** The node's texture (a counted reference), or null. */
	CTexture* Texture = nullptr;
	/** The faces drawn from this node's transformed vertices. */
	CFaceList Faces;
};

/** Status word of the texture of the mesh node that begins with @p part; 0 when it has none. */
[[nodiscard]] u32 GetPartTextureStatus(const CVertexBlock* part);
