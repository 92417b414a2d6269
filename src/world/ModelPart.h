/** @file
 * The shape of a model as the game reads it: footprint, box heights, gun points, attachment slots, extents and frame
 * counts, which decide game state, with the lights a model carries. The engine's meshes and effects derive from
 * CModelPart and draw it; the counted models are shared through the model cache (world/ModelCache.h).
 *
 * Models are loaded and released on the main thread and on the game thread, always while the world semaphore is
 * held; nothing here takes a lock of its own.
 */
#pragma once

#include "base/CountedString.h"
#include "base/Serializable.h"
#include "base/StoredValues.h"
#include "platform/Types.h"

class CStream;
struct CModelOwner;

/** A point or direction of a model, in cells. */
struct CModelVector
{
	float x, y, z;
};

/** A spot light of a model (48 bytes as stored). */
struct CSpotLight
{
	CModelVector Position;
	CModelVector Color;
	float Length;
	i32 Direction; ///< 256 steps
	float Cone;
	float Spread;
	float Slope;
	float Intensity;
};
static_assert(sizeof(CSpotLight) == 48, "a spot light is stored as 48 bytes");

/** An omni light of a model (28 bytes as stored). */
struct COmniLight
{
	CModelVector Position;
	CModelVector Color;
	float Radius;
};
static_assert(sizeof(COmniLight) == 28, "an omni light is stored as 28 bytes");

/** An attachment slot: model-space point in 1/256 cell (x = -32768 when absent), direction and angle bytes. */
struct CModelSlot
{
	i16 x, y, z;
	u8 Direction;
	u8 Angle;
};
static_assert(sizeof(CModelSlot) == 8, "a slot is stored as 8 bytes");

/** Marks an absent slot in its x. */
constexpr i16 AbsentSlot = -32768;
/** Number of attachment slots of a model. */
constexpr i32 ModelSlotCount = 49;

/**
 * The common part of every model: a mesh (CMesh) or an effect (CEffect), told apart by `IsEffect`. Born with one
 * reference; holders add one each and give it back with ReleaseModel. A plain CModelPart has no geometry and draws
 * nothing (the world tests build such models by hand).
 */
class CModelPart : public CSerializable
{
public:
	CModelPart();
	CModelPart(const CModelPart&) = delete;
	CModelPart& operator=(const CModelPart&) = delete;
	~CModelPart() override;

	/** Reads the part from the body of a `.msh` file; the base reads its 872-byte header. 1 or 0. */
	[[nodiscard]] virtual int LoadBinary(CStream& stream);
	/** Writes the part as the body of a `.msh` file; the base writes its header. 1 or 0. */
	[[nodiscard]] virtual int SaveBinary(CStream& stream) const;
	/** Draws the model for @p owner (null for a preview); 1 when the pick point lies on it. */
	virtual i32 Render(const CModelOwner* owner);
	/** Adds the model's lights to the terrain light. */
	virtual void AddLights(const CModelOwner* owner);
	virtual void AddSpotLights(const CModelOwner* owner);
	virtual void DrawLightCones(const CModelOwner* owner);
	/** The elevation limit of the model's gun barrel (256 steps); 0 for a model without a barrel. */
	[[nodiscard]] virtual u8 GetBarrelAngle() const;

	/** Adds one reference. */
	void AddRef() { ++RefCount; }
	/** Frames of animation track 0 (the top byte of `FrameCounts`), 1 when that byte is 0. */
	[[nodiscard]] i32 GetFrameCount() const { return (FrameCounts >> 24) ? static_cast<i32>(FrameCounts >> 24) : 1; }

	i32 RefCount = 1;
	CCountedString Name;
	u32 IsEffect = 0;
	/** 4 x 4 cells: bit 15 - (x + 4 x row). */
	u32 Footprint = 0;
	/** Frame count of track t in byte 3 - t. */
	u32 FrameCounts = 0;
	/** Current frame of each track, same packing; set by the caller before drawing. */
	u32 Frames = 0;
	CModelVector GunPoints[4] = {};
	CSpotLight SpotLights[4] = {};
	COmniLight OmniLights[4] = {};
	/** Height of each footprint cell, 1/256 cell, indexed x + 4 x row; entry 0 is the model height. */
	i16 BoxHeights[16] = {};
	u8 BoxSides[16] = {};
	/** Per quarter direction: the rotated footprint mask with the offsets in the top bits. */
	u32 FootprintWords[4] = {};
	/** Per quarter direction: 16 nibbles of side flags, cell e at bits 4 x (15 - e). */
	u64 SideWords[4] = {};
	CModelSlot Slots[ModelSlotCount];
	/** Magnitudes x 256 of the largest y, smallest y, largest x, smallest x of the top-level vertices. */
	i16 Extents[4] = {};
};

/** Elsewhere a loaded model is simply called a model. */
using CModel = CModelPart;

/**
 * Slot @p slot of @p model turned to direction @p direction (256 steps; 64 leaves it unchanged) in @p out. 1 when the
 * slot exists; else 0 with the absent record (x = -32768) copied out.
 */
i32 GetSlotPosition(const CModelPart* model, i32 slot, u8 direction, CShortTriple& out);
/** Slot @p slot turned by a quarter: 0 gives (y, -x), 64 (x, y), 128 (-y, x), anything else (-x, -y). 1 or 0. */
i32 GetSlotOffset(const CModelPart* model, i32 slot, i32 quarter, CShortTriple& out);
