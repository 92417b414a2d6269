/** @file
 * The counted models, shared by name: a cache from the name asked for to the model, and the list of the models the
 * cache loaded, which holds one reference to each until ReleaseAllModels. A name the cache does not hold is loaded
 * through the installed ModelLoader (world/ModelLoader.h).
 *
 * Used on the main thread and on the game thread, always while the world semaphore is held.
 */
#pragma once

#include "platform/Types.h"

class CModelPart;

/**
 * The counted model called @p name: a hit in the cache adds a reference; a miss loads the model (ModelLoader), caches
 * it under @p name and keeps one reference of it in the list of loaded models. Null when nothing loads.
 */
[[nodiscard]] CModelPart* GetModel(const char* name);
/** Drops one reference (null allowed); at 0 the cache entry that points to the model goes and the model is freed. */
i32 ReleaseModel(CModelPart* model);
/** Drops the list's reference of every loaded model; models still held elsewhere live on. */
void ReleaseAllModels();
/** Enters @p model in the cache under its `Name` and in the list of loaded models, taking the caller's reference. */
void AddModelToCache(CModelPart* model);
/** The same as ReleaseAllModels (tests and session changes). */
void ClearModelCache();
/** Number of cache entries (tests). */
[[nodiscard]] i32 GetModelTableCount();
