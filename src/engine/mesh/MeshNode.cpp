/*
 * Manages a node's texture reference: SetTexture takes over the caller's reference without adding
 * one, and the destructor releases it by setting null.
 */
#include "engine/mesh/MeshNode.h"

#include "engine/texture/Texture.h"

CMeshNode::~CMeshNode()
{
	SetTexture(nullptr);
}

void CMeshNode::SetTexture(CTexture* texture)
{
	if (Texture)
	{
		ReleaseTexture(Texture);
	}
	Texture = texture;
}

u32 GetPartTextureStatus(const CVertexBlock* part)
{
	if (part == nullptr)
	{
		return 0;
	}
	// The downcast holds only for a block that is the base of a CMeshNode.
	const CTexture* texture = static_cast<const CMeshNode*>(part)->Texture;
	return texture != nullptr ? texture->Status : 0;
}
