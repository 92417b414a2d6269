/** @file
 * The light of the scene for the view being drawn, read by the vertex transform and the renderers. Main thread only.
 */
#pragma once

/** Ambient and directional light, and what vertices under a liquid surface move toward. */
struct CSceneLight
{
	float Ambient[3];
	float Diffuse[3];
	float AmbientDeep[3];
	float DiffuseDeep[3];
	/** Unit vector toward the light, z up. */
	float LightDirection[3];
};

extern CSceneLight SceneLight;

/** Brightness of self-lit parts under the simple transform; 1.0 draws them at full colour. */
extern float SelfLitFactor;
