/** @file
 * The listener of the sound output: where the current view's camera hears from, and the gains of a point for the two
 * ears. The interface sets `EarListener` from the current view's camera in every frame (ListenFromCamera); the sound
 * update reads it.
 *
 * Game thread and main thread, under the world lock.
 */
#pragma once

#include "platform/Types.h"

/** The camera's listening point and side direction, in cells; valid while a view is current. */
struct CEarListener
{
	i32 valid = 0;   ///< a view is current
	i32 tunnels = 0; ///< the view shows the tunnel level
	float x = 0.0f;  ///< the listening point
	float y = 0.0f;
	float z = 0.0f;
	float sideX = 1.0f; ///< the camera's side direction (unit length), from the left ear to the right one
	float sideY = 0.0f;
	float sideZ = 0.0f;
};

extern CEarListener EarListener;

struct CCamera;

/**
 * The listener follows @p camera, the current view's: it hears from the camera's target point on the ground (x, y
 * and the ground height under it), with its ears across the camera's heading, on the camera's level (surface or
 * tunnels). Null: no view is current and nothing is heard.
 */
void ListenFromCamera(const CCamera* camera);

/** The options' swap-channels setting: non-zero exchanges the two ears. */
extern i32 SwapSoundChannels;

/**
 * The gains of the world point (@p x, @p y, @p z) in cells for the left and the right ear, placed 3 units to either
 * side of the listening point along the side direction: 30 / (squared distance to the ear), clamped to 0..1.
 */
void GetEarGains(float x, float y, float z, float* left, float* right);
