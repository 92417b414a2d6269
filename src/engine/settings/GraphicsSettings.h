/** @file
 * Graphics settings and the start of a render back end: the one place where the engine starts a driver (stopping the
 * running one), sizes the driver's shared buffers and reads the graphics settings from the registry into the engine's
 * globals and console variables; the choice of the active transform each frame. Main thread only.
 */
#pragma once

#include "platform/Types.h"
#include "platform/Window.h"

/** Which back end runs: 0 none, 1 OpenGL, 2 Glide, 3 Direct3D (the device kinds). */
extern i32 ActiveDriverKind;
/** Texel alignment ("Graph.X1", "Graph.X2": screen positions; "Graph.S1", "Graph.S2": texture coordinates). */
extern float GraphX1;
extern float GraphX2;
extern float GraphS1;
extern float GraphS2;
/** 1 until the texel alignment was found or set by hand. */
extern i32 CalibrationPending;

/**
 * Fills `RenderServices` with the engine's textures, text overlay and terrain walk. `LoadGraphicsSettings` runs it
 * before it starts a driver; code that starts a driver itself runs it first. Running it again changes nothing.
 */
void InstallRenderServices();

/**
 * Stops a running back end, clears the frame statistics, reads "Variri", takes the screen size from device @p index
 * of `RenderDevices` (its selected mode), sizes the driver buffers and starts the device's back end on @p window;
 * after a successful start applies gamma and the manual texel adjustment. Always leaves the light defaults, the
 * unset visible range and the x87 transform. Non-zero when the back end started; 0 for an index outside the list,
 * a device without a selected mode, a kind this program cannot start, or a failed start.
 */
[[nodiscard]] i32 LoadGraphicsSettings(i32 index, WindowHandle window);

/**
 * The screen offset in pixels that lands the windows' texels on whole pixels on the back end of device kind @p kind
 * (-0.5 where pixel centres lie on whole coordinates, as on Direct3D; 0 on the others and for unknown kinds). A start
 * gives it to the windows' screen adjustment unless the registry sets the adjustment by hand.
 */
[[nodiscard]] float WindowOffsetOf(i32 kind);
/**
 * The texture adjustment (`AdjustUVLeft`, `AdjustUVRight`: 1/32 texel units) that a start of the back end of device
 * kind @p kind gives the windows unless the registry sets it by hand: on Direct3D a sixteenth of a texel back, where
 * its device samples; 0 on the others and for unknown kinds.
 */
[[nodiscard]] float WindowTexelOffsetOf(i32 kind);

/** Unloads every texture image from card memory, stops the running back end and sets `ActiveDriverKind` to 0. */
void StopGraphics();

/** Mode 0: the SSE transform when the processor has SSE and "Graph.Variri" is on, else the x87 one; mode 3: the
 * simple transform. Other modes change nothing. */
void SelectTransformVariant(i32 mode);

/** Registers "Graph.Variri", "Graph.X1", "Graph.X2", "Graph.S1", "Graph.S2"; stops at the first refusal. */
void RegisterGraphicsVariables();
