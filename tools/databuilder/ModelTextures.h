/** @file
 * The textures the sample models name (see EModelTexture): per side the armour plates with four damage images and
 * the emblem in the eight side colours by four damage images, and the shared lit windows, tracks, metal, glow,
 * concrete, rock, solar cells and glass.
 */
#pragma once

class CDataSet;

/** Writes the model textures under Textures. */
void AddModelTextures(CDataSet& data);
