// The transform entry points of the four back-end layouts: gather the inputs of one call from the globals, then run
// the x87-style transform or the batch for that layout.
#include "render/Transform.h"

#include "render/CurrentView.h"
#include "render/Matrix.h"
#include "render/RenderDriver.h"
#include "render/RenderServices.h"
#include "render/SceneLight.h"
#include "render/TerrainGridView.h"
#include "render/TransformCommon.h"
#include "render/VertexBlock.h"
#include "render/direct3d/Direct3DDepth.h"
#include "render/glide/GlideFog.h"
#include "render/opengl/OpenGLDriver.h"
#include "world/CellGrid.h"

// Each entry point copies the current matrices, lighting and limits into one record and hands it
// to a template instantiated for a single vertex layout, so the shared transform code takes its
// values from that record. ObjectMatrix, TextureFrame and PickPoint must hold their values before
// the call. The grid, water, fog and output members are pointers, so those buffers must stay in
// place until the call returns.
i32 TextureFrame = 0;

CTransformInputs GatherTransformInputs(CVertexBlock* part, float depthScale, float depthOffset)
{
	CTransformInputs in{};
	in.Block = part;
	in.TextureStatus = RenderServices.partTextureStatus(part);
	// Row 3 holds the translation: the transforms compute X = x * M[0][0] + y * M[1][0] + z *
	// M[2][0] + M[3][0].
	for (i32 r = 0; r < 4; ++r)
	{
		for (i32 k = 0; k < 4; ++k)
		{
			in.M[r][k] = ObjectMatrix.m[r][k];
			in.V[r][k] = CurrentView.ViewMatrix.m[r][k];
		}
	}
	in.DepthScale = CurrentView.DepthScale;
	in.CenterX = CurrentView.CurrentViewRecord.CenterX;
	in.CenterY = CurrentView.CurrentViewRecord.CenterY;
	in.ScreenWidthF = ScreenWidthF;
	in.ScreenHeightF = ScreenHeightF;
	in.DepthMapScale = depthScale;
	in.DepthMapOffset = depthOffset;
	in.TexCoordScale = TexCoordScale;
	in.TextureFrame = TextureFrame;
	in.ColorScale = ColorScale;
	const CTerrainVertexArray* grid = TerrainGridView.Vertices;
	// A null grid leaves GridCount at 0, which makes SampleLightGrid return no added light,
	// ColorScale as shade and fog 255.
	in.Grid = grid ? grid->items : nullptr;
	in.GridCount = grid ? grid->count : 0;
	in.GridWidth = TerrainGridView.Width;
	// With width 64, first column 10 and first row 20, cell (12, 21) samples record (21 - 20) * 64
	// + (12 - 10) = 66.
	in.GridFirstColumn = TerrainGridView.FirstX;
	in.GridFirstRow = TerrainGridView.FirstY;
	in.WaterLevels = WaterLayer;
	for (i32 c = 0; c < 3; ++c)
	{
		in.Ambient[c] = SceneLight.Ambient[c];
		in.Diffuse[c] = SceneLight.Diffuse[c];
		in.AmbientDeep[c] = SceneLight.AmbientDeep[c];
		in.DiffuseDeep[c] = SceneLight.DiffuseDeep[c];
		in.LightDirection[c] = SceneLight.LightDirection[c];
	}
	in.PickX = PickPoint[0];
	in.PickY = PickPoint[1];
	in.FogTable = FogCoordinateTable;
	in.Output = ScreenVertices;
	// Capacity 0 for a null buffer forces the vertex count to 0, so nothing is written through it.
	in.OutputCapacity = ScreenVertices ? MaxScreenVertices : 0;
	// A block never holds more vertices than its groups carry or the buffer takes.
	i32 count = part ? part->GetVertexCount() : 0;
	// A count of 10 with two groups becomes 8, since each group has four lanes.
	if (part && count > part->Groups.count * 4)
	{
		count = part->Groups.count * 4;
	}
	if (count > in.OutputCapacity)
	{
		count = in.OutputCapacity;
	}
	in.VertexCount = count < 0 ? 0 : count;
	return in;
}

i32 TransformX87Direct3D(CVertexBlock* part)
{
	return TransformBlockX87<CD3DLayout>(GatherTransformInputs(part, DepthScaleD3D, DepthOffsetD3D));
}

i32 TransformX87Glide(CVertexBlock* part)
{
	return TransformBlockX87<CGlideLayout>(GatherTransformInputs(part, GlideDepthScale, GlideDepthOffset));
}

// Depth matches the plain Glide layout; only SetFog differs, indexing FogTable with the fog value
// clamped to 0..255.
i32 TransformX87GlideFog(CVertexBlock* part)
{
	return TransformBlockX87<CGlideFogLayout>(GatherTransformInputs(part, GlideDepthScale, GlideDepthOffset));
}

i32 TransformX87OpenGL(CVertexBlock* part)
{
	return TransformBlockX87<COpenGLLayout>(GatherTransformInputs(part, OpenGLDepthScale, OpenGLDepthOffset));
}

// The batch rounds up to whole groups, so 18 vertices need room for 20 records; otherwise it falls
// back to the x87-style path.
i32 TransformBatchDirect3D(CVertexBlock* part)
{
	return TransformBlockBatch<CD3DLayout>(GatherTransformInputs(part, DepthScaleD3D, DepthOffsetD3D));
}

i32 TransformBatchGlide(CVertexBlock* part)
{
	return TransformBlockBatch<CGlideLayout>(GatherTransformInputs(part, GlideDepthScale, GlideDepthOffset));
}

i32 TransformBatchGlideFog(CVertexBlock* part)
{
	return TransformBlockBatch<CGlideFogLayout>(GatherTransformInputs(part, GlideDepthScale, GlideDepthOffset));
}

i32 TransformBatchOpenGL(CVertexBlock* part)
{
	return TransformBlockBatch<COpenGLLayout>(GatherTransformInputs(part, OpenGLDepthScale, OpenGLDepthOffset));
}

// ColorScale is passed again as the grey of self-lit textures, which skips the light calculation.
i32 TransformSimpleGlide(CVertexBlock* part)
{
	return TransformBlockSimple<CGlideLayout>(GatherTransformInputs(part, GlideDepthScale, GlideDepthOffset),
											  ColorScale);
}

i32 TransformSimpleGlideFog(CVertexBlock* part)
{
	return TransformBlockSimple<CGlideFogLayout>(GatherTransformInputs(part, GlideDepthScale, GlideDepthOffset),
												 ColorScale);
}
