/** @file
 * What the drivers call in the engine above them: the reference counts, selection and status of its textures, the
 * images it keeps in card memory, the text overlay, and the terrain walk that the terrain slots hand their back end to.
 * The engine installs the real services where it starts a driver (`InstallRenderServices`); until then every entry
 * does nothing and answers 0, so a driver started on its own draws untextured and walks no terrain.
 *
 * Main thread only, like the driver table.
 */
#pragma once

#include "platform/Types.h"
#include "render/TerrainWalk.h"

class CTexture;
class CVertexBlock;

struct SRenderServices
{
	/** Adds one reference to @p texture (never null). */
	void (*addTextureRef)(CTexture* texture);
	/** Drops one reference of @p texture (never null) and answers the new count. */
	i32 (*releaseTexture)(CTexture* texture);
	/** Makes the image that @p code chooses current for the following triangles at @p detail. */
	void (*selectTexture)(CTexture* texture, u32 code, u32 detail);
	/** The status word of @p texture (never null): the bits of render/TextureImage.h. */
	u32 (*textureStatus)(const CTexture* texture);
	/** The status word of the texture of the mesh part that begins with @p part; 0 when it has none. */
	u32 (*partTextureStatus)(const CVertexBlock* part);
	/** Drops the card copy of every image in card memory (a driver's device went away). */
	void (*unloadResidentImages)();
	/** Writes formatted text into the text overlay at a cell, as `DisplayPrintAt`. */
	void (*displayPrintAt)(i32 column, i32 row, const char* format, ...) __attribute__((format(printf, 3, 4)));
	/** The terrain mesh of the current view through @p backEnd; 0 when nothing was drawn. */
	i32 (*walkTerrainMesh)(const CTerrainBackEnd& backEnd, i32 arrows, i32 resources);
	/** A decal over cells of the projected grid through @p backEnd (the arguments of `CRenderDriver`'s decal slots). */
	void (*walkTerrainDecal)(const CTerrainBackEnd& backEnd, ETerrainDecalKind kind, i32 x1, i32 y1, i32 x2, i32 y2,
							 float ox, float oy, i32 direction, float a8, float a9, float a10, float a11,
							 const float* colour, float alpha, i32 fogged);
};

/** The installed services; every entry does nothing until the engine installs its own. */
extern SRenderServices RenderServices;
