/** @file
 * The engine's side of the minimap's picture: its texture of tiles and the colour images it reads at start-up.
 */
#pragma once

#include "level/MinimapTexture.h"

/** The functions the program installs as the minimap's texture source. */
extern const SMinimapTextureSource EngineMinimapTextures;
