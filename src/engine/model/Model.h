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
};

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
