/** @file
 * The engine's side of the models: loading a model from its files (a mesh or an effect), the model text reader's
 * line reading, and the engine textures of lights and snow. The shape the game reads is world/ModelPart.h; the
 * counted models are shared through world/ModelCache.h.
 *
 * Models are loaded and released on the main thread and on the game thread, always while the world semaphore is
 * held; nothing here takes a lock of its own.
 */
#pragma once

#include "platform/Types.h"
#include "world/ModelCache.h"
#include "world/ModelPart.h"

class CStream;
class CTexture;

/**
 * Builds a model from "Meshes\<name>.msh" (binary) or "Meshes\<name>.aod" (text), falling back on "XXDEFAULT". The
 * caller owns the one reference. Null when nothing loads. The model cache's loader (ModelLoader) at start-up.
 */
[[nodiscard]] CModelPart* LoadModel(const char* name);
/**
 * Builds a model from a model text whose first line is next in @p stream: an effect after "Dynamic", else a mesh
 * with its derived data. Null when the text does not read. The caller owns the one reference.
 */
[[nodiscard]] CModelPart* ReadModelText(CStream& stream, const char* name);
/** Builds a model from the body of a `.msh` file: an effect when @p headerValue is non-zero, else a mesh. Or null. */
[[nodiscard]] CModelPart* ReadModelBinary(CStream& stream, u32 headerValue, const char* name);
/** Size of the line buffer of the model text readers. */
constexpr i32 TextLineSize = 256;
/**
 * Reads one line of a model text (up to a line feed, at most 256 bytes), skips leading blanks and tabs and cuts
 * trailing control characters. The line is in @p line. Answers 1 while a line was read and 0 at the end of the data
 * (the line is then empty), so that readers cannot loop at the end of a file.
 */
i32 ReadTextLine(CStream& stream, const char*& line);

/** The five engine textures: head light, head light with alpha, light, second light, snow. */
extern CTexture* EngineTextures[5];
enum : i32
{
	eHeadLightTexture,
	eHeadLightAlphaTexture,
	eLightTexture,
	eLight2Texture,
	eSnowTexture
};
/** Gets the five engine textures; 1 when all loaded. */
i32 LoadEngineTextures();
/** Releases the five engine textures. */
void ReleaseEngineTextures();
