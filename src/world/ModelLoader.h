/** @file
 * How the model cache builds a model that it does not hold yet: the loader reads the model's files and builds the
 * engine's mesh or effect. The program's start-up installs the engine's loader; while none is installed, a name the
 * cache does not hold gives no model (tests enter their models with AddModelToCache).
 */
#pragma once

class CModelPart;

/** Builds the model called @p name from the data files, holding the one reference of the caller; null when nothing
 * loads. */
using ModelLoaderFunction = CModelPart* (*)(const char* name);
/** The loader GetModel calls on a miss; null (the default) loads nothing. Set once at start-up, on the main thread. */
extern ModelLoaderFunction ModelLoader;
