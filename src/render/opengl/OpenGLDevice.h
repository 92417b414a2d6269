/** @file
 * The OpenGL devices and their enumeration: the library binding and the probe of the window's pixel formats that fill
 * `RenderDevices`. Needs neither the drawing code nor the engine, so `setup` links it without them.
 * Main thread only.
 */
#pragma once

#include "base/CountedString.h"
#include "platform/Gl.h"
#include "platform/Window.h"
#include "render/devices/RenderDevice.h"

/** File name of the system's OpenGL library. */
constexpr const char* OpenGLLibraryName = "libGL.so.1";

/** An OpenGL render device: the pixel format of each colour depth (0 = none) and the library it draws through. */
class COpenGLDevice : public CRenderDevice
{
public:
	COpenGLDevice();
	~COpenGLDevice() override;

	/** The pixel format for a colour depth of 16, 24 or 32 bits; 0 for any other depth. */
	[[nodiscard]] i32 PixelFormatFor(i32 bitsPerPixel) const;

	i32 PixelFormat16 = 0;
	i32 PixelFormat24 = 0;
	i32 PixelFormat32 = 0;
	CCountedString LibraryName;
};

/** The loaded OpenGL library, null before the first load and after `FreeOpenGLLibrary`. */
extern GlLibrary OpenGLLibrary;

/** Loads the library and binds every entry point by name (a missing one stays null); 1 or 0. */
[[nodiscard]] i32 LoadOpenGLLibrary(const char* name);
/** Unloads the library when it is loaded and unbinds the entry points. */
void FreeOpenGLLibrary();

/**
 * Adds the OpenGL devices to `RenderDevices` at program start, unless the switch "OpenGL" under
 * `Graphics\Enumeration` is 0 (a missing switch is written as 1).
 */
void EnumerateOpenGL(WindowHandle window);

/**
 * The work of the enumeration: reads "Software" (default 0) and "Hardware" (default 1), examines the pixel formats
 * of the window and appends "OpenGL Generic Hardware" (or "<board> OpenGL Hardware") and, without a board name,
 * "OpenGL Generic Software" when formats of their kind exist and their switch is on. Each device lists the four modes
 * 640 x 480 to 1280 x 1024 of its deepest colour depth.
 */
void ProbeOpenGLDevices(WindowHandle window, const char* library, const char* board);
