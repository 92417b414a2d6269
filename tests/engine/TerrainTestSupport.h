// A small level and a camera for the terrain tests, and a recording stand-in for the driver's triangle slots.
#pragma once

#include "common/ControllerLocalPlayer.h"
#include "controller/GameController.h"
#include "engine/frame/FogMode.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/view/View.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "render/RenderDriver.h"
#include "render/SceneLight.h"
#include "world/CellGrid.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

/** One triangle a slot received: its three screen points and colours, which slot and the texture image code. */
struct CRecordedTriangle
{
	float p[3][3];
	float c[3][4];
	float uv[3][2];
	i32 slot; ///< 0 fog, 1 fog culled, 2 RGBA, 3 RGBA fog, 4 RGBA fog culled
};

/** What the recording slots saw. */
struct CTriangleLog
{
	std::vector<CRecordedTriangle> triangles;
	i32 meshes = 0;
	i32 blendNone = 0;
	i32 blendAlpha = 0;

	static CTriangleLog& Get()
	{
		static CTriangleLog log;
		return log;
	}
};

template <i32 Slot, i32 Channels>
void RecordTriangleFog(const float* p1, const float* c1, float u1, float v1, float, const float* p2, const float* c2,
					   float u2, float v2, float, const float* p3, const float* c3, float u3, float v3, float)
{
	CRecordedTriangle t = {};
	const float* p[3] = {p1, p2, p3};
	const float* c[3] = {c1, c2, c3};
	const float uv[3][2] = {{u1, v1}, {u2, v2}, {u3, v3}};
	for (i32 k = 0; k < 3; ++k)
	{
		std::memcpy(t.p[k], p[k], sizeof(t.p[k]));
		std::memcpy(t.c[k], c[k], sizeof(float) * Channels);
		t.uv[k][0] = uv[k][0];
		t.uv[k][1] = uv[k][1];
	}
	t.slot = Slot;
	CTriangleLog::Get().triangles.push_back(t);
}

inline void RecordTriangleRgba(const float* p1, const float* c1, float u1, float v1, const float* p2, const float* c2,
							   float u2, float v2, const float* p3, const float* c3, float u3, float v3)
{
	RecordTriangleFog<2, 4>(p1, c1, u1, v1, 0.0f, p2, c2, u2, v2, 0.0f, p3, c3, u3, v3, 0.0f);
}

/** The selected camera looks at (x, y) at @p height (cells) from @p distance with heading @p angle and tilt @p tilt
 * (radians); @p layer 1 for the tunnels. */
inline void AimTerrainCamera(float x, float y, float distance, float angle, float tilt, i32 layer, float height = 8.0f)
{
	CCamera& c = CurrentView.CurrentCamera;
	c.X = x;
	c.Y = y;
	c.Distance = distance;
	c.Height = height;
	c.Angle = angle;
	c.PlacedTilt = tilt;
	c.HeadingMatrix[0] = std::cos(angle);
	c.HeadingMatrix[1] = std::sin(angle);
	c.HeadingMatrix[2] = -std::sin(angle);
	c.HeadingMatrix[3] = std::cos(angle);
	c.TiltMatrix[0] = std::cos(tilt);
	c.TiltMatrix[1] = std::sin(tilt);
	c.TiltMatrix[2] = -std::sin(tilt);
	c.TiltMatrix[3] = std::cos(tilt);
	c.OriginX = -(x + c.Height * std::tan(tilt) * std::sin(angle));
	c.OriginY = c.Height * std::tan(tilt) * std::cos(angle) - y;
	c.EyeDepth = distance + c.Height / std::cos(tilt);
	c.DepthFactor = 2.0f;
	c.Scale = 1.0f;
	c.Layer = layer;
	c.LevelSlot = 0;
}

/**
 * @p level becomes a current level of @p size x @p size cells at the grid's corner, flat, dry, without tunnels and
 * unhidden, whose local player is @p player.
 */
inline void SetUpTerrainLevel(CLevelMap& level, CPlayer& player, CLevelPlayer& levelPlayer, CGameController& controller,
							  i32 size)
{
	std::memset(TerrainHeights, 0, sizeof(TerrainHeights));
	std::memset(WaterLayer, 0, sizeof(WaterLayer));
	std::memset(CellWords, 0, sizeof(CellWords));
	std::memset(FogPlane, 0, sizeof(FogPlane));
	std::memset(PrecipitationMarks, 0, sizeof(PrecipitationMarks));
	std::memset(TerrainTiles, 0, sizeof(TerrainTiles));
	std::memset(TunnelLayer, NoTunnel, sizeof(TunnelLayer));
	level.x0 = 0;
	level.y0 = 0;
	level.x1 = size;
	level.y1 = size;
	level.description.landKind = 0;
	LevelTable[0] = &level;
	CurrentLevel = &level;
	player.ownBit = 1;
	levelPlayer.player = &player;
	controller.localPlayer = &levelPlayer;
	GameController = &controller;
	InstallControllerLocalPlayer();
}

/**
 * A level of @p size x @p size cells at the grid's corner, flat, dry and unhidden, with a local player; a camera
 * looking straight down at (8, 8) from 20 cells; the recording slots installed, `ColorScale` 1.
 */
class CTerrainFixture : public ::testing::Test
{
protected:
	void SetUpLevel(i32 size) { SetUpTerrainLevel(level, player, levelPlayer, controller, size); }

	void SetUp() override
	{
		SetUpLevel(16);
		savedColorScale = ColorScale;
		savedTexCoordScale = TexCoordScale;
		ColorScale = 1.0f;
		TexCoordScale = 1.0f;
		TerrainLoaded = 1;
		TerrainDetail = 0.0f; // least view distance 5
		TerrainViewDistance = 0.0f;
		FogMode = 1;
		GraphFogSmooth = 0;
		GraphCloudShadows = 0;
		const CSceneLight light = {
			{0.2f, 0.2f, 0.2f}, {0.5f, 0.5f, 0.5f}, {0.1f, 0.1f, 0.3f}, {0.0f, 0.0f, 0.2f}, {0.0f, 0.0f, 1.0f}};
		SceneLight = light;
		Look(8.0f, 8.0f, 12.0f, 0.0f, 0.0f, 0);
		CurrentView.SelectedView = 0;
		CurrentView.CurrentViewRecord.Aspect = 0.3f;
		CurrentView.CurrentViewRecord.ViewScale = 1.0f;
		CurrentView.CurrentViewRecord.CenterX = 0.0f;
		CurrentView.CurrentViewRecord.CenterY = 0.0f;
		ScreenScaleX = 1.0f;
		ScreenScaleY = 1.0f;
		SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
		CTriangleLog::Get() = CTriangleLog{};
		CRenderDriver::DrawTriangleFog = RecordTriangleFog<0, 3>;
		CRenderDriver::DrawTriangleFogCulled = RecordTriangleFog<1, 3>;
		CRenderDriver::DrawTriangleRGBA = RecordTriangleRgba;
		CRenderDriver::DrawTriangleRGBAFog = RecordTriangleFog<3, 4>;
		CRenderDriver::DrawTriangleRGBAFogCulled = RecordTriangleFog<4, 4>;
		CRenderDriver::DrawTerrainMesh = [](i32, i32, i32, i32) -> i32
		{
			++CTriangleLog::Get().meshes;
			return 1;
		};
		CRenderDriver::SetBlendNone = [] { ++CTriangleLog::Get().blendNone; };
		CRenderDriver::SetBlendAlpha = [] { ++CTriangleLog::Get().blendAlpha; };
		CRenderDriver::EnableTextures = [](CTextureImage*) {};
	}

	void TearDown() override
	{
		ForEachRenderDriverSlot([](auto& slot) { slot = nullptr; });
		ColorScale = savedColorScale;
		TexCoordScale = savedTexCoordScale;
		// Textures the passes load on first need (arrows, resources) leave the texture table with them.
		(void)ReleaseTerrainTextures();
		GameController = nullptr;
		LevelTable[0] = nullptr;
		CurrentLevel = nullptr;
		SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
		EndTerrainPicking();
		TerrainDetail = 50.0f;
		FogMode = 2;
		GraphFogSmooth = 10;
		GraphCloudShadows = 1;
		CurrentView.SelectedView = -1;
	}

	static void Look(float x, float y, float distance, float angle, float tilt, i32 layer)
	{
		AimTerrainCamera(x, y, distance, angle, tilt, layer);
	}

	static CTerrainVertex& Vertex(i32 x, i32 y) { return TerrainVertices[GetTerrainRange().Index(x, y)]; }
	static CTerrainColor& Colour(i32 x, i32 y) { return TerrainColor[GetTerrainRange().Index(x, y)]; }

	CLevelMap level;
	CPlayer player;
	CLevelPlayer levelPlayer;
	CGameController controller;
	float savedColorScale = 0.0f;
	float savedTexCoordScale = 0.0f;
};
