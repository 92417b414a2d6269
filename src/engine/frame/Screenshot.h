/** @file
 * Screenshots: the back buffer written as a 24-bit BMP file under the next free name of "SShot000.bmp" .. 999 in
 * the output folder. Main thread, between frames.
 */
#pragma once

#include "platform/Types.h"

/** Bytes of one BMP pixel row of @p width pixels: three a pixel, padded to a multiple of four. */
[[nodiscard]] u32 BmpRowBytes(u32 width);

/**
 * Reads the whole back buffer through the driver and writes it to the next free "SShot???.bmp" (reserved on disc, so
 * that a second screenshot never overwrites the first). 1 written, 0 on failure.
 */
[[nodiscard]] int SaveScreenshot();

/**
 * Writes the back buffer (`ScreenWidth` x `ScreenHeight`, read with `ReadScreenRect`) as a bottom-up 24-bit BMP to
 * the data file @p path (output folder + path). 1 written, 0 when the file cannot be written or there is no screen.
 */
[[nodiscard]] int WriteScreenshotBmp(const char* path);
