/*
 * Starting light of the scene: half-grey ambient and diffuse, from straight above.
 */
#include "render/SceneLight.h"

CSceneLight SceneLight = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}, {0.0f, 0.0f, 1.0f}};
float SelfLitFactor = 1.0f;
