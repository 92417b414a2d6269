/** @file
 * The OpenGL back end of the render driver table: the start and stop of the rendering context and the console command
 * that prints the implementation's strings. The devices, the library binding and the enumeration are in
 * OpenGLDevice.h.
 *
 * OpenGL draws in a window-sized orthographic space: x to the right, y up from the bottom of the window, z from 0
 * (near) to 1 (far) straight into the depth buffer. Everything reaches OpenGL already transformed to screen pixels.
 * Main thread only; at most one OpenGL start is active at a time.
 */
#pragma once

#include "platform/Gl.h"
#include "platform/Window.h"
#include "render/devices/RenderDevice.h"
#include "render/opengl/OpenGLDevice.h"

/** The window given to the start, and its device context (the same handle). */
extern WindowHandle OpenGLWindow;
extern WindowHandle OpenGLDeviceContext;
/** The rendering context of the running driver, or null. */
extern GlContext OpenGLContext;
/** major x 65536 + minor, from GL_VERSION. */
extern u32 OpenGLVersion;
/** Next private texture name when the implementation gives none; 1 after start. */
extern u32 OpenGLTextureNameCounter;
/** Depth mapping of the triangle slots: depth = z x scale + offset; 1 and 0 after every `BeginFrame`. */
extern float OpenGLDepthScale;
extern float OpenGLDepthOffset;

/**
 * Starts the driver for an OpenGL device in its selected mode on @p window; 1 on success. A failed start undoes what
 * it did and answers 0.
 */
[[nodiscard]] i32 StartOpenGL(CRenderDevice* device, WindowHandle window);

/**
 * Loads the library, sizes the window (or takes the display in full screen), sets the pixel format (@p format < 0:
 * chooses one), makes the context current, sets the initial OpenGL state and the shared driver values and fills the
 * driver table. Refuses a library that lacks an entry point the driver draws with. 1 on success, 0 on failure.
 */
[[nodiscard]] i32 StartOpenGLContext(const char* library, WindowHandle window, i32 fullScreen, i32 width, i32 height,
									 i32 bitsPerPixel, i32 format);

/** Chooses and sets a 16-bit double-buffered pixel format; shows a message box and answers 0 on failure. */
[[nodiscard]] i32 SetOpenGLPixelFormat(WindowHandle deviceContext, i32 fullScreen);

/**
 * Stops the driver: the context goes, the slots that draw through it are cleared, the library is unloaded and the
 * window returns to its windowed 640 x 480 placement. Every texture must have been unloaded before.
 */
void StopOpenGL();

/**
 * Console command "OpenGL.ShowInfo": prints the vendor, renderer, version and extension strings on rows 15 to 18 of
 * the text overlay. Does nothing unless the OpenGL driver is running.
 */
void ShowOpenGLInfo();

/** Registers the console command "OpenGL.ShowInfo" with the console (start-up, after the console exists). */
void RegisterOpenGLConsoleCommands();
