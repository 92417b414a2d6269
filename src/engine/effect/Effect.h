/** @file
 * Effect models: explosions, smoke, beams, bolts, decals, tracks, wakes, spheres and scaled meshes. An effect keeps no
 * time of its own; each draw takes it from the game tick or the owner's life. Read from the effect text ("Dynamic"
 * `.aod` files) or the effect form of the `.msh` file. Main thread only (and the game thread while loading, under the
 * world semaphore).
 */
#pragma once

#include "base/DynArray.h"
#include "engine/model/Model.h"

class CTexture;

/** Children may nest as deep as the object matrix stack that draws them. */
constexpr i32 MaxEffectDepth = 14;

class CEffect : public CModelPart
{
public:
	enum : i32
	{
		eNone,
		eExplosion,
		eTrack,
		eScaleableObject,
		eMappedExplosion,
		eFlatExplosion,
		eLaser,
		eLaserWall,
		eShockwave,
		eLine,
		eSphere,
		eElectricalCannon,
		eLighting,
		eSmoke,
		eKilwater,
		eTypeCount
	};
	enum : i32
	{
		eLightConst,
		eLightPyramid,
		eLightTrapezium,
		eLightRandom
	};

	CEffect();
	~CEffect() override;

	[[nodiscard]] int LoadBinary(CStream& stream) override;
	[[nodiscard]] int SaveBinary(CStream& stream) const override;
	i32 Render(const CModelOwner* owner) override;
	void AddLights(const CModelOwner* owner) override;
	/**
	 * Draws one node of a following effect's trail whose model is this effect: a wake flat on the water (Kilwater),
	 * any other type as a camera-facing quad tinted by the terrain light. @p node gives the position, heading and
	 * remaining and total life (`transient` set); the caller sets `ObjectMatrix` and `ObjectDirection` for it.
	 */
	void DrawTrailParticle(const CModelOwner* node);

	/** Types drawn in the world renderer's ground pass. */
	[[nodiscard]] bool IsGroundEffect() const
	{
		return Type == eTrack || Type == eMappedExplosion || Type == eKilwater;
	}

	i32 Type = eNone;
	i32 LightType = eLightConst;
	i32 FirstFrame = 0;
	i32 FrameCount = 0;
	i32 AtlasColumns = 0;
	i32 AtlasRows = 0;
	u32 FramePeriod = 0;
	float AtlasCellWidth = 0;
	float AtlasCellHeight = 0;
	float StartBox[4] = {}; ///< left, top, right, bottom
	float EndBox[4] = {};
	float DepthBias = 0;
	float HalfWidth = 0;
	i32 Reserved = 0;
	i32 Additive = 0;
	float LightColor[3] = {};
	float Color[3] = {};
	float LightResponse = 0;
	i32 AlphaMode = 0;
	float AlphaEnd = 0;
	float AlphaStart = 0;
	float ScaleEnd = 0;
	float ScaleStart = 0;
	float Position[3] = {};
	float Position2[3] = {};
	CModelPart* Model = nullptr;
	CCountedString MeshName;
	CTexture* Texture = nullptr;
	CDynArray<CEffect*> Children;

	/** Replaces the texture (the old reference is released). */
	void SetTexture(CTexture* texture);

private:
	int LoadBinaryAt(CStream& stream, i32 depth);
};

/** Reads an effect text after its "Dynamic" line. 1 or 0. */
[[nodiscard]] int ReadEffectFile(CEffect& effect, CStream& stream);
