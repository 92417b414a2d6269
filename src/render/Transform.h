/** @file
 * The vertex transform: one vertex block of a mesh part into screen vertices in `ScreenVertices`, with screen
 * position and depth, clip flag, scrolled texture coordinates, lit colour and (Direct3D, Glide with fog coordinates)
 * fog, for each back end's record layout (render/ScreenVertex.h).
 *
 * Each routine takes the mesh part, which begins with its vertex block, writes records 0 .. vertex count - 1 (the
 * batches also the rest of the last group of four, with scratch values) and answers 1 when `PickPoint` lies inside the
 * screen rectangle of the transformed vertices, else 0. Inputs: `ObjectMatrix`, `CurrentView` (view matrix, depth
 * scale, view centre), `ScreenWidthF`/`ScreenHeightF`, the back end's depth mapping, `TexCoordScale`, `TextureFrame`,
 * the terrain grid of the current view, `WaterLayer`, `SceneLight` and, for Glide with fog coordinates,
 * `FogCoordinateTable`.
 *
 * Main thread only, inside a frame; not re-entrant (the inputs and the output are globals). A transform allocates
 * nothing.
 */
#pragma once

#include "platform/Types.h"

class CVertexBlock;

/** Phase of the texture scroll (0..255), stored by the mesh renderer before each transform call. */
extern i32 TextureFrame;

/** @name The x87-style transform (`CRenderDriver::TransformVerticesX87` of each back end) */
///@{
i32 TransformX87Direct3D(CVertexBlock* part);
i32 TransformX87Glide(CVertexBlock* part);
i32 TransformX87GlideFog(CVertexBlock* part);
i32 TransformX87OpenGL(CVertexBlock* part);
///@}

/**
 * @name The batches (`CRenderDriver::TransformVerticesFast` of each back end)
 * Below 16 vertices they run the x87-style transform; from 16 on the four-wide SSE path, which differs from it in
 * single-precision arithmetic, a grid light that is not halved, no use of the position shares, and scratch records up
 * to the next multiple of four.
 */
///@{
i32 TransformBatchDirect3D(CVertexBlock* part);
i32 TransformBatchGlide(CVertexBlock* part);
i32 TransformBatchGlideFog(CVertexBlock* part);
i32 TransformBatchOpenGL(CVertexBlock* part);
///@}

/**
 * @name The simple transform of the model previews (`CRenderDriver::TransformVerticesSimple` of the Glide back end)
 * The scene light alone and no fog (with fog coordinates the table's entry 255): no light grid, shares or liquid, so
 * that the terrain at the preview's cells neither lights nor fogs it. Self-lit textures are white. They answer 1.
 */
///@{
i32 TransformSimpleGlide(CVertexBlock* part);
i32 TransformSimpleGlideFog(CVertexBlock* part);
///@}
