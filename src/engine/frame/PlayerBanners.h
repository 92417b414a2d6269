/** @file
 * Player banners and the compass picture. Each of the 16 players has a 32 x 32 banner in one image of the
 * `BannerAtlas`; a mesh material that names the atlas shows, for each object, the image of its owner. The game fills
 * the atlas from the side banner files and from the banners that peers send in network games. The compass is a
 * ground ring foreshortened by the camera tilt with a needle turned with the view.
 *
 * Main thread only, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CCountedString;
class CPlayer;
class CTexture;

/** Side and size of a banner image, in texels. */
constexpr u32 BannerSide = 32;

/** Copies the side banner of @p player (sides 1..3) into the player's atlas image; other sides change nothing. */
void LoadPlayerBanner(const CPlayer* player);

/**
 * Copies the top-left 32 x 32 texels of the first image of texture @p name into atlas image @p slot (0..15). The
 * image may come from a peer: one smaller than 32 x 32, or not of 32-bit texels, is refused, as is a slot outside
 * the atlas. Answers 1 when the banner was copied, else 0 with the atlas image unchanged.
 */
i32 SetBannerImage(const CCountedString& name, i32 slot);

/** Clears the atlas image of @p player to 0 (no banner). */
void ClearPlayerBanner(const CPlayer* player);

/**
 * The compass: image 0 of @p texture over the rectangle (@p left, @p top)-(@p right, @p bottom), its height
 * foreshortened by the cosine of the current camera's tilt, and image 1 (the needle) turned by @p direction (256
 * steps) on top.
 */
void DrawRotatedPicture(float left, float top, float right, float bottom, i32 direction, CTexture* texture);
