/** @file
 * What the model renderers read besides the model: the owner being drawn, the object matrix stack, the object's
 * angles and the camera's. The world renderer fills these before it calls a model's Render; main thread only, inside
 * the frame's hold of the world semaphore.
 */
#pragma once

#include "platform/Types.h"
#include "render/Matrix.h"

class CModelPart;

/**
 * The owner of a drawn model as the renderers see it: taken from the map object by the world renderer. For an
 * object, `Parts` are its mounted parts; for a part, its sub-parts.
 */
struct CModelOwner
{
	u16 x = 0, y = 0; ///< 1/256 cell
	u16 z = 0;        ///< height in the low 13 bits, level in the top 3
	u8 heading = 0, pitch = 0, roll = 0;
	u8 frames[4] = {}; ///< animation frame of tracks 0..3
	u8 lightMask = 0;  ///< bits 0-3 spot lights 1-4, bits 4-7 omni lights 1-4
	i32 hitPoints = 0, maxHitPoints = 0;
	u32 colourIndex = 0;
	/** A transient object (class id with both bits of 0x401): its remaining and total life in ticks. */
	bool transient = false;
	i32 remainingLife = 0, totalLife = 0;
	/** End position (beams and bolts), zero when the object gives none. */
	u16 endX = 0, endY = 0, endZ = 0;
	CModelPart* model = nullptr;
	const CModelOwner* Parts[4] = {};
};

/** The camera values the renderers read of the selected view. */
struct CModelCamera
{
	u8 Direction = 0; ///< heading, 256 steps
	u8 TiltStep = 0;  ///< tilt, 256 steps
	float Scale = 1.0f;
	i32 Layer = 0; ///< 1 on the tunnel level
};
extern CModelCamera ModelCamera;
/** Sets `ModelCamera`: heading and tilt (256 steps, taken modulo 256), world scale and level (1 = tunnels). */
void SetModelCamera(i32 direction, i32 tiltStep, float scale, i32 layer);

/** Depth of the object matrix stack, shared by the mesh and effect renderers. */
constexpr i32 ObjectMatrixStackSize = 15;
extern CMatrix ObjectMatrixStack[ObjectMatrixStackSize];
extern i32 ObjectMatrixDepth;
/** Pushes `ObjectMatrix`; 0 (and nothing pushed) when the stack is full. */
[[nodiscard]] i32 PushObjectMatrix();
/** Takes @p count entries off (at most as many as there are); `ObjectMatrix` becomes the last one taken. */
void PopObjectMatrix(i32 count);

/** `ObjectMatrix` = L x `ObjectMatrix`: the mounted @p part turned by its heading + 64 and moved to (@p x, @p y, @p z)
 * cells; `ObjectDirection`, `ObjectPitch` and its model's `Frames` are set from it. */
void PlaceMountedPart(const CModelOwner& part, float x, float y, float z);

/** Heading and barrel pitch of the object being drawn, its rotor phase (256 steps) and snow cover (0..15). */
extern u8 ObjectDirection;
extern u8 ObjectPitch;
extern u8 RotorPhase;
extern u32 SnowCoverCode;
/** The snow layer on meshes is drawn while set (1 at start). */
extern i32 MeshSnowEnabled;
/** The game tick the effect clocks run on; set by the world renderer each frame. */
extern u32 ModelDrawTick;
