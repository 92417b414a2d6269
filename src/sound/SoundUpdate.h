/** @file
 * The sound update: once per game tick (and once per frame while the game is paused or stopped) it decides which
 * looping channels live on, starts and fades the music, plays the sounds that map objects asked for, and keeps the
 * rain and wind loops going. The music controller's requests (PlayMusicFile, StopMusic) only set fields that the
 * next update acts on.
 *
 * Threading: the game thread or the main thread, under the world lock (two updates never overlap).
 */
#pragma once

#include "platform/Types.h"

#include <cstdint>

class CSoundPack;

/** Owner keys of the ambient loops. */
constexpr std::uintptr_t RainLoopOwner = 1;
constexpr std::uintptr_t WindLoopOwner = 2;

/** The world's part of an update: PlayWorldSounds (SoundWorld.h); tests put their own in its place, null plays no
 * object sounds or ambience. */
typedef void (*SoundWorldPassFunction)();
extern SoundWorldPassFunction SoundWorldPass;

/** The entry point the game calls once per tick, and the main loop once per frame while paused. */
void UpdateSound();

/**
 * Plays the elements of @p soundSet that @p requestByte asks for: bits 0-3 one-shots of elements 0-3, bits 4-7
 * loops of elements 4-7 owned by @p owner. @p left and @p right are the ear gains 0..127.
 */
void PlayObjectSounds(CSoundPack* soundSet, u8 requestByte, std::uintptr_t owner, i32 left, i32 right);

/**
 * The rain and wind loops: rain at the mean rain intensity of the listening area (@p rainSum is the sum of
 * 16 x intensity over @p blockCount blocks) while @p raining, wind at @p windStrength / 15.
 */
void PlayAmbientLoops(i32 raining, u32 rainSum, i32 blockCount, i32 windStrength);

/** Asks for @p name (a data-file name of a loose file) as the next music; 0 when sound is off or there is no such
 * file. */
i32 PlayMusicFile(const char* name);

/** Ends the music at the next update, without a fade, and drops a start request. Answers 1. */
i32 StopMusic();
