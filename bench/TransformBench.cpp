// Vertices transformed per second by the x87-style transform and by the four-wide SSE batch, for the Direct3D and
// the OpenGL record layouts, over blocks of the sizes mesh parts have.
#include "engine/mesh/MeshNode.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/view/View.h"
#include "render/Matrix.h"
#include "render/RenderDriver.h"
#include "render/SceneLight.h"
#include "render/Transform.h"

#include <cmath>

#include <benchmark/benchmark.h>

namespace
{
/** A camera over a lit grid and one mesh node of @p vertices vertices on a small sphere. */
class CTransformScene
{
public:
	// The scene lives partly in process-wide globals and render buffers that the destructor frees,
	// so only one may exist at a time.
	explicit CTransformScene(i32 vertices)
	{
		AllocateRenderBuffers();
		ScreenWidthF = 640.0f;
		ScreenHeightF = 480.0f;
		ColorScale = 255.0f;
		TexCoordScale = 1.0f;
		PickPoint[0] = 320.0f;
		PickPoint[1] = 240.0f;
		ObjectMatrix.SetIdentity();
		ObjectMatrix.m[3][0] = 10.0f;
		ObjectMatrix.m[3][1] = 20.0f;
		// The view's shift of (-10, -20) cancels the object's (10, 20), which puts the mesh on the
		// view axis. Mesh heights of 0 to 1 become depths of 0.05 * z + 0.3, that is 0.3 to 0.35.
		CMatrix& V = CurrentView.ViewMatrix;
		V.SetIdentity();
		V.m[2][2] = 0.05f;
		V.m[3][0] = -10.0f;
		V.m[3][1] = -20.0f;
		V.m[3][2] = 0.3f;
		CurrentView.DepthScale = 200.0f;
		CurrentView.CurrentViewRecord.CenterX = 320.0f;
		CurrentView.CurrentViewRecord.CenterY = 240.0f;
		for (i32 c = 0; c < 3; ++c)
		{
			SceneLight.Ambient[c] = 0.25f;
			SceneLight.Diffuse[c] = 0.5f;
		}
		SceneLight.LightDirection[2] = 1.0f;
		SetVisibleRange(0, 40, 0, 40);
		for (i32 k = 0; k < TerrainVertices.count; ++k)
		{
			TerrainVertices[k] = CTerrainVertex{{0.1f, 0.05f, 0.0f}, 255.0f, k % 4, 200.0f, 0.0f};
		}
		node.SetVertexCount(vertices);
		for (i32 i = 0; i < vertices; ++i)
		{
			// A group holds four vertices side by side, one per lane: vertex 6 goes to lane 2.
			CVertexGroup& g = node.GroupOf(i);
			const i32 lane = i & 3;
			const float a = 0.37f * float(i);
			const float b = 0.11f * float(i);
			// The two angles give a normal of length 1, which the position reuses for a sphere of
			// radius 0.5 around (0, 0, 0.5). Vertex 0 has normal (0, 0, 1) and position (0, 0, 1).
			g.nx[lane] = std::cos(a) * std::sin(b);
			g.ny[lane] = std::sin(a) * std::sin(b);
			g.nz[lane] = std::cos(b);
			g.x[lane] = 0.5f * g.nx[lane];
			g.y[lane] = 0.5f * g.ny[lane];
			g.z[lane] = 0.5f * g.nz[lane] + 0.5f;
			g.u[lane] = 0.5f + 0.5f * g.nx[lane];
			g.v[lane] = 0.5f + 0.5f * g.ny[lane];
		}
	}
	~CTransformScene()
	{
		// Each pair has its first bound above its second, which leaves an empty range before the
		// buffers go.
		SetVisibleRange(1, 0, 1, 0);
		FreeRenderBuffers();
	}

	CMeshNode node;
};

void RunTransform(benchmark::State& state, i32 (*transform)(CVertexBlock*))
{
	// Building the scene outside the loop keeps its trigonometry and allocations out of the
	// timing.
	CTransformScene scene(i32(state.range(0)));
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(transform(&scene.node));
		// Counts memory as read by someone else, so the compiler cannot drop the transform's
		// stores.
		benchmark::ClobberMemory();
	}
	// Items are vertices: 1000 passes over 64 report 64,000, which makes the rates of both block
	// sizes comparable.
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TransformX87Direct3D(benchmark::State& state)
{
	RunTransform(state, TransformX87Direct3D);
}
void BM_TransformBatchDirect3D(benchmark::State& state)
{
	RunTransform(state, TransformBatchDirect3D);
}
void BM_TransformX87OpenGL(benchmark::State& state)
{
	RunTransform(state, TransformX87OpenGL);
}
void BM_TransformBatchOpenGL(benchmark::State& state)
{
	RunTransform(state, TransformBatchOpenGL);
}
} // namespace

// Both sizes are multiples of four, so the groups are full: 16 and 256 of them.
BENCHMARK(BM_TransformX87Direct3D)->Arg(64)->Arg(1024);
BENCHMARK(BM_TransformBatchDirect3D)->Arg(64)->Arg(1024);
BENCHMARK(BM_TransformX87OpenGL)->Arg(64)->Arg(1024);
BENCHMARK(BM_TransformBatchOpenGL)->Arg(64)->Arg(1024);
