/** @file
 * The Glide back end of the render driver table: a Glide 3 library loaded by name, its calls bound by their decorated
 * export names into the function pointers below (null where the library lacks the name), a window opened by
 * `grSstWinOpen`, screen vertices in the Glide layout of `CGlideScreenVertex`, and texture memory of its own
 * (`CGlideTextureMemory`). Main thread only, under the world semaphore; at most one start is active.
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Window.h"
#include "platform/glide/Glide3.h"
#include "render/devices/RenderDevice.h"

class CTextureImage;

// The Glide calls the back end makes (the others of the binding table are resolved into a table of their own).
extern void (*grDrawTriangle)(const void* a, const void* b, const void* c);
extern void (*grBufferClear)(u32 color, u8 alpha, u32 depth);
extern void (*grBufferSwap)(u32 interval);
extern GrContext_t (*grSstWinOpen)(WindowHandle window, u32 resolution, u32 refresh, i32 colorFormat, i32 origin,
								   i32 colorBuffers, i32 auxBuffers);
extern void (*grSstSelect)(i32 board);
extern void (*grAlphaBlendFunction)(i32 rgbSource, i32 rgbDestination, i32 alphaSource, i32 alphaDestination);
extern void (*grAlphaCombine)(i32 function, i32 factor, i32 local, i32 other, i32 invert);
extern void (*grColorCombine)(i32 function, i32 factor, i32 local, i32 other, i32 invert);
extern void (*grColorMask)(i32 rgb, i32 alpha);
extern void (*grCullMode)(i32 mode);
extern void (*grConstantColorValue)(u32 color);
extern void (*grDepthBufferFunction)(i32 function);
extern void (*grDepthBufferMode)(i32 mode);
extern void (*grDepthMask)(i32 on);
extern void (*grFogColorValue)(u32 color);
extern void (*grFogMode)(i32 mode);
extern void (*grFogTable)(const u8* table);
extern void (*grChromakeyMode)(i32 mode);
extern u32 (*grTexMinAddress)(i32 tmu);
extern u32 (*grTexMaxAddress)(i32 tmu);
extern void (*grTexSource)(i32 tmu, u32 start, u32 evenOdd, const GrTexInfo* info);
extern void (*grTexClampMode)(i32 tmu, i32 s, i32 t);
extern void (*grTexCombine)(i32 tmu, i32 rgbFunction, i32 rgbFactor, i32 alphaFunction, i32 alphaFactor, i32 rgbInvert,
							i32 alphaInvert);
extern void (*grTexFilterMode)(i32 tmu, i32 minify, i32 magnify);
extern void (*grTexDownloadMipMap)(i32 tmu, u32 start, u32 evenOdd, const GrTexInfo* info);
extern void (*grTexMipMapMode)(i32 tmu, i32 mode, i32 lodBlend);
extern i32 (*grLfbReadRegion)(i32 buffer, u32 x, u32 y, u32 width, u32 height, u32 stride, void* out);
extern void (*grGlideInit)();
extern void (*grGlideShutdown)();
extern void (*grGlideGetState)(void* state);
extern void (*grGlideSetState)(const void* state);
extern void (*grFinish)();
extern i32 (*grSelectContext)(GrContext_t context);
extern void (*grVertexLayout)(u32 parameter, i32 offset, u32 mode);
extern void (*grDrawVertexArray)(u32 mode, u32 count, const void* const* pointers);
extern u32 (*grGet)(u32 query, u32 size, i32* out);
extern const char* (*grGetString)(u32 what);
extern i32 (*grQueryResolutions)(const GrResolution* query, GrResolution* out);
extern void (*grEnable)(i32 what);
extern void (*grDisable)(i32 what);
extern void (*grCoordinateSpace)(i32 space);
extern void (*guGammaCorrectionRGB)(float red, float green, float blue);

/** One record of the binding table: the decorated export name and the pointer that receives its address. */
struct CGlideEntryPoint
{
	const char* Name;
	void** Address;
	/** 1 for the calls the back end makes. */
	i32 Called;
};
/** The 84 records of the binding table, in the library's documented order. */
extern const CGlideEntryPoint GlideEntryPoints[];
extern const i32 GlideEntryPointCount;

/** The loaded library (null when none). */
extern void* GlideLibrary;
extern GrContext_t GlideContext;
/** 1 after a start and `EnablePassThrough`, 0 after `DisablePassThrough`: `BeginFrame` draws nothing while 0. */
extern i32 GlideActive;
extern i32 GlideTmuCount;
/** The console variable "Glide.FlipWait". */
extern i32 GlideFlipWait;
/** 0 after the start, 1 while the combine is set for textures, 2 while set for untextured drawing. */
extern i32 GlideCombineState;

/** Glide's texture memory of one unit: blocks of 2,736 bytes, each owned by at most one image. */
struct CGlideTextureMemory
{
	u32 Base = 0;
	u32 Top = 0;
	i32 Used = 0;
	u32 Unit = 0;
	CDynArray<CTextureImage*> Owners;
};
constexpr u32 GlideBlockBytes = 2736;
extern CGlideTextureMemory MainTextureMemory;
extern CGlideTextureMemory SecondTextureMemory;

/** Loads the Glide library of that name and binds every entry point; 1 when loaded, 0 when not. */
[[nodiscard]] i32 LoadGlideLibrary(const char* fileName);
/** Frees the library when loaded and clears every entry point. */
void FreeGlideLibrary();

/** Starts the driver for a Glide device entry in its selected mode; non-zero on success, 0 after undoing. */
[[nodiscard]] i32 StartGlideDriver(CRenderDevice* device, WindowHandle window);
/** The work of the start; 1 on success, 0 on failure (the caller tears down). */
[[nodiscard]] i32 StartGlide(const char* library, WindowHandle window, i32 fullScreen, i32 width, i32 height);
/** Stops the back end: slots of the stop list cleared, state freed, Glide shut down, library freed. */
void StopGlide();
/** The resolution code of a mode size, or -1 when Glide has none. */
[[nodiscard]] i32 GlideResolutionCode(i32 width, i32 height);
/** 1 when @p extensions holds the token "FOGCOORD" (any letter case) among tokens split at single spaces. */
[[nodiscard]] i32 HasFogCoordToken(const char* extensions);

void EnablePassThrough();
void DisablePassThrough();
void SetGlidePassThrough(i32 on);

/**
 * Registers the console entries of the Glide driver with the console (start-up, after the console exists): the
 * command "Glide.WakeUp" (one int: 1 switches the card in, 0 out; SetGlidePassThrough) and the int variable
 * "Glide.FlipWait" bound to GlideFlipWait. A second registration is refused by the console and harmless.
 */
void RegisterGlideConsoleEntries();

/** Sets the range and clears the owners of a texture memory on a unit (reads "MemoryFixed2Megs"). */
void InitTextureMemory(CGlideTextureMemory& memory, u32 unit);
/** Block count of a downloaded top level of width @p width (32, 64, 128, 256; other widths round up, above 256: 0). */
[[nodiscard]] i32 GlideBlocksForWidth(u32 width);
/** Finds an aligned run of @p count free blocks that does not straddle the 2 MB line; -1 when none. */
[[nodiscard]] i32 FindTextureBlocks(const CGlideTextureMemory& memory, i32 count);
