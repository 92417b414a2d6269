// Triangles per second through the OpenGL driver on a 1024 x 768 target: the triangle slot and the face list of a
// transformed block, each frame finished on the card (Mesa's software rasteriser when there is no hardware). The
// rasteriser runs on threads of its own, so the figures are wall-clock time.
#include "engine/texture/Texture.h"
#include "platform/Window.h"
#include "render/RenderDriver.h"
#include "render/ScreenVertex.h"
#include "render/opengl/OpenGLDriver.h"

#include <cstdlib>

#include <benchmark/benchmark.h>

namespace
{
constexpr i32 Width = 1024;
constexpr i32 Height = 768;
constexpr i32 TrianglesPerFrame = 4096;

/** Starts the driver once for the whole program; false when there is no OpenGL to start. */
bool StartDriver()
{
	static int state = -1;
	if (state < 0)
	{
		// Without a display of its own the benchmark draws off screen.
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		static WindowHandle window = CreateMainWindow("Render benchmark", 640, 480);
		state = window != nullptr && StartOpenGLContext(OpenGLLibraryName, window, 0, Width, Height, 32, 3) != 0;
		if (state != 0)
		{
			AllocateRenderBuffers();
		}
	}
	return state != 0;
}

/** Small triangles of @p size pixels spread over the screen, as the triangle slot takes them. */
void BM_DrawTriangleSlot(benchmark::State& state)
{
	if (!StartDriver())
	{
		state.SkipWithError("no OpenGL");
		return;
	}
	const float size = static_cast<float>(state.range(0));
	const float colour[3] = {0.8f, 0.6f, 0.4f};
	const float black[4] = {0, 0, 0, 1};
	for (auto _ : state)
	{
		CRenderDriver::BeginFrame(black, 1);
		CRenderDriver::EnableTextures(nullptr);
		for (i32 i = 0; i < TrianglesPerFrame; ++i)
		{
			const float x = static_cast<float>((i * 37) % (Width - 128));
			const float y = static_cast<float>((i * 53) % (Height - 128));
			const float z = static_cast<float>(i % 100) / 100.0f;
			const float a[3] = {x, y, z};
			const float b[3] = {x + size, y, z};
			const float c[3] = {x, y + size, z};
			CRenderDriver::DrawTriangle(a, colour, 0, 0, b, colour, 1, 0, c, colour, 0, 1);
		}
		CRenderDriver::EndFrame(0);
	}
	state.SetItemsProcessed(state.iterations() * TrianglesPerFrame);
}
BENCHMARK(BM_DrawTriangleSlot)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

/** Textured faces of one transformed block drawn through the face list. */
void BM_DrawPolygonList(benchmark::State& state)
{
	if (!StartDriver())
	{
		state.SkipWithError("no OpenGL");
		return;
	}
	const float size = static_cast<float>(state.range(0));
	COpenGLScreenVertex* records = reinterpret_cast<COpenGLScreenVertex*>(ScreenVertices);
	CFaceList faces;
	for (i32 i = 0; i < TrianglesPerFrame; ++i)
	{
		const float x = static_cast<float>((i * 37) % (Width - 128));
		const float y = static_cast<float>((i * 53) % (Height - 128));
		const float corners[3][2] = {{x, y}, {x, y + size}, {x + size, y}};
		for (i32 k = 0; k < 3; ++k)
		{
			COpenGLScreenVertex& r = records[3 * i + k];
			r.x = corners[k][0];
			r.y = corners[k][1];
			r.z = 0.5f;
			r.r = r.g = r.b = 1.0f;
			r.u = static_cast<float>(k & 1);
			r.v = static_cast<float>(k >> 1);
			r.Clip = 0;
		}
		faces.Add(CFace{static_cast<u16>(3 * i), static_cast<u16>(3 * i + 1), static_cast<u16>(3 * i + 2), 1});
	}
	CTexture* texture = CreateTexture(64, 64, 1, 0, "bench");
	for (u32 i = 0; i < 64 * 64; ++i)
	{
		texture->Images[0].Pixels[i] = 0xFF000000u | (i * 2654435761u >> 8);
	}
	const float black[4] = {0, 0, 0, 1};
	for (auto _ : state)
	{
		CRenderDriver::BeginFrame(black, 1);
		CRenderDriver::DrawPolygonList(texture, &faces, 1);
		CRenderDriver::EndFrame(0);
	}
	state.SetItemsProcessed(state.iterations() * TrianglesPerFrame);
	texture->Unload();
	ReleaseTexture(texture);
}
BENCHMARK(BM_DrawPolygonList)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
