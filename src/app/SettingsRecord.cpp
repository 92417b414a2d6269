#include "app/SettingsRecord.h"

#include "app/GameThread.h"
#include "app/Session.h"
#include "base/Stream.h"
#include "engine/terrain/TerrainGrid.h"
#include "sound/VideoPlayerState.h"

#include <cstring>

SLiveOptions LiveOptions;

namespace
{
/** Graphics flags that are render options of the 3D engine, with the option number. */
const struct
{
	u32 flag;
	i32 option;
} RenderOptionFlags[] = {
	{eGraphicsTunnelWallsFront, 7},
	{eGraphicsTunnelWallsBehind, 8},
	{eGraphicsRain, 0},
	{eGraphicsSnow, 1},
	{eGraphicsAtmosphericFog, 9},
	{eGraphicsLowResolutionTextures, 13},
	{eGraphicsTerrainShadows, 10},
};
/** Graphics flags that are plain switches of the 3D engine. */
constexpr u32 EngineSwitchFlags = eGraphicsObjectShadows | eGraphicsLightCones | eGraphicsSideColourLights;
/** Interface flags kept in the live interface word. */
constexpr u32 LiveInterfaceFlags =
	eInterfaceCompass | eInterfaceAutoZoom | eInterfaceCamerasSwapped | eInterfaceCommandList;
/** Selection and information flags with a meaning, less the autosave switch (the session's own option). */
constexpr u32 SelectionFlagsKept = 0x7DF7F;
/** The gamma is taken only when each value is at least this. */
constexpr float MinimumGamma = 0.1f;
/** Autosave interval when none is set. */
constexpr i32 DefaultAutosaveMinutes = 5;
/** The game speed range in ticks per second. */
constexpr i32 MinGameSpeed = 5;
constexpr i32 MaxGameSpeed = 50;

i32 Clamp(i32 value, i32 low, i32 high)
{
	return value < low ? low : (value > high ? high : value);
}

/** Writes little-endian values at increasing offsets of the stored record. */
class CRecordWriter
{
public:
	explicit CRecordWriter(u8* bytes) : out(bytes) {}
	void U32(u32 value)
	{
		for (int i = 0; i < 4; ++i)
		{
			out[at++] = static_cast<u8>(value >> (8 * i));
		}
	}
	void I32(i32 value) { U32(static_cast<u32>(value)); }
	void F32(float value)
	{
		u32 bits = 0;
		std::memcpy(&bits, &value, 4);
		U32(bits);
	}
	void Bytes(const void* source, u32 count)
	{
		std::memcpy(out + at, source, count);
		at += count;
	}
	u32 at = 0;

private:
	u8* out;
};

/** Reads what CRecordWriter wrote. */
class CRecordReader
{
public:
	explicit CRecordReader(const u8* bytes) : in(bytes) {}
	u32 U32()
	{
		u32 value = 0;
		for (int i = 0; i < 4; ++i)
		{
			value |= static_cast<u32>(in[at++]) << (8 * i);
		}
		return value;
	}
	i32 I32() { return static_cast<i32>(U32()); }
	float F32()
	{
		const u32 bits = U32();
		float value = 0;
		std::memcpy(&value, &bits, 4);
		return value;
	}
	void Bytes(void* destination, u32 count)
	{
		std::memcpy(destination, in + at, count);
		at += count;
	}
	u32 at = 0;

private:
	const u8* in;
};

/** The three steps of the fog of war and the graphics switches. */
void ApplyGraphics(u32 flags)
{
	if (flags & eGraphicsFogBlack)
	{
		LiveOptions.fogOfWarMode = 1;
	}
	else if (flags & eGraphicsFogEnvironmental)
	{
		LiveOptions.fogOfWarMode = 2;
	}
	for (const auto& entry : RenderOptionFlags)
	{
		if (flags & entry.flag)
		{
			EnableRenderOption(entry.option);
		}
		else
		{
			DisableRenderOption(entry.option);
		}
	}
	LiveOptions.engineSwitches = flags & EngineSwitchFlags;
}

void ApplyInterfaceStyle(const char* name)
{
	const char* style = name[0] && std::strcmp(name, "Interface") != 0 ? name : "InterfaceRIR";
	std::memset(LiveOptions.interfaceStyle, 0, sizeof(LiveOptions.interfaceStyle));
	std::strncpy(LiveOptions.interfaceStyle, style, sizeof(LiveOptions.interfaceStyle) - 1);
	if (GameMode < eModeFrontEnd)
	{
		++LiveOptions.styleRequests;
	}
}
} // namespace

void CGameSettings::Collect()
{
	*this = CGameSettings{};
	graphicsFlags = LiveOptions.fogOfWarMode == 1   ? eGraphicsFogBlack
					: LiveOptions.fogOfWarMode == 2 ? eGraphicsFogEnvironmental
													: 0;
	for (const auto& entry : RenderOptionFlags)
	{
		graphicsFlags |= IsRenderOptionOn(entry.option) ? entry.flag : 0;
	}
	graphicsFlags |= LiveOptions.engineSwitches & EngineSwitchFlags;
	std::memcpy(gamma, LiveOptions.gamma, sizeof(gamma));
	tunnelLight = LiveOptions.tunnelLight;
	viewRange = static_cast<i32>(LiveOptions.viewRange);
	interfaceFlags = (LiveOptions.interfaceFlags & LiveInterfaceFlags) |
					 (LiveOptions.toolbarTop ? eInterfaceToolbarTop : 0) |
					 (LiveOptions.mapBottomRight ? eInterfaceMapBottomRight : 0);
	panelPosition = LiveOptions.panelPosition;
	messageLines = LiveOptions.messageLines;
	messagePeriod = LiveOptions.messagePeriod;
	selectionFlags =
		(LiveOptions.selectionFlags & SelectionFlagsKept) | (LiveOptions.autosaveOn ? eSelectionAutosave : 0);
	if (selectionFlags & eSelectionShowTemperature)
	{
		selectionFlags &= ~eSelectionShowClock;
	}
	autosaveInterval = LiveOptions.autosaveInterval;
	mouseScrollSpeed = LiveOptions.mouseScrollSpeed;
	keyScrollSpeed = LiveOptions.keyScrollSpeed;
	gameSpeed = static_cast<i32>(GetTickRate());
	soundFlags = (LiveOptions.musicOn ? eSoundMusic : 0) | (LiveOptions.stereoSwapped ? eSoundStereoSwapped : 0);
	std::memcpy(volumes, LiveOptions.volumes, sizeof(volumes));
	netTicksPerTurn = LiveOptions.netTicksPerTurn;
	netKeepAlive = LiveOptions.netKeepAlive;
	mouseSensitivity = LiveOptions.mouseSensitivity;
	videoFlags = VideoPlayerState.flags & VideoSettingsFlags;
	std::memcpy(interfaceStyle, LiveOptions.interfaceStyle, sizeof(interfaceStyle));
	interfaceStyle[eStyleNameSize - 1] = 0;
	for (i32 i = 0; i < ShortcutCount; ++i)
	{
		const CKeyBinding& live = KeyBindings[i];
		shortcuts[i] = live.set ? CKeyBinding{1, live.key, live.modifier}
								: CKeyBinding{1, ShortcutTable[i].defaultKey, ShortcutTable[i].defaultModifier};
	}
}

void CGameSettings::Apply()
{
	ApplyGraphics(graphicsFlags);
	if (gamma[0] >= MinimumGamma && gamma[1] >= MinimumGamma && gamma[2] >= MinimumGamma)
	{
		std::memcpy(LiveOptions.gamma, gamma, sizeof(gamma));
	}
	LiveOptions.tunnelLight = tunnelLight;
	LiveOptions.viewRange = static_cast<float>(viewRange);
	LiveOptions.detailFactor = 0.5f;
	if (GameMode != eModeEditor && (interfaceFlags & eInterfaceLayoutChanged))
	{
		LiveOptions.toolbarTop = (interfaceFlags & eInterfaceToolbarTop) ? 1 : 0;
		LiveOptions.panelPosition = panelPosition & 3;
		LiveOptions.mapBottomRight = (interfaceFlags & eInterfaceMapBottomRight) ? 1 : 0;
		++LiveOptions.layoutRequests;
		interfaceFlags &= ~eInterfaceLayoutChanged;
	}
	LiveOptions.messageLines = messageLines;
	LiveOptions.messagePeriod = messagePeriod;
	LiveOptions.interfaceFlags = interfaceFlags & LiveInterfaceFlags;
	if (interfaceFlags & eInterfaceStyleChanged)
	{
		interfaceStyle[eStyleNameSize - 1] = 0;
		ApplyInterfaceStyle(interfaceStyle);
		interfaceFlags &= ~eInterfaceStyleChanged;
	}
	LiveOptions.selectionFlags = selectionFlags & SelectionFlagsKept;
	if (selectionFlags & eSelectionShowTemperature)
	{
		LiveOptions.selectionFlags &= ~eSelectionShowClock;
	}
	if (autosaveInterval == 0)
	{
		LiveOptions.autosaveOn = 1;
		LiveOptions.autosaveInterval = DefaultAutosaveMinutes;
	}
	else
	{
		LiveOptions.autosaveOn = (selectionFlags & eSelectionAutosave) ? 1 : 0;
		LiveOptions.autosaveInterval = autosaveInterval > 0 ? autosaveInterval : DefaultAutosaveMinutes;
	}
	if (GameMode != eModeNetwork)
	{
		// A record from outside must not set a rate the game clock cannot keep.
		SetTickRate(static_cast<u32>(Clamp(gameSpeed, MinGameSpeed, MaxGameSpeed)));
	}
	LiveOptions.mouseScrollSpeed = mouseScrollSpeed;
	LiveOptions.keyScrollSpeed = keyScrollSpeed;
	LiveOptions.mouseSensitivity = mouseSensitivity;
	std::memcpy(LiveOptions.volumes, volumes, sizeof(volumes));
	LiveOptions.musicStreamVolume = volumes[0] / 4;
	LiveOptions.musicOn = (soundFlags & eSoundMusic) ? 1 : 0;
	LiveOptions.stereoSwapped = (soundFlags & eSoundStereoSwapped) ? 1 : 0;
	LiveOptions.netTicksPerTurn = netTicksPerTurn;
	LiveOptions.netKeepAlive = netKeepAlive;
	// The player's own bits (open, playing, ...) stay as they are.
	VideoPlayerState.flags = (VideoPlayerState.flags & ~VideoSettingsFlags) | (videoFlags & VideoSettingsFlags);
	std::memcpy(KeyBindings, shortcuts, sizeof(KeyBindings));
}

void CGameSettings::Encode(u8 (&out)[eSize]) const
{
	std::memset(out, 0, eSize);
	CRecordWriter writer(out);
	writer.U32(graphicsFlags);
	for (float value : gamma)
	{
		writer.F32(value);
	}
	writer.F32(tunnelLight);
	writer.I32(viewRange);
	writer.U32(interfaceFlags);
	writer.I32(0);
	writer.I32(panelPosition);
	writer.I32(messageLines);
	writer.I32(messagePeriod);
	writer.U32(selectionFlags);
	writer.F32(mouseScrollSpeed);
	writer.F32(keyScrollSpeed);
	writer.I32(gameSpeed);
	writer.U32(soundFlags);
	for (i32 volume : volumes)
	{
		writer.I32(volume);
	}
	writer.I32(netTicksPerTurn);
	writer.I32(netKeepAlive);
	writer.F32(mouseSensitivity);
	writer.U32(videoFlags);
	char style[eStyleNameSize] = {};
	std::strncpy(style, interfaceStyle, eStyleNameSize - 1);
	writer.Bytes(style, eStyleNameSize);
	writer.I32(autosaveInterval);
	for (const CKeyBinding& binding : shortcuts)
	{
		writer.I32(binding.set);
		writer.I32(binding.key);
		writer.I32(binding.modifier);
	}
}

void CGameSettings::Decode(const u8 (&in)[eSize])
{
	CRecordReader reader(in);
	graphicsFlags = reader.U32();
	for (float& value : gamma)
	{
		value = reader.F32();
	}
	tunnelLight = reader.F32();
	viewRange = reader.I32();
	interfaceFlags = reader.U32();
	reader.I32();
	panelPosition = reader.I32();
	messageLines = reader.I32();
	messagePeriod = reader.I32();
	selectionFlags = reader.U32();
	mouseScrollSpeed = reader.F32();
	keyScrollSpeed = reader.F32();
	gameSpeed = reader.I32();
	soundFlags = reader.U32();
	for (i32& volume : volumes)
	{
		volume = reader.I32();
	}
	netTicksPerTurn = reader.I32();
	netKeepAlive = reader.I32();
	mouseSensitivity = reader.F32();
	videoFlags = reader.U32();
	reader.Bytes(interfaceStyle, eStyleNameSize);
	// A name from a file need not be terminated.
	interfaceStyle[eStyleNameSize - 1] = 0;
	autosaveInterval = reader.I32();
	for (CKeyBinding& binding : shortcuts)
	{
		binding.set = reader.I32();
		binding.key = reader.I32();
		binding.modifier = reader.I32();
	}
}

void ResetLiveOptions()
{
	LiveOptions = SLiveOptions{};
	ApplyGraphics(0x5BE);
	ResetKeyBindings();
}

i32 ReadGameSettings(CStream& stream)
{
	u8 bytes[CGameSettings::eSize];
	stream.Read(bytes, sizeof(bytes));
	if (stream.status != CStream::eStatusGood)
	{
		return 0;
	}
	CGameSettings settings;
	settings.Decode(bytes);
	settings.interfaceFlags |= eInterfaceLayoutChanged | eInterfaceStyleChanged;
	settings.Apply();
	return 1;
}

i32 WriteGameSettings(CStream& stream)
{
	CGameSettings settings;
	settings.Collect();
	u8 bytes[CGameSettings::eSize];
	settings.Encode(bytes);
	stream.Write(bytes, sizeof(bytes));
	return stream.status == CStream::eStatusGood ? 1 : 0;
}
