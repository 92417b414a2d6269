/** @file
 * `CGameSettings`: every user option in one fixed record of 2208 bytes, which the options dialog edits, the player
 * profile stores, and which is collected from and applied to the live option values at once.
 *
 * The stored form is a file format: little-endian, field by field at fixed offsets (Encode / Decode), never the
 * in-memory layout of the class. Offsets: 0 graphics flags, 4/8/12 gamma red, green, blue (f32), 16 light in tunnels
 * (f32), 20 view range, 24 interface flags, 28 unused, 32 panel position, 36 message lines, 40 message scroll period,
 * 44 selection and information flags, 48 mouse and 52 keyboard scrolling speed (f32), 56 game speed, 60 sound flags,
 * 64..84 six volumes (music, effects, unit speech, building speech, interface, environment), 88 ticks per network
 * turn, 92 network keep-alive, 96 mouse sensitivity (f32), 100 video flags, 104 interface style name (60 bytes,
 * zero-terminated), 164 autosave interval in minutes, 168 the 170 keyboard shortcuts (set flag, key, modifier).
 *
 * The live values that no subsystem holds yet live in LiveOptions (interface/LiveOptions.h), with the option flags;
 * the render options, the key bindings, the game speed (the tick rate) and the session's autosave option are read and
 * set where they live.
 *
 * Threading: main thread under the world semaphore.
 */
#pragma once

#include "interface/LiveOptions.h"
#include "platform/Types.h"
#include "world/ShortcutTable.h"

class CStream;

/** Sound flags (offset 60). */
constexpr u32 eSoundMusic = 0x2;
constexpr u32 eSoundStereoSwapped = 0x4;

/** The options record. */
class CGameSettings
{
public:
	/** Bytes of the stored record. */
	static constexpr u32 eSize = 2208;
	/** Bytes of the interface style name field, terminator included. */
	static constexpr i32 eStyleNameSize = InterfaceStyleNameSize;

	u32 graphicsFlags = 0;
	float gamma[3] = {};
	float tunnelLight = 0;
	i32 viewRange = 0;
	u32 interfaceFlags = 0;
	i32 panelPosition = 0;
	i32 messageLines = 0;
	i32 messagePeriod = 0;
	u32 selectionFlags = 0;
	float mouseScrollSpeed = 0;
	float keyScrollSpeed = 0;
	i32 gameSpeed = 0;
	u32 soundFlags = 0;
	i32 volumes[6] = {}; ///< music, effects, unit speech, building speech, interface, environment
	i32 netTicksPerTurn = 0;
	i32 netKeepAlive = 0;
	float mouseSensitivity = 0;
	u32 videoFlags = 0;
	char interfaceStyle[eStyleNameSize] = {}; ///< zero-terminated
	i32 autosaveInterval = 0;                 ///< minutes; 0 not set
	CKeyBinding shortcuts[ShortcutCount] = {};

	/** Empties the record (every field 0), then reads every field from its live value. */
	void Collect();
	/**
	 * Sets every live value from the record, with each change's side effects; clears the transient interface bits
	 * in the record after acting on them. The gamma is taken only when all three values are at least 0.1; the game
	 * speed is not changed in a network game.
	 */
	void Apply();

	/** The stored form. */
	void Encode(u8 (&out)[eSize]) const;
	/** Reads the stored form (no range checks: Apply clamps nothing the program could not show). */
	void Decode(const u8 (&in)[eSize]);
};

/**
 * Puts back the start values of the live options and of the live values the record sets elsewhere, the render
 * options and the key bindings (start-up and tests).
 */
void ResetLiveOptions();
/** The gamma: stored, and given to the render driver when it can set one (the options dialog previews it too). */
void SetLiveGamma(const float (&gamma)[3]);
/** The music volume and the music stream's volume (a quarter of it). */
void SetLiveMusicVolume(i32 volume);
/** The session's autosave period in ticks at @p tickRate: 0 when autosave is off or either factor is 0. */
[[nodiscard]] u32 AutosavePeriod(u32 tickRate);

/** Reads the 2208 bytes; when the stream is good, marks layout and style changed and applies the record. 1 good. */
i32 ReadGameSettings(CStream& stream);
/** Applies a stored record as ReadGameSettings does, its layout and style marked changed. */
void ApplyStoredGameSettings(const u8 (&bytes)[CGameSettings::eSize]);
/** Collects into a temporary record and writes its 2208 bytes; 1 when the stream is good. */
i32 WriteGameSettings(CStream& stream);
