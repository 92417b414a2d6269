/*
 * Holds the two shared terms of the depth mapping, initially identity.
 */
#include "render/direct3d/Direct3DDepth.h"

float DepthScaleD3D = 1.0f;
float DepthOffsetD3D = 0.0f;
