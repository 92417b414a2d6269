/** @file
 * Models: the counted shapes that map objects, parts, effects and previews are drawn with, loaded once by name and
 * shared; the attachment slots that game code asks for; the engine textures of lights and snow.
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
class CTexture;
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
 * The counted model called @p name: a hit in the cache adds a reference; a miss loads the model (LoadModel) and
 * caches it under @p name. Null when neither the model nor the default model loads.
 */
[[nodiscard]] CModelPart* GetModel(const char* name);
/**
 * Builds a model from "Meshes\<name>.msh" (binary) or "Meshes\<name>.aod" (text), falling back on "XXDEFAULT". The
 * result holds one reference for the caller and one for the list of loaded models. Null when nothing loads.
 */
[[nodiscard]] CModelPart* LoadModel(const char* name);
/**
 * Builds a model from a model text whose first line is next in @p stream: an effect after "Dynamic", else a mesh
 * with its derived data. Null when the text does not read. The caller owns the one reference.
 */
[[nodiscard]] CModelPart* ReadModelText(CStream& stream, const char* name);
/** Builds a model from the body of a `.msh` file: an effect when @p headerValue is non-zero, else a mesh. Or null. */
[[nodiscard]] CModelPart* ReadModelBinary(CStream& stream, u32 headerValue, const char* name);
/** Drops one reference (null allowed); at 0 the cache entry that points to the model goes and the model is freed. */
i32 ReleaseModel(CModelPart* model);
/** Drops the list's reference of every loaded model; models still held elsewhere live on. */
void ReleaseAllModels();
/** Enters @p model in the cache under its `Name` and in the list of loaded models, taking the caller's reference. */
void AddModelToCache(CModelPart* model);
/** The same as ReleaseAllModels (tests and session changes). */
void ClearModelCache();
/** Number of cache entries (tests). */
[[nodiscard]] i32 GetModelTableCount();

/**
 * Slot @p slot of @p model turned to direction @p direction (256 steps; 64 leaves it unchanged) in @p out. 1 when the
 * slot exists; else 0 with the absent record (x = -32768) copied out.
 */
i32 GetSlotPosition(const CModelPart* model, i32 slot, u8 direction, CShortTriple& out);
/** Slot @p slot turned by a quarter: 0 gives (y, -x), 64 (x, y), 128 (-y, x), anything else (-x, -y). 1 or 0. */
i32 GetSlotOffset(const CModelPart* model, i32 slot, i32 quarter, CShortTriple& out);

/** Size of the line buffer of the model text readers. */
constexpr i32 TextLineSize = 256;
/**
 * Reads one line of a model text (up to a line feed, at most 256 bytes), skips leading blanks and tabs and cuts
 * trailing control characters. The line is in @p line. Answers 1 while a line was read and 0 at the end of the data
 * (the line is then empty), so that readers cannot loop at the end of a file.
 */
i32 ReadTextLine(CStream& stream, const char*& line);

/** The five engine textures: head light, head light with alpha, light, second light, snow. */
extern CTexture* EngineTextures[5];
enum : i32
{
	eHeadLightTexture,
	eHeadLightAlphaTexture,
	eLightTexture,
	eLight2Texture,
	eSnowTexture
};
/** Gets the five engine textures; 1 when all loaded. */
i32 LoadEngineTextures();
/** Releases the five engine textures. */
void ReleaseEngineTextures();
