/** @file
 * Drawing the solid objects of a view and finding the object under the cursor; the placement matrix and the owner
 * records through which every object pass hands a map object to its model; the few questions the passes ask of an
 * object that the map-object interface answers under other names.
 *
 * Main thread only, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "engine/model/ModelDraw.h"
#include "platform/Types.h"

class CMapObject;
class CMesh;
class CModelPart;
class CWorldObject;
class CSharedObject;

/**
 * What a model's renderer reads of a map object, its mounted parts, their sub-parts and one level further: the
 * snapshot the model slots take in place of the object. Built on the stack for one draw.
 */
class CObjectOwnerRecord
{
public:
	explicit CObjectOwnerRecord(CWorldObject& object);
	CObjectOwnerRecord(const CObjectOwnerRecord&) = delete;
	CObjectOwnerRecord& operator=(const CObjectOwnerRecord&) = delete;

	[[nodiscard]] const CModelOwner& Root() const { return records[0]; }

private:
	/** The object, its four parts, their four sub-parts each and the first sub-part of each of those. */
	static constexpr i32 Capacity = 1 + 4 + 16 + 16;
	CModelOwner* Fill(CWorldObject& object, i32 depth);
	/** What rides at @p index of @p object: a unit's or building's part; for a part, its sub-part at 0, else the
	 * object in that attachment place. */
	static CWorldObject* RiderAt(CWorldObject& object, i32 index);
	CModelOwner records[Capacity];
	i32 used = 0;
};

/**
 * `ObjectMatrix` = the placement matrix of an object at (@p x, @p y, @p z) (1/256 cell; only the low 13 bits of z)
 * with heading @p heading, pitch @p pitch and roll @p roll (256 steps); `ObjectDirection` = heading, `ObjectPitch` 0.
 */
void SetPlacementMatrix(u16 x, u16 y, u16 z, u8 heading, u8 pitch, u8 roll);
/** SetPlacementMatrix with the object's own position and angles. */
void SetObjectPlacement(const CMapObject& object);
/** The model's `Frames` word from the object's four animation bytes, track 0 in the top byte. */
[[nodiscard]] u32 PackAnimationFrames(const CWorldObject& object);
/** Damage image 0..15: 16 (max - hp) / (max + 1) in unsigned arithmetic; 0 when the maximum is 0. */
[[nodiscard]] u32 DamageLevel(u16 hitPoints, u16 maxHitPoints);

/** @p model as a mesh; null for an effect, or for a bare model part without geometry. */
[[nodiscard]] CMesh* MeshOf(CModelPart* model);

/** The shadow the object casts (its definition's kind, 1..13; 0 none). */
[[nodiscard]] i32 GetObjectShadowKind(CMapObject& object);
/** The camera shake of an explosion (its definition's flash level, flags AND 15); 0 for every other object. */
[[nodiscard]] i32 GetObjectShakeStrength(CMapObject& object);
/** 1 when the cursor may pick the object: passive objects whose definition has flag bit 15 may not. */
[[nodiscard]] i32 IsObjectPickable(CMapObject& object);
/** 1 when the object shows its bars under the cursor: every object but the passive ones. */
[[nodiscard]] i32 ObjectShowsHoverMarks(CMapObject& object);

/**
 * Draws `SolidObjectList` farthest first with each object's side colour, damage image and heat glow, its mounted
 * parts and its status marks. When @p cursorInView is set, the nearest pickable object whose drawing covers
 * `PickPoint` is left in @p underCursor with one reference added (a candidate it held is released); otherwise
 * @p underCursor is left alone.
 */
void DrawObjects(CSharedObject*& underCursor, i32 cursorInView);
