#include "engine/mesh/MeshNode.h"

#include "engine/texture/Texture.h"

u32 GetPartTextureStatus(const CVertexBlock* part)
{
	if (part == nullptr)
	{
		return 0;
	}
	const CTexture* texture = static_cast<const CMeshNode*>(part)->Texture;
	return texture != nullptr ? texture->Status : 0;
}
