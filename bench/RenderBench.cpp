// Triangles per second through the OpenGL, the Direct3D and the Glide driver on a 1024 x 768 target, the same scenes in
// the same run: the triangle slot and the face list of a transformed block, each frame finished on the card (Mesa's
// software rasteriser when there is no hardware). The rasteriser runs on threads of its own, so the figures are
// wall-clock time. Every triangle of a frame faces the viewer on every driver; a frame that draws fewer (faces the
// driver's facing test dropped) is an error, not a figure.
#include "BenchDrivers.h"
#include "render/ScreenVertex.h"

#include <string>

#include <benchmark/benchmark.h>

namespace
{
constexpr i32 Width = 1024;
constexpr i32 Height = 768;
constexpr i32 TrianglesPerFrame = 4096;

CBenchDrivers Drivers;

bool UseDriver(i32 driver)
{
	return Drivers.Use(driver, Width, Height);
}

void FinishFrame()
{
	FinishBenchFrame(0);
}

/** Reports the triangles drawn per frame, or an error when a frame drew fewer than it names. */
void CountDrawn(benchmark::State& state, i64 drawn, i64 frames)
{
	if (frames > 0 && drawn < frames * TrianglesPerFrame)
	{
		const std::string error = "a frame drew " + std::to_string(drawn / frames) + " of " +
								  std::to_string(TrianglesPerFrame) + " triangles";
		state.SkipWithError(error.c_str());
		return;
	}
	state.counters["triangles"] = frames > 0 ? static_cast<double>(drawn) / static_cast<double>(frames) : 0.0;
	state.SetItemsProcessed(state.iterations() * TrianglesPerFrame);
}

/** Small triangles of @p size pixels spread over the screen, as the triangle slot takes them. */
void BM_DrawTriangleSlot(benchmark::State& state)
{
	const i32 driver = static_cast<i32>(state.range(0));
	if (!UseDriver(driver))
	{
		state.SkipWithError("driver cannot start");
		return;
	}
	state.SetLabel(BenchDriverNames[driver]);
	const float size = static_cast<float>(state.range(1));
	const float colour[3] = {0.8f * ColorScale, 0.6f * ColorScale, 0.4f * ColorScale};
	const float black[4] = {0, 0, 0, ColorScale};
	i64 drawn = 0;
	for (auto _ : state)
	{
		TrianglesDrawn = 0;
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
		drawn += TrianglesDrawn;
		FinishFrame();
	}
	CountDrawn(state, drawn, static_cast<i64>(state.iterations()));
}
BENCHMARK(BM_DrawTriangleSlot)
	->ArgsProduct({{eBenchOpenGL, eBenchDirect3D, eBenchGlide}, {8, 64}})
	->ArgNames({"driver", "size"})
	->Unit(benchmark::kMillisecond)
	->UseRealTime();

/** Textured faces of one transformed block drawn through the face list. */
void BM_DrawPolygonList(benchmark::State& state)
{
	const i32 driver = static_cast<i32>(state.range(0));
	if (!UseDriver(driver))
	{
		state.SkipWithError("driver cannot start");
		return;
	}
	state.SetLabel(BenchDriverNames[driver]);
	const float size = static_cast<float>(state.range(1));
	COpenGLScreenVertex* records = reinterpret_cast<COpenGLScreenVertex*>(ScreenVertices);
	CD3DScreenVertex* direct3D = reinterpret_cast<CD3DScreenVertex*>(ScreenVertices);
	CGlideScreenVertex* glide = reinterpret_cast<CGlideScreenVertex*>(ScreenVertices);
	CFaceList faces;
	for (i32 i = 0; i < TrianglesPerFrame; ++i)
	{
		const float x = static_cast<float>((i * 37) % (Width - 128));
		const float y = static_cast<float>((i * 53) % (Height - 128));
		// The same turn on the screen for every driver: OpenGL's y points up.
		const bool yUp = driver == eBenchOpenGL;
		const float corners[3][2] = {
			{x, y}, {yUp ? x + size : x, yUp ? y : y + size}, {yUp ? x : x + size, yUp ? y + size : y}};
		for (i32 k = 0; k < 3; ++k)
		{
			if (driver == eBenchDirect3D)
			{
				CD3DScreenVertex& d = direct3D[3 * i + k];
				d = CD3DScreenVertex{};
				d.sx = corners[k][0];
				d.sy = corners[k][1];
				d.sz = 0.5f;
				d.rhw = 2.0f;
				d.Color = 0xFFFFFFFFu;
				d.Specular = 0xFF000000u;
				d.tu = static_cast<float>(k & 1);
				d.tv = static_cast<float>(k >> 1);
				continue;
			}
			if (driver == eBenchGlide)
			{
				CGlideScreenVertex& g = glide[3 * i + k];
				g = CGlideScreenVertex{};
				g.x = corners[k][0];
				g.y = corners[k][1];
				g.z = 0.5f * 65535.0f;
				g.w = 1.0f;
				g.Color = 0xFFFFFFFFu;
				g.s = static_cast<float>(k & 1) * TexCoordScale;
				g.t = static_cast<float>(k >> 1) * TexCoordScale;
				g.FogCoordinate = 1.0f;
				continue;
			}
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
	const float black[4] = {0, 0, 0, ColorScale};
	i64 drawn = 0;
	for (auto _ : state)
	{
		TrianglesDrawn = 0;
		CRenderDriver::BeginFrame(black, 1);
		CRenderDriver::DrawPolygonList(texture, &faces, 1);
		drawn += TrianglesDrawn;
		FinishFrame();
	}
	CountDrawn(state, drawn, static_cast<i64>(state.iterations()));
	texture->Unload();
	ReleaseTexture(texture);
}
BENCHMARK(BM_DrawPolygonList)
	->ArgsProduct({{eBenchOpenGL, eBenchDirect3D, eBenchGlide}, {8, 64}})
	->ArgNames({"driver", "size"})
	->Unit(benchmark::kMillisecond)
	->UseRealTime();
} // namespace
