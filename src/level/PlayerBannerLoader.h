/** @file
 * The banner of a player that a mission creates: the engine copies the side's banner into the banner atlas that the
 * meshes show. The program installs the engine's LoadPlayerBanner at start-up; until then a new player gets no
 * banner, which changes nothing of the game.
 *
 * Main thread, under the world semaphore.
 */
#pragma once

class CPlayer;

/** Shows the side banner of @p player; null (the default) while none is installed. */
extern void (*PlayerBannerLoader)(const CPlayer* player);
