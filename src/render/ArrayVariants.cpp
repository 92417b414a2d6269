/*
 * Defines the one vertex scratch array of the Glide back end.
 */
#include "render/ArrayVariants.h"

CValueArray<CGlideScratchRecord> GlideVertexScratch;
