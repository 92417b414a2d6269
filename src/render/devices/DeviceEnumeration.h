/** @file
 * Listing the render devices at start-up and finding the configured one: the enumeration run that the game and
 * `setup` share, the switches under the registry key `Graphics\Enumeration` and the mode choice stored under
 * `Graphics\Default`.
 *
 * Main thread only (or `setup`'s only thread); called before the renderer starts.
 */
#pragma once

#include "platform/Registry.h"
#include "platform/Types.h"
#include "platform/Window.h"

/** Key of the enumeration switches, below the program's key. */
constexpr const char* EnumerationKeyName = "Graphics\\Enumeration";
/** Key of the chosen device and mode, below the program's key. */
constexpr const char* DefaultModeKeyName = "Graphics\\Default";

/**
 * Reads one switch under `Graphics\Enumeration` ("Direct3D", "Glide" or "OpenGL") from the user branch, else the
 * machine branch; a switch missing in both is written to the user branch as 1. Non-zero enables that kind of device.
 */
u32 ReadEnumerationSwitch(const char* name);

/**
 * Runs the device enumerations into `RenderDevices`, in this order, each under its switch: "Direct3D" for the
 * display-driver list, "Glide" for the Glide boards, "Direct3D" again for the Direct3D devices, "OpenGL" for the
 * OpenGL devices (`EnumerateOpenGL` with @p window, which it needs for its test context). Back ends that this program
 * is built without list nothing, but their switches are still read (and written when missing), so that the user
 * branch always ends with all three.
 */
void EnumerateRenderDevices(WindowHandle window);

/**
 * Finds the device and mode stored under `Graphics\Default`.
 *
 * All four of "Renderer", "Width", "Height" and "BitDepth" must be present in the user branch (names compared without
 * regard to case), else nothing is read or written and -1 is answered. "Renderer" (text, user branch, else machine
 * branch) names the first entry of `RenderDevices` with that name in any letter case; "Width", "Height" and "BitDepth"
 * (defaults 640, 480, 16, written back when missing) must match one of its modes exactly. That mode becomes the
 * entry's `SelectedMode` and "FullScreen" (default 0, written back) its `FullScreen`.
 * @return the entry's index in `RenderDevices`, or -1 when no usable choice is stored (the game then starts `setup`).
 */
[[nodiscard]] i32 SelectVideoModeFromRegistry();
