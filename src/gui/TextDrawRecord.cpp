/*
 * Provides the pool for screen quads and keeps each quad's counted texture reference right through
 * copying, replacement and destruction.
 */
#include "gui/TextDrawRecord.h"

#include "engine/texture/Texture.h"

constinit CObjectPool DrawRecordPool(sizeof(CScreenQuad));

CScreenQuad::CScreenQuad(const CScreenQuad& other)
	: texture(other.texture), left(other.left), top(other.top), right(other.right), bottom(other.bottom), u0(other.u0),
	  u1(other.u1), v0(other.v0), v1(other.v1), colour(other.colour), frame(other.frame)
{
	if (texture)
	{
		AddTextureRef(texture);
	}
}

CScreenQuad::~CScreenQuad()
{
	SetTexture(nullptr);
}

void CScreenQuad::SetTexture(CTexture* replacement)
{
	// Referencing the new texture first keeps it alive when it is the one already held.
	if (replacement)
	{
		AddTextureRef(replacement);
	}
	if (texture)
	{
		(void)ReleaseTexture(texture);
	}
	texture = replacement;
}
