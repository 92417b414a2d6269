// The binding of a Glide library: the 84 entry points resolved by their decorated names, a missing one left null.
#include "platform/glide/GlideLoader.h"
#include "render/glide/GlideDriver.h"

// Binds a dynamically loaded Glide library to the function pointers defined here, through which
// the back end makes its calls. One table pairs decorated export names with the pointers that
// receive their addresses; loading walks it to fill them and freeing walks it again to null them.
// The handle and pointers are shared global state, so a pointer is usable only between a
// successful load and the free, and only if its export was found. A separate lookup turns a mode
// size into a Glide resolution code and needs no library.
void (*grDrawTriangle)(const void*, const void*, const void*) = nullptr;
void (*grBufferClear)(u32, u8, u32) = nullptr;
void (*grBufferSwap)(u32) = nullptr;
GrContext_t (*grSstWinOpen)(WindowHandle, u32, u32, i32, i32, i32, i32) = nullptr;
void (*grSstSelect)(i32) = nullptr;
void (*grAlphaBlendFunction)(i32, i32, i32, i32) = nullptr;
void (*grAlphaCombine)(i32, i32, i32, i32, i32) = nullptr;
void (*grColorCombine)(i32, i32, i32, i32, i32) = nullptr;
void (*grColorMask)(i32, i32) = nullptr;
void (*grCullMode)(i32) = nullptr;
void (*grConstantColorValue)(u32) = nullptr;
void (*grDepthBufferFunction)(i32) = nullptr;
void (*grDepthBufferMode)(i32) = nullptr;
void (*grDepthMask)(i32) = nullptr;
void (*grFogColorValue)(u32) = nullptr;
void (*grFogMode)(i32) = nullptr;
void (*grFogTable)(const u8*) = nullptr;
void (*grChromakeyMode)(i32) = nullptr;
u32 (*grTexMinAddress)(i32) = nullptr;
u32 (*grTexMaxAddress)(i32) = nullptr;
void (*grTexSource)(i32, u32, u32, const GrTexInfo*) = nullptr;
void (*grTexClampMode)(i32, i32, i32) = nullptr;
void (*grTexCombine)(i32, i32, i32, i32, i32, i32, i32) = nullptr;
void (*grTexFilterMode)(i32, i32, i32) = nullptr;
void (*grTexDownloadMipMap)(i32, u32, u32, const GrTexInfo*) = nullptr;
void (*grTexMipMapMode)(i32, i32, i32) = nullptr;
i32 (*grLfbReadRegion)(i32, u32, u32, u32, u32, u32, void*) = nullptr;
void (*grGlideInit)() = nullptr;
void (*grGlideShutdown)() = nullptr;
void (*grGlideGetState)(void*) = nullptr;
void (*grGlideSetState)(const void*) = nullptr;
void (*grFinish)() = nullptr;
i32 (*grSelectContext)(GrContext_t) = nullptr;
void (*grVertexLayout)(u32, i32, u32) = nullptr;
void (*grDrawVertexArray)(u32, u32, const void* const*) = nullptr;
u32 (*grGet)(u32, u32, i32*) = nullptr;
const char* (*grGetString)(u32) = nullptr;
i32 (*grQueryResolutions)(const GrResolution*, GrResolution*) = nullptr;
void (*grEnable)(i32) = nullptr;
void (*grDisable)(i32) = nullptr;
void (*grCoordinateSpace)(i32) = nullptr;
void (*guGammaCorrectionRGB)(float, float, float) = nullptr;

// Doubles as the loaded flag: set by the load, tested by the free and null again afterwards.
void* GlideLibrary = nullptr;

namespace
{
// Addresses of the entry points that the back end resolves but never calls.
void* UnusedEntries[42] = {};

// Builds a record for a pointer of the same name. The preprocessor joins the pieces into the
// 32-bit stdcall export name, where the number is the argument size in bytes: grDrawTriangle takes
// three 4-byte pointers, giving "_grDrawTriangle@12". A wrong number yields a name the library
// does not export, so the pointer would stay null. The cast lets one loop store addresses into
// pointers of different signatures.
#define GLIDE_ENTRY(name, bytes)                                                                                       \
	{                                                                                                                  \
		"_" #name "@" #bytes, reinterpret_cast<void**>(&name), 1                                                       \
	}
// Same name building, but the address goes to a numbered slot of UnusedEntries and Called is 0.
// Slots run from 0 to 41 without repeats; a new unused record needs its own slot and a larger
// array.
#define GLIDE_UNUSED(name, bytes, slot)                                                                                \
	{                                                                                                                  \
		"_" #name "@" #bytes, &UnusedEntries[slot], 0                                                                  \
	}
} // namespace

// To start calling an entry that is listed as unused, define and declare its pointer and switch
// the record to GLIDE_ENTRY; the record count then stays the same.
const CGlideEntryPoint GlideEntryPoints[] = {
	GLIDE_UNUSED(grDrawLine, 8, 0),
	GLIDE_UNUSED(grDrawPoint, 4, 1),
	GLIDE_ENTRY(grDrawTriangle, 12),
	GLIDE_ENTRY(grBufferClear, 12),
	GLIDE_ENTRY(grBufferSwap, 4),
	GLIDE_UNUSED(grRenderBuffer, 4, 2),
	GLIDE_UNUSED(grErrorSetCallback, 4, 3),
	GLIDE_ENTRY(grSstWinOpen, 28),
	GLIDE_UNUSED(grSstWinClose, 4, 4),
	GLIDE_UNUSED(grSstOrigin, 4, 5),
	GLIDE_ENTRY(grSstSelect, 4),
	GLIDE_ENTRY(grAlphaBlendFunction, 16),
	GLIDE_ENTRY(grAlphaCombine, 20),
	GLIDE_UNUSED(grAlphaControlsITRGBLighting, 4, 6),
	GLIDE_UNUSED(grAlphaTestFunction, 4, 7),
	GLIDE_UNUSED(grAlphaTestReferenceValue, 4, 8),
	GLIDE_ENTRY(grChromakeyMode, 4),
	GLIDE_UNUSED(grChromakeyValue, 4, 9),
	GLIDE_UNUSED(grClipWindow, 16, 10),
	GLIDE_ENTRY(grColorCombine, 20),
	GLIDE_ENTRY(grColorMask, 8),
	GLIDE_ENTRY(grCullMode, 4),
	GLIDE_ENTRY(grConstantColorValue, 4),
	GLIDE_UNUSED(grDepthBiasLevel, 4, 11),
	GLIDE_ENTRY(grDepthBufferFunction, 4),
	GLIDE_ENTRY(grDepthBufferMode, 4),
	GLIDE_ENTRY(grDepthMask, 4),
	GLIDE_UNUSED(grDisableAllEffects, 0, 12),
	GLIDE_UNUSED(grDitherMode, 4, 13),
	GLIDE_ENTRY(grFogColorValue, 4),
	GLIDE_ENTRY(grFogMode, 4),
	GLIDE_ENTRY(grFogTable, 4),
	GLIDE_UNUSED(grSplash, 20, 14),
	GLIDE_UNUSED(grTexCalcMemRequired, 16, 15),
	GLIDE_UNUSED(grTexTextureMemRequired, 8, 16),
	GLIDE_ENTRY(grTexMinAddress, 4),
	GLIDE_ENTRY(grTexMaxAddress, 4),
	GLIDE_UNUSED(grTexNCCTable, 4, 17),
	GLIDE_ENTRY(grTexSource, 16),
	GLIDE_ENTRY(grTexClampMode, 12),
	GLIDE_ENTRY(grTexCombine, 28),
	GLIDE_UNUSED(grTexDetailControl, 16, 18),
	GLIDE_ENTRY(grTexFilterMode, 12),
	GLIDE_UNUSED(grTexLodBiasValue, 8, 19),
	GLIDE_ENTRY(grTexDownloadMipMap, 16),
	GLIDE_UNUSED(grTexDownloadMipMapLevel, 32, 20),
	GLIDE_UNUSED(grTexDownloadMipMapLevelPartial, 40, 21),
	GLIDE_UNUSED(grTexDownloadTable, 8, 22),
	GLIDE_UNUSED(grTexDownloadTablePartial, 16, 23),
	GLIDE_ENTRY(grTexMipMapMode, 12),
	GLIDE_UNUSED(grTexMultibase, 8, 24),
	GLIDE_UNUSED(grTexMultibaseAddress, 20, 25),
	GLIDE_UNUSED(grLfbLock, 24, 26),
	GLIDE_UNUSED(grLfbUnlock, 8, 27),
	GLIDE_UNUSED(grLfbConstantAlpha, 4, 28),
	GLIDE_UNUSED(grLfbConstantDepth, 4, 29),
	GLIDE_UNUSED(grLfbWriteColorSwizzle, 8, 30),
	GLIDE_UNUSED(grLfbWriteColorFormat, 4, 31),
	GLIDE_UNUSED(grLfbWriteRegion, 36, 32),
	GLIDE_ENTRY(grLfbReadRegion, 28),
	GLIDE_UNUSED(grAADrawTriangle, 24, 33),
	GLIDE_ENTRY(grGlideInit, 0),
	GLIDE_ENTRY(grGlideShutdown, 0),
	GLIDE_ENTRY(grGlideGetState, 4),
	GLIDE_ENTRY(grGlideSetState, 4),
	GLIDE_ENTRY(grFinish, 0),
	GLIDE_UNUSED(grFlush, 0, 34),
	GLIDE_ENTRY(grSelectContext, 4),
	GLIDE_ENTRY(grVertexLayout, 12),
	GLIDE_ENTRY(grDrawVertexArray, 12),
	GLIDE_UNUSED(grDrawVertexArrayContiguous, 16, 35),
	GLIDE_UNUSED(grLoadGammaTable, 16, 36),
	GLIDE_ENTRY(grGet, 12),
	GLIDE_ENTRY(grGetString, 4),
	GLIDE_ENTRY(grQueryResolutions, 8),
	GLIDE_UNUSED(grReset, 4, 37),
	GLIDE_UNUSED(grGetProcAddress, 4, 38),
	GLIDE_ENTRY(grEnable, 4),
	GLIDE_ENTRY(grDisable, 4),
	GLIDE_ENTRY(grCoordinateSpace, 4),
	GLIDE_UNUSED(grDepthRange, 8, 39),
	GLIDE_UNUSED(grViewport, 16, 40),
	GLIDE_ENTRY(guGammaCorrectionRGB, 12),
	GLIDE_UNUSED(grSstControl, 4, 41),
};
const i32 GlideEntryPointCount = static_cast<i32>(sizeof(GlideEntryPoints) / sizeof(GlideEntryPoints[0]));
// 42 called and 42 unused records; adding or dropping one stops the build until this number is
// changed too.
static_assert(sizeof(GlideEntryPoints) / sizeof(GlideEntryPoints[0]) == 84, "the binding table has 84 records");

// Success means only that the library itself loaded: an export that is not found does not change
// the result, so callers test the pointers they need, as the enumeration does. On failure the
// entry points keep their earlier values.
i32 LoadGlideLibrary(const char* fileName)
{
	// Overwrites the handle without releasing an earlier one, so a loaded library must be freed
	// before the next load.
	GlideLibrary = GlideLoadLibrary(fileName);
	if (GlideLibrary == nullptr)
	{
		return 0;
	}
	for (const CGlideEntryPoint& entry : GlideEntryPoints)
	{
		*entry.Address = GlideGetProcAddress(GlideLibrary, entry.Name);
	}
	return 1;
}

// Can be called with nothing loaded or twice in a row: the handle test skips the second release,
// and clearing the pointers again changes nothing.
void FreeGlideLibrary()
{
	if (GlideLibrary != nullptr)
	{
		GlideFreeLibrary(GlideLibrary);
		GlideLibrary = nullptr;
	}
	// The addresses point into the unloaded library, so they are cleared along with it; null
	// checks then report the calls as unavailable.
	for (const CGlideEntryPoint& entry : GlideEntryPoints)
	{
		*entry.Address = nullptr;
	}
}

// Searches the table for an exact match of both width and height, with no rounding to a near size.
// 1024 x 768 is found at index 12 and returns 12; 1024 x 700 matches no row and returns -1.
i32 GlideResolutionCode(i32 width, i32 height)
{
	// The position of a row is its resolution code, so rows must not be reordered or removed.
	// Index 7 is 640 x 480, which agrees with code 7 in the enumeration's mode table.
	static constexpr i32 kSizes[16][2] = {{320, 200},  {320, 240},   {400, 256},   {512, 384}, {640, 200}, {640, 350},
										  {640, 400},  {640, 480},   {800, 600},   {960, 720}, {856, 480}, {512, 256},
										  {1024, 768}, {1280, 1024}, {1600, 1200}, {400, 300}};
	for (i32 code = 0; code < 16; ++code)
	{
		if (kSizes[code][0] == width && kSizes[code][1] == height)
		{
			return code;
		}
	}
	return -1;
}
