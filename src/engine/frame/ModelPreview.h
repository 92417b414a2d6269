/** @file
 * Models shown inside GUI windows (the turning vehicle of a designer, the items of a panel strip): the 3D engine
 * draws them over the GUI with a camera of its own that looks at cell (16, 16), then gives the world renderer its
 * view back. A preview pass is SetPreviewLight, DrawModelPreview, any number of DrawPreviewPart, EndModelPreview.
 *
 * Main thread only, inside the GUI step of the frame.
 */
#pragma once

#include "platform/Types.h"

class CModelPart;
using CModel = CModelPart;

/**
 * The nine models of a preview: the chassis, the models in its mount slots 0..3, and for each of those the model in
 * its own mount slot 0. Null where empty; the caller keeps the references.
 */
struct CPreviewModels
{
	CModel* Chassis = nullptr;
	CModel* Mounted[4] = {};
	CModel* MountedOnMounted[4] = {};
};

/**
 * The animation frame of every model part of a preview (one frame number in each of the four bytes); published by
 * the window drawing at the start of each GUI frame.
 */
extern u32 PreviewFrameWord;

/** Sets the four fields of @p rect (left, top, right, bottom) to 0. */
void ZeroRect(i32* rect);

/**
 * The light of the preview: the ambient and the diffuse colour from bytes 0, 1, 2 of @p ambient and @p diffuse (each
 * / 256), and the light direction as given (not normalised).
 */
void SetPreviewLight(u32 ambient, u32 diffuse, float x, float y, float z);

/**
 * Draws @p models into screen rectangle @p rect (left, top, right, bottom) from @p distance with the camera's
 * @p angle and @p tilt, the chassis turned by @p yaw, @p pitch and @p roll (radians) with its top mounting point over
 * (16 + @p offsetX, 16 + @p offsetY), in the colours of side @p colourIndex. Takes the view from the world renderer
 * until EndModelPreview. Answers 1 without a chassis, else 1 when the pick point lies on a drawn part, else 0.
 */
i32 DrawModelPreview(const CPreviewModels& models, const i32* rect, float distance, float angle, float tilt, float yaw,
					 float pitch, float roll, float offsetX, float offsetY, u32 colourIndex);

/**
 * Draws @p model at (@p ox, @p oy, @p oz) in the space of the chassis of the current preview, turned by @p yaw (a
 * quarter turn added), @p pitch and @p roll. Answers 1 when the pick point lies on it.
 */
i32 DrawPreviewPart(CModel* model, float yaw, float pitch, float roll, float ox, float oy, float oz);

/** Ends the preview pass: draws its blended triangles and gives the world renderer back its view and transform. */
void EndModelPreview();
