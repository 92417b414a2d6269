#include "app/SettingsRecord.h"

#include "app/GameThread.h"
#include "app/Session.h"
#include "base/Stream.h"
#include "controller/ConsoleLines.h"
#include "controller/GameController.h"
#include "controller/MusicController.h"
#include "dialogs/ResearchDialog.h"
#include "engine/frame/FogMode.h"
#include "engine/object/ObjectShadows.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/view/View.h"
#include "interface/Interface.h"
#include "interface/MessageList.h"
#include "net/GameSpeed.h"
#include "render/RenderDriver.h"
#include "sound/SoundOutput.h"
#include "sound/VideoPlayerState.h"

#include <cstring>
#include <iterator>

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
/** The switches of the 3D engine's object passes, by graphics flag. */
i32* const EngineSwitches[] = {&ShowShadows, &ShowLights};
constexpr u32 EngineSwitchFlags[] = {eGraphicsObjectShadows, eGraphicsLightCones};
/** Interface flags kept in the live interface word. */
constexpr u32 LiveInterfaceFlags =
	eInterfaceCompass | eInterfaceAutoZoom | eInterfaceCamerasSwapped | eInterfaceCommandList;
/** Selection and information flags with a meaning, less the autosave switch (the session's own option). */
constexpr u32 SelectionFlagsKept = 0x7DF7F;
/** Selection and information flags whose live value another subsystem holds. */
constexpr u32 SelectionIsometric = 0x100;
constexpr u32 SelectionResearchToolTips = 0x400;
constexpr u32 SelectionScrollersOnlyIfNeeded = 0x800;
constexpr u32 SelectionPauseInConstruction = 0x4000;
constexpr u32 SelectionPauseInResearch = 0x8000;
constexpr u32 SelectionPauseInUpgrade = 0x10000;
/** The six volumes of the sound output, in the record's order. */
i32* const Volumes[6] = {&MusicVolume,           &SoundFxVolume,        &UnitSpeechVolume,
						 &BuildingsSpeechVolume, &InterfaceSoundVolume, &EnvironmentSoundVolume};
/** Their start values. */
constexpr i32 StartVolumes[6] = {102, 204, 102, 127, 127, 127};
/** The view distance of the terrain when the program starts. */
constexpr float StartViewDistance = 50.0f;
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
		SetFogMode(1);
	}
	else if (flags & eGraphicsFogEnvironmental)
	{
		SetFogMode(2);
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
	LiveOptions.engineSwitches = flags & eGraphicsSideColourLights;
	for (size_t i = 0; i < std::size(EngineSwitches); ++i)
	{
		*EngineSwitches[i] = (flags & EngineSwitchFlags[i]) ? 1 : 0;
	}
}

void ApplyInterfaceStyle(const char* name)
{
	const char* style = GameInterfaceSetName(name);
	std::memset(LiveOptions.interfaceStyle, 0, sizeof(LiveOptions.interfaceStyle));
	std::memcpy(LiveOptions.interfaceStyle, style, strnlen(style, sizeof(LiveOptions.interfaceStyle) - 1));
	if (GameMode < eModeFrontEnd)
	{
		++LiveOptions.styleRequests;
	}
}
/** The selection and information flags of the live values held elsewhere. */
u32 CollectSelectionFlags()
{
	u32 flags = LiveOptions.selectionFlags & SelectionFlagsKept &
				~(SelectionIsometric | SelectionResearchToolTips | SelectionScrollersOnlyIfNeeded |
				  SelectionPauseInConstruction | SelectionPauseInResearch | SelectionPauseInUpgrade |
				  eSelectionShowClock | eSelectionShowTemperature);
	flags |= GetProjectedSelectionOption() ? SelectionIsometric : 0;
	flags |= ResearchDialogOptions.toolTips ? SelectionResearchToolTips : 0;
	flags |= ResearchDialogOptions.scrollersOnlyIfNeeded ? SelectionScrollersOnlyIfNeeded : 0;
	flags |= GetPauseInConstructionDialog() ? SelectionPauseInConstruction : 0;
	flags |= GetPauseInResearchDialog() ? SelectionPauseInResearch : 0;
	flags |= GetPauseInUpgradeDialog() ? SelectionPauseInUpgrade : 0;
	flags |= GetShowTemperature() ? eSelectionShowTemperature : (GetShowClock() ? eSelectionShowClock : 0);
	return flags;
}

/** Sets the selection and information switches that other subsystems hold. */
void ApplySelectionFlags(u32 flags)
{
	LiveOptions.selectionFlags = flags & SelectionFlagsKept;
	SetProjectedSelectionOption((flags & SelectionIsometric) ? 1 : 0);
	ResearchDialogOptions.toolTips = (flags & SelectionResearchToolTips) ? 1 : 0;
	ResearchDialogOptions.scrollersOnlyIfNeeded = (flags & SelectionScrollersOnlyIfNeeded) ? 1 : 0;
	SetPauseInConstructionDialog((flags & SelectionPauseInConstruction) ? 1 : 0);
	SetPauseInResearchDialog((flags & SelectionPauseInResearch) ? 1 : 0);
	SetPauseInUpgradeDialog((flags & SelectionPauseInUpgrade) ? 1 : 0);
	if (flags & eSelectionShowTemperature)
	{
		SetShowTemperature(1);
		SetShowClock(0);
		LiveOptions.selectionFlags &= ~eSelectionShowClock;
	}
	else if (flags & eSelectionShowClock)
	{
		SetShowTemperature(0);
		SetShowClock(1);
	}
	else
	{
		SetShowTemperature(0);
		SetShowClock(0);
	}
}

void ApplyStereoSwap(i32 on)
{
	if (on)
	{
		SetStereoReversed(0);
	}
	else
	{
		ClearStereoReversed(0);
	}
}
} // namespace

void SetLiveGamma(const float (&gamma)[3])
{
	GammaRed = gamma[0];
	GammaGreen = gamma[1];
	GammaBlue = gamma[2];
	if (GammaAvailable && CRenderDriver::SetGamma)
	{
		(void)CRenderDriver::SetGamma(gamma[0], gamma[1], gamma[2]);
	}
}

void SetLiveMusicVolume(i32 volume)
{
	MusicVolume = volume;
	LiveOptions.musicStreamVolume = volume / 4;
}

u32 AutosavePeriod(u32 tickRate)
{
	if (!LiveOptions.autosaveOn || LiveOptions.autosaveInterval <= 0)
	{
		return 0;
	}
	return tickRate * static_cast<u32>(LiveOptions.autosaveInterval) * 60u;
}

void CGameSettings::Collect()
{
	*this = CGameSettings{};
	graphicsFlags = FogMode == 1 ? eGraphicsFogBlack : FogMode == 2 ? eGraphicsFogEnvironmental : 0;
	for (const auto& entry : RenderOptionFlags)
	{
		graphicsFlags |= IsRenderOptionOn(entry.option) ? entry.flag : 0;
	}
	graphicsFlags |= LiveOptions.engineSwitches & eGraphicsSideColourLights;
	for (size_t i = 0; i < std::size(EngineSwitches); ++i)
	{
		graphicsFlags |= *EngineSwitches[i] ? EngineSwitchFlags[i] : 0;
	}
	gamma[0] = GammaRed;
	gamma[1] = GammaGreen;
	gamma[2] = GammaBlue;
	tunnelLight = LiveOptions.tunnelLight;
	viewRange = static_cast<i32>(TerrainViewDistance);
	// The interface's layout word: the panel side in bits 0-1, the map's far corner in bit 2, the bar at the bottom
	// in bit 3.
	interfaceFlags = (LiveOptions.interfaceFlags & LiveInterfaceFlags) |
					 ((InterfaceFlags & 8u) ? 0 : eInterfaceToolbarTop) |
					 ((InterfaceFlags & 4u) ? eInterfaceMapBottomRight : 0);
	panelPosition = static_cast<i32>(InterfaceFlags & 3u);
	messageLines = LiveOptions.messageLines;
	messagePeriod = LiveOptions.messagePeriod;
	selectionFlags = CollectSelectionFlags() | (LiveOptions.autosaveOn ? eSelectionAutosave : 0);
	autosaveInterval = LiveOptions.autosaveInterval;
	mouseScrollSpeed = Interface.edgeScrollSpeed;
	keyScrollSpeed = Interface.keyboardMoveSpeed;
	gameSpeed = static_cast<i32>(GetTickRate());
	soundFlags = (MusicEnabled ? eSoundMusic : 0) | (IsStereoReversed(0) ? eSoundStereoSwapped : 0);
	for (i32 i = 0; i < 6; ++i)
	{
		volumes[i] = *Volumes[i];
	}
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
		SetLiveGamma(gamma);
	}
	LiveOptions.tunnelLight = tunnelLight;
	TerrainViewDistance = static_cast<float>(viewRange);
	LiveOptions.detailFactor = 0.5f;
	if (GameMode != eModeEditor && (interfaceFlags & eInterfaceLayoutChanged))
	{
		SetInterfaceLayout((interfaceFlags & eInterfaceToolbarTop) ? 0 : 1, panelPosition & 3,
						   (interfaceFlags & eInterfaceMapBottomRight) ? 1 : 0);
		++LiveOptions.layoutRequests;
		interfaceFlags &= ~eInterfaceLayoutChanged;
	}
	SetMessageListSettings(messageLines, messagePeriod);
	LiveOptions.interfaceFlags = interfaceFlags & LiveInterfaceFlags;
	if (interfaceFlags & eInterfaceStyleChanged)
	{
		interfaceStyle[eStyleNameSize - 1] = 0;
		ApplyInterfaceStyle(interfaceStyle);
		interfaceFlags &= ~eInterfaceStyleChanged;
	}
	ApplySelectionFlags(selectionFlags);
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
	// A record from outside must not set a rate the game clock cannot keep; a network game keeps its rate.
	(void)SetGameSpeed(Clamp(gameSpeed, MinGameSpeed, MaxGameSpeed));
	Interface.edgeScrollSpeed = mouseScrollSpeed;
	Interface.keyboardMoveSpeed = keyScrollSpeed;
	LiveOptions.mouseSensitivity = mouseSensitivity;
	for (i32 i = 0; i < 6; ++i)
	{
		*Volumes[i] = volumes[i];
	}
	SetLiveMusicVolume(volumes[0]);
	const i32 musicOn = (soundFlags & eSoundMusic) ? 1 : 0;
	// Only a change reaches the music: applying the same record again does not restart the playing list.
	if (musicOn != MusicEnabled)
	{
		SetMusicEnabled(musicOn);
	}
	ApplyStereoSwap((soundFlags & eSoundStereoSwapped) ? 1 : 0);
	// During a game a changed network value travels as an order, so that every machine takes it at the same turn
	// (the controller sends it only from the host of a network game).
	if (GameMode < eModeFrontEnd && GameController)
	{
		if (netTicksPerTurn > 0 && netTicksPerTurn != LiveOptions.netTicksPerTurn)
		{
			GameController->SendTicksPerTurn(static_cast<u32>(netTicksPerTurn));
		}
		if (netKeepAlive > 0 && netKeepAlive != LiveOptions.netKeepAlive)
		{
			GameController->SendKeepAliveInterval(static_cast<u32>(netKeepAlive));
		}
	}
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
	std::memcpy(style, interfaceStyle, strnlen(interfaceStyle, eStyleNameSize - 1));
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
	// The start value, whatever the renderer can draw: loading a terrain chooses again.
	FogMode = 2;
	const float one[3] = {1.0f, 1.0f, 1.0f};
	SetLiveGamma(one);
	TerrainViewDistance = StartViewDistance;
	Interface.edgeScrollSpeed = 1.0f;
	Interface.keyboardMoveSpeed = 1.0f;
	// Panel at the bottom, map top left, bar at the bottom.
	InterfaceFlags = (InterfaceFlags & ~0xFu) | 8u | 1u;
	for (i32 i = 0; i < 6; ++i)
	{
		*Volumes[i] = StartVolumes[i];
	}
	MusicEnabled = 1;
	ApplyStereoSwap(0);
	ApplySelectionFlags(SLiveOptions{}.selectionFlags);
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
	ApplyStoredGameSettings(bytes);
	return 1;
}

void ApplyStoredGameSettings(const u8 (&bytes)[CGameSettings::eSize])
{
	CGameSettings settings;
	settings.Decode(bytes);
	settings.interfaceFlags |= eInterfaceLayoutChanged | eInterfaceStyleChanged;
	settings.Apply();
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
