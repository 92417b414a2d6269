/** @file
 * Models: the counted shapes that world objects are drawn with, found by name, and their anchor points.
 */
#pragma once

#include "base/CountedString.h"
#include "base/RefCounted.h"
#include "base/StoredValues.h"
#include "platform/Types.h"

/**
 * A model, shared by every object drawn with it (counted). So far the name and the frame word (top byte: the number
 * of animation frames, 0 meaning 1); the shapes follow with the model loader.
 */
class CModel : public CRefCounted
{
public:
	CModel() = default;

	/** Frames of the model's animation: the top byte of the frame word, 1 when that byte is 0. */
	i32 GetFrameCount() const { return (frameWord >> 24) ? static_cast<i32>(frameWord >> 24) : 1; }

	CCountedString name; ///< the name the model is found by (case ignored)
	u32 frameWord = 0;   ///< top byte: frame count (0 = 1 frame)
	u16 height = 0;      ///< model height
	/** Per quarter turn (direction >> 6): the footprint word (4 x 4 cell bits 0-15, cell (row, column) at bit
	 * 15 - (4 * row + column); y offset of the own cell in bits 28-29, x offset in bits 30-31). */
	u32 footprints[4] = {0, 0, 0, 0};
	/** Per quarter turn: four keep flags per footprint cell k, bits 63 - 4k down to 60 - 4k. */
	u64 keepFlags[4] = {0, 0, 0, 0};
	/** The ground-fitting box: extents W, E, L, R. */
	u16 extents[4] = {0, 0, 0, 0};
	/** The 16-bit footprint mask that active objects read (one bit per covered cell). */
	u16 footprintMask = 0x0001;
	/** Per mount slot 0..3: the offset of the slot at direction 0 (engine/model/ModelSlots.cpp). */
	CShortTriple mountOffsets[4] = {};
	/** Per mount slot 0..3: the two mount-angle bytes. */
	u8 mountAngles[4][2] = {};
};

/** The offset of mount slot @p slot (0..3) of @p model rotated by @p quarterTurns (each a quarter turn, direction
 * + 64); (0, 0, 0) without a model or for another slot. */
void GetSlotOffset(const CModel* model, i32 slot, i32 quarterTurns, CShortTriple& out);

/**
 * The counted model called @p name, loaded on first use; the caller holds one reference and gives it back with
 * ReleaseModel. Null when there is no such model.
 */
CModel* GetModel(const char* name);

/** Gives back one reference of a model from GetModel; null is allowed. */
void ReleaseModel(CModel* model);

/**
 * Puts @p model in the cache under its name (the loader's way in), taking over the caller's reference; a model of the
 * same name already cached is replaced. Later GetModel calls of that name find it.
 */
void AddModelToCache(CModel* model);

/** Empties the model cache (each cached model loses the cache's reference). */
void ClearModelCache();

/**
 * The offset of anchor point @p anchor of @p model rotated to @p direction (256 steps per turn) in @p out; x is
 * 0x8000 when the model has no such anchor.
 */
void GetSlotPosition(const CModel* model, i32 anchor, u8 direction, CShortTriple& out);
