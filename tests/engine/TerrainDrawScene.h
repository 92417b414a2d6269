// An 8 x 8 level with a hill, a pond and four ground tiles, for drawing through a running driver: the level, its
// textures and the light are set once; each frame aims the camera over the running driver's screen and draws the land.
#pragma once

#include "TerrainTestSupport.h"
#include "base/LookupTables.h"
#include "engine/terrain/TerrainPasses.h"
#include "engine/texture/Texture.h"

class CTerrainDrawScene
{
public:
	static constexpr i32 Size = 8;

	void SetUp()
	{
		InitLookupTables();
		SetUpTerrainLevel(level, player, levelPlayer, controller, Size);
		// A hill at (5, 3), a pond around vertex (2, 5), tiles by quarter of the level, one cell split the other way.
		TerrainHeights[3 * 256 + 5] = 400;
		TerrainHeights[2 * 256 + 5] = 200;
		TerrainHeights[3 * 256 + 4] = 200;
		for (i32 y = 4; y <= 6; ++y)
		{
			for (i32 x = 1; x <= 3; ++x)
			{
				WaterLayer[y * 256 + x] = x == 2 && y == 5 ? 300 : 100;
				TerrainHeights[y * 256 + x] = x == 2 && y == 5 ? 0 : 120;
			}
		}
		for (i32 y = 0; y < Size; ++y)
		{
			for (i32 x = 0; x < Size; ++x)
			{
				TerrainTiles[y * 256 + x] = static_cast<u32>((x >= 4 ? 1 : 0) + (y >= 4 ? 2 : 0));
			}
		}
		TerrainTiles[2 * 256 + 2] |= 0x8000 | (1u << 9);
		tiles = CreateTexture(64, 64, 4, 0, "tiles");
		const u32 colours[4] = {0xFF40A040u, 0xFF2080C0u, 0xFF60C0C0u, 0xFF3060A0u};
		for (i32 i = 0; i < 4; ++i)
		{
			Fill(tiles->Images[i], colours[i]);
			// A darker texel row shows the orientation.
			for (u32 x = 0; x < 64 && markedTiles; ++x)
			{
				tiles->Images[i].Pixels[8 * 64 + x] = 0xFF000000u;
			}
		}
		water = CreateTexture(64, 64, 24, 0, "water");
		for (i32 i = 0; i < 24; ++i)
		{
			Fill(water->Images[i], 0xFFC06020u);
		}
		TerrainTileTexture = tiles;
		WaterTexture = water;
		TerrainLoaded = 1;
		TerrainDetail = 50.0f;
		GraphFogSmooth = 10;
		GraphCloudShadows = 1;
		const CSceneLight light = {
			{0.3f, 0.3f, 0.3f}, {0.7f, 0.7f, 0.7f}, {0.1f, 0.1f, 0.3f}, {0.0f, 0.0f, 0.2f}, {0.36f, -0.48f, 0.8f}};
		SceneLight = light;
		(void)UpdateTerrainLighting(level, 0, 0, Size, Size, 0);
		FogMode = 1;
	}

	/** The camera over a @p width x @p height screen of the running driver, which sets the view's y direction. */
	static void Aim(i32 width, i32 height)
	{
		TerrainViewDistance = 20.0f;
		const i32 rect[4] = {0, 0, width, height};
		CurrentView.CurrentViewRecord.SetRect(rect, -1);
		CurrentView.SelectedView = 0;
		AimTerrainCamera(4.0f, 4.0f, 6.0f, 0.4f, 0.6f, 0, 0.5f);
		SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFEu);
	}

	/** The land's passes of one view, into a frame the caller began. */
	static void Draw()
	{
		ASSERT_EQ(PrepareTerrainView(), 1);
		ComputeTerrainFog();
		DrawSurfaceTerrain();
		DrawLava();
		DrawWater();
	}

	void TearDown()
	{
		TerrainTileTexture = nullptr;
		WaterTexture = nullptr;
		TerrainLoaded = 0;
		tiles->Unload();
		water->Unload();
		ReleaseTexture(tiles);
		ReleaseTexture(water);
		GameController = nullptr;
		LevelTable[0] = nullptr;
		CurrentLevel = nullptr;
		SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
		EndTerrainPicking();
		FogMode = 2;
		CurrentView.SelectedView = -1;
	}

	CLevelMap level;
	bool markedTiles = true;

private:
	static void Fill(CTextureImage& image, u32 colour)
	{
		for (u32 i = 0; i < image.Width * image.Height; ++i)
		{
			image.Pixels[i] = colour;
		}
	}

	CPlayer player;
	CLevelPlayer levelPlayer;
	CGameController controller;
	CTexture* tiles = nullptr;
	CTexture* water = nullptr;
};
