/** @file
 * The Direct3D back end's depth mapping: screen z = z x `DepthScaleD3D` + `DepthOffsetD3D`, written by the vertex
 * transform and the triangle slots. Main thread only.
 */
#pragma once

/** 1.0 after every `BeginFrame`; `SetDepthRange` (near, far) makes it far - near. */
extern float DepthScaleD3D;
/** 0.0 after every `BeginFrame`; `SetDepthRange` (near, far) makes it near. */
extern float DepthOffsetD3D;
