/*
 * Checks that the game's settings record and the live options scattered over the subsystems agree
 * in both directions. Collect fills a record from the live variables, Encode turns it into a fixed
 * number of bytes, and Apply sends its values out to the variables; most tests go round this loop
 * and compare stored bytes, so a field lost on either way shows up as a byte offset. The live
 * options, the tick rate and the game mode are globals shared by the tests, so the fixture resets
 * them before and after each one. The last test swaps in a fake network link to see what Apply
 * sends instead of setting.
 */
#include "app/SettingsRecord.h"

#include "app/GameThread.h"
#include "app/Session.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "controller/ConsoleLines.h"
#include "controller/GameController.h"
#include "controller/MusicController.h"
#include "dialogs/ResearchDialog.h"
#include "engine/frame/FogMode.h"
#include "engine/object/ObjectShadows.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/view/View.h"
#include "interface/Interface.h"
#include "net/ControllerLink.h"
#include "net/OrderMessage.h"
#include "render/RenderDriver.h"
#include "sound/SoundOutput.h"
#include "sound/VideoPlayerState.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** Puts @p value little-endian at @p offset of @p bytes. */
void PutWord(std::vector<u8>& bytes, size_t offset, u32 value)
{
	// The vector must already reach offset + 4, because nothing here makes it grow.
	for (size_t i = 0; i < 4; ++i)
	{
		// The lowest byte goes first: 0x5BE is stored as BE, 05, 00, 00.
		bytes[offset + i] = static_cast<u8>(value >> (8 * i));
	}
}

/** The stored bytes of @p settings. */
std::vector<u8> Stored(const CGameSettings& settings)
{
	// Encode writes into a plain array of exactly eSize bytes; the copy in a vector lets tests
	// compare whole records with ==.
	u8 bytes[CGameSettings::eSize];
	settings.Encode(bytes);
	return std::vector<u8>(bytes, bytes + CGameSettings::eSize);
}

class SettingsRecordTest : public ::testing::Test
{
protected:
	// Front-end mode matters here: in a network game Apply leaves the tick rate alone, and the
	// tests that expect a new rate would fail.
	void SetUp() override
	{
		BuildShortcutIndex();
		ResetLiveOptions();
		SetTickRate(20);
		GameMode = eModeFrontEnd;
	}
	// The options are globals, so values applied by a test would otherwise reach the tests that
	// run after it.
	void TearDown() override
	{
		GameMode = eModeStartUp;
		ResetLiveOptions();
		SetTickRate(20);
	}

	/** A record that differs from the start values in every field. */
	static CGameSettings Unusual()
	{
		CGameSettings settings;
		// Collecting first gives every field a valid value, so a field not set below still holds
		// its live value and not an undefined one.
		settings.Collect();
		settings.graphicsFlags = eGraphicsFogBlack | eGraphicsTerrainShadows | eGraphicsSnow |
								 eGraphicsLowResolutionTextures | eGraphicsSideColourLights;
		settings.gamma[0] = 0.5f;
		settings.gamma[1] = 1.25f;
		settings.gamma[2] = 2.0f;
		settings.tunnelLight = 0.75f;
		settings.viewRange = 200;
		settings.interfaceFlags = eInterfaceAutoZoom | eInterfaceCamerasSwapped | eInterfaceToolbarTop |
								  eInterfaceMapBottomRight | eInterfaceLayoutChanged;
		settings.panelPosition = 2;
		settings.messageLines = 12;
		settings.messagePeriod = 300;
		settings.selectionFlags = 0x4 | 0x100 | 0x800 | 0x8000 | eSelectionShowTemperature;
		settings.mouseScrollSpeed = 2.0f;
		settings.keyScrollSpeed = 0.5f;
		settings.gameSpeed = 35;
		settings.soundFlags = eSoundStereoSwapped;
		for (i32 i = 0; i < 6; ++i)
		{
			// Six different values, 3, 13, 23, 33, 43 and 53, so that two volumes swapped on the
			// way would be noticed.
			settings.volumes[i] = 10 * i + 3;
		}
		settings.netTicksPerTurn = 4;
		settings.netKeepAlive = 90;
		settings.mouseSensitivity = 3.0f;
		settings.videoFlags = 3;
		std::strcpy(settings.interfaceStyle, "InterfaceLCsolid");
		// Added with |= because the layout bits set further up must stay.
		settings.interfaceFlags |= eInterfaceStyleChanged;
		settings.autosaveInterval = 17;
		// One binding with both codes set and one with both zero, so that either kind has to
		// survive the round trip.
		settings.shortcuts[5] = CKeyBinding{1, 0x2C, 0x1D};
		settings.shortcuts[169] = CKeyBinding{1, 0, 0};
		return settings;
	}
};
} // namespace

// The expected record is built by hand from zeros, so each byte that is not listed must be stored
// as 0. Changing a start value or moving a field breaks this test, and would also change how
// stored records are read.
TEST_F(SettingsRecordTest, StartValuesAreStoredByteForByte)
{
	CGameSettings settings;
	settings.Collect();
	std::vector<u8> expected(CGameSettings::eSize, 0);
	// Words are listed by byte offset. Floating-point fields appear as their IEEE bit patterns:
	// 0x3F800000 is 1.0f.
	const struct
	{
		size_t offset;
		u32 value;
	} words[] = {
		{0, 0x5BE}, {4, 0x3F800000}, {8, 0x3F800000},  {12, 0x3F800000}, {16, 0x3E99999A}, {20, 50},         {24, 0x81},
		{32, 1},    {36, 1},         {40, 8},          {44, 0xB565B},    {48, 0x3F800000}, {52, 0x3F800000}, {56, 20},
		{60, 2},    {64, 102},       {68, 204},        {72, 102},        {76, 127},        {80, 127},        {84, 127},
		{88, 2},    {92, 40},        {96, 0x3F800000}, {100, 0},         {164, 5},
	};
	for (const auto& word : words)
	{
		PutWord(expected, word.offset, word.value);
	}
	for (i32 i = 0; i < ShortcutCount; ++i)
	{
		// Each shortcut takes three words, 12 bytes, from offset 168 on: shortcut 2 has its words
		// at 192, 196 and 200.
		PutWord(expected, 168 + 12 * static_cast<size_t>(i), 1);
		PutWord(expected, 172 + 12 * static_cast<size_t>(i), static_cast<u32>(ShortcutTable[i].defaultKey));
		PutWord(expected, 176 + 12 * static_cast<size_t>(i), static_cast<u32>(ShortcutTable[i].defaultModifier));
	}
	const std::vector<u8> stored = Stored(settings);
	for (size_t i = 0; i < expected.size(); ++i)
	{
		// The assertion ends the test at the first wrong byte, which keeps one shifted field from
		// reporting hundreds of failures.
		ASSERT_EQ(stored[i], expected[i]) << "byte " << i;
	}

	std::strcpy(settings.interfaceStyle, "InterfaceEDsolid");
	const std::vector<u8> named = Stored(settings);
	// The 17 bytes are the sixteen characters of the name and its terminator.
	EXPECT_EQ(std::memcmp(named.data() + 104, "InterfaceEDsolid\0", 17), 0);
	// The name field runs from 104 to 163, as the next word starts at 164; its last byte has to
	// stay 0 even for the longest name.
	EXPECT_EQ(named[163], 0) << "the name keeps its terminator";
}

TEST_F(SettingsRecordTest, CollectAfterApplyGivesTheSameRecord)
{
	CGameSettings applied = Unusual();
	// Taken before Apply, which changes the record it is called on.
	CGameSettings copy = applied;
	applied.Apply();
	EXPECT_EQ(applied.interfaceFlags & (eInterfaceLayoutChanged | eInterfaceStyleChanged), 0u)
		<< "applying clears the transient bits";
	EXPECT_EQ(LiveOptions.layoutRequests, 1);
	// The first volume is 3, and the division is in whole numbers, so 0 is expected.
	EXPECT_EQ(LiveOptions.musicStreamVolume, 3 / 4);
	EXPECT_EQ(IsRenderOptionOn(1), 1);
	EXPECT_EQ(IsRenderOptionOn(0), 0);
	EXPECT_EQ(GetTickRate(), 35u);

	CGameSettings collected;
	collected.Collect();
	// Collect can't bring back the two bits that Apply dropped, so they are taken out of the
	// expected record too.
	copy.interfaceFlags &= ~(eInterfaceLayoutChanged | eInterfaceStyleChanged);
	const std::vector<u8> want = Stored(copy);
	const std::vector<u8> got = Stored(collected);
	for (size_t i = 0; i < want.size(); ++i)
	{
		ASSERT_EQ(got[i], want[i]) << "byte " << i;
	}

	// Stored and read back through a stream, the record applies alike, and the reader re-lays the interface.
	u8* buffer = nullptr;
	u32 size = 0;
	{
		CMemoryStream out(&buffer, &size, CStreamBase::eModeWrite);
		EXPECT_EQ(WriteGameSettings(out), 1);
	}
	ASSERT_EQ(size, CGameSettings::eSize);
	// Back to the start values and no layout request, so whatever is found below can have come
	// only from the stream.
	ResetLiveOptions();
	{
		CMemoryStream in(&buffer, &size, CStreamBase::eModeRead);
		EXPECT_EQ(ReadGameSettings(in), 1);
	}
	EXPECT_EQ(LiveOptions.layoutRequests, 1) << "reading always re-lays the interface";
	// Panel position 2 sits in the two lowest bits of the interface's own flags.
	EXPECT_EQ(InterfaceFlags & 3u, 2u);
	collected.Collect();
	EXPECT_EQ(Stored(collected), want);
	FreeMemory(buffer);
}

TEST_F(SettingsRecordTest, ApplyKeepsWhatTheRecordCannotSet)
{
	const struct
	{
		float red, green, blue;
		// Whether Apply accepts the three values: one channel at 0.09 refuses the whole set, while
		// exactly 0.1 in each is accepted.
		bool taken;
	} gammas[] = {{0.0f, 0.0f, 0.0f, false}, {0.5f, 0.09f, 0.5f, false}, {0.1f, 0.1f, 0.1f, true}};
	for (const auto& g : gammas)
	{
		ResetLiveOptions();
		CGameSettings settings;
		settings.Collect();
		settings.gamma[0] = g.red;
		settings.gamma[1] = g.green;
		settings.gamma[2] = g.blue;
		settings.Apply();
		// A refused set leaves green at its start value, 1.0, even where the red and blue given
		// were acceptable.
		EXPECT_EQ(GammaGreen, g.taken ? g.green : 1.0f) << g.red << " " << g.green << " " << g.blue;
	}

	CGameSettings settings;
	settings.Collect();
	settings.autosaveInterval = 0;
	// With the autosave bit cleared, only the interval of 0 can be what switches autosave on.
	settings.selectionFlags &= ~eSelectionAutosave;
	settings.Apply();
	EXPECT_EQ(LiveOptions.autosaveOn, 1) << "an unset interval switches autosave on";
	EXPECT_EQ(LiveOptions.autosaveInterval, 5);
	// Unlike 0, a negative interval does not switch autosave on: the cleared bit decides, and the
	// interval stays 5.
	settings.autosaveInterval = -3;
	settings.Apply();
	EXPECT_EQ(LiveOptions.autosaveOn, 0);
	EXPECT_EQ(LiveOptions.autosaveInterval, 5);

	// The video player's flag word takes the two option bits and keeps its own.
	VideoPlayerState.flags = VideoPlayerOpen | VideoPlayerLarge;
	// Every bit but the lowest is set. The large bit goes, the subtitles bit comes, the open bit
	// stays, and none of the other bits gets through.
	settings.videoFlags = 0xFFFFFFFE;
	settings.Apply();
	EXPECT_EQ(VideoPlayerState.flags, VideoPlayerOpen | VideoPlayerSubtitles);
	settings.Collect();
	// The open bit is the player's state and not an option, so it is not collected.
	EXPECT_EQ(settings.videoFlags, VideoPlayerSubtitles);
	VideoPlayerState.Reset();

	GameMode = eModeNetwork;
	settings.gameSpeed = 40;
	settings.Apply();
	EXPECT_EQ(GetTickRate(), 20u) << "a network game keeps its tick rate";
	GameMode = eModeFrontEnd;
	settings.gameSpeed = 0;
	settings.Apply();
	EXPECT_EQ(GetTickRate(), 5u) << "a speed from a file is held to the playable range";
}

TEST_F(SettingsRecordTest, ACutRecordIsNotApplied)
{
	// One byte short, and filled with 0xFF so that a partly applied record would be likely to show
	// in the checks below.
	std::vector<u8> bytes(CGameSettings::eSize - 1, 0xFF);
	u8* buffer = static_cast<u8*>(AllocZeroed(bytes.size()));
	std::memcpy(buffer, bytes.data(), bytes.size());
	u32 size = static_cast<u32>(bytes.size());
	CMemoryStream in(&buffer, &size, CStreamBase::eModeRead);
	EXPECT_EQ(ReadGameSettings(in), 0);
	EXPECT_EQ(LiveOptions.layoutRequests, 0);
	EXPECT_EQ(GetTickRate(), 20u);
	FreeMemory(buffer);
}

// Guards the fault where applying a record wrote a copy of its own that nothing outside the options read: each option
// reaches the variable of the subsystem that acts on it, and collecting reads it back from there.
TEST_F(SettingsRecordTest, EachOptionChangesTheVariableItNames)
{
	// Each entry pairs an edit of the record with a check of the variable that should follow it;
	// the check must fail on the start values.
	const struct
	{
		const char* name;
		std::function<void(CGameSettings&)> change;
		std::function<bool()> changed;
	} options[] = {
		{"MusicVolume", [](CGameSettings& r) { r.volumes[0] = 7; }, [] { return MusicVolume == 7; }},
		{"SoundFxVolume", [](CGameSettings& r) { r.volumes[1] = 8; }, [] { return SoundFxVolume == 8; }},
		{"UnitSpeechVolume", [](CGameSettings& r) { r.volumes[2] = 9; }, [] { return UnitSpeechVolume == 9; }},
		{"BuildingsSpeechVolume", [](CGameSettings& r) { r.volumes[3] = 10; },
		 [] { return BuildingsSpeechVolume == 10; }},
		{"InterfaceSoundVolume", [](CGameSettings& r) { r.volumes[4] = 11; },
		 [] { return InterfaceSoundVolume == 11; }},
		{"EnvironmentSoundVolume", [](CGameSettings& r) { r.volumes[5] = 12; },
		 [] { return EnvironmentSoundVolume == 12; }},
		{"FogMode", [](CGameSettings& r) { r.graphicsFlags = (r.graphicsFlags & ~0x3u) | eGraphicsFogBlack; },
		 [] { return FogMode == 1; }},
		{"ShowLights (light cones)", [](CGameSettings& r) { r.graphicsFlags &= ~eGraphicsLightCones; },
		 [] { return ShowLights == 0; }},
		{"ShowShadows (object shadows)", [](CGameSettings& r) { r.graphicsFlags &= ~eGraphicsObjectShadows; },
		 [] { return ShowShadows == 0; }},
		{"TerrainViewDistance", [](CGameSettings& r) { r.viewRange = 120; },
		 [] { return TerrainViewDistance == 120.0f; }},
		{"edge scrolling speed", [](CGameSettings& r) { r.mouseScrollSpeed = 2.25f; },
		 [] { return Interface.edgeScrollSpeed == 2.25f; }},
		{"keyboard scrolling speed", [](CGameSettings& r) { r.keyScrollSpeed = 3.5f; },
		 [] { return Interface.keyboardMoveSpeed == 3.5f; }},
		{"panel side (InterfaceFlags)",
		 [](CGameSettings& r)
		 {
			 r.panelPosition = 3;
			 r.interfaceFlags |= eInterfaceLayoutChanged;
		 },
		 [] { return (InterfaceFlags & 3u) == 3u; }},
		{"toolbar and map corner (InterfaceFlags)",
		 [](CGameSettings& r)
		 { r.interfaceFlags |= eInterfaceToolbarTop | eInterfaceMapBottomRight | eInterfaceLayoutChanged; },
		 [] { return (InterfaceFlags & 0xCu) == 4u; }},
		{"gamma", [](CGameSettings& r) { r.gamma[0] = r.gamma[1] = r.gamma[2] = 2.0f; },
		 [] { return GammaRed == 2.0f && GammaGreen == 2.0f && GammaBlue == 2.0f; }},
		{"MusicEnabled", [](CGameSettings& r) { r.soundFlags &= ~eSoundMusic; }, [] { return MusicEnabled == 0; }},
		{"stereo swap", [](CGameSettings& r) { r.soundFlags |= eSoundStereoSwapped; },
		 [] { return IsStereoReversed(0) == 1; }},
		{"show temperature",
		 [](CGameSettings& r)
		 { r.selectionFlags = (r.selectionFlags & ~eSelectionShowClock) | eSelectionShowTemperature; },
		 [] { return GetShowTemperature() == 1 && GetShowClock() == 0; }},
		{"pause in research", [](CGameSettings& r) { r.selectionFlags |= 0x8000; },
		 [] { return GetPauseInResearchDialog() == 1; }},
		{"isometric selection", [](CGameSettings& r) { r.selectionFlags |= 0x100; },
		 [] { return GetProjectedSelectionOption() == 1; }},
		{"research tool tips", [](CGameSettings& r) { r.selectionFlags &= ~0x400u; },
		 [] { return ResearchDialogOptions.toolTips == 0; }},
		{"research scrollers", [](CGameSettings& r) { r.selectionFlags |= 0x800; },
		 [] { return ResearchDialogOptions.scrollersOnlyIfNeeded == 1; }},
	};
	// A renderer that draws the environmental fog, so that the start record's fog bit stays as it is.
	i32 (*savedFog)() = CRenderDriver::HasFogCoordinates;
	CRenderDriver::HasFogCoordinates = [] { return 1; };
	GammaAvailable = 0;
	for (const auto& option : options)
	{
		ResetLiveOptions();
		// A check that already holds before Apply would prove nothing about the option.
		ASSERT_FALSE(option.changed()) << option.name << " starts changed";
		CGameSettings settings;
		settings.Collect();
		option.change(settings);
		// Copied before Apply, which clears the transient bits in settings itself.
		CGameSettings wanted = settings;
		wanted.interfaceFlags &= ~(eInterfaceLayoutChanged | eInterfaceStyleChanged);
		const std::vector<u8> want = Stored(wanted);
		settings.Apply();
		EXPECT_TRUE(option.changed()) << option.name;
		CGameSettings collected;
		collected.Collect();
		const std::vector<u8> got = Stored(collected);
		// The first difference is its byte offset in the record, which tells which field went
		// astray.
		const auto differs = std::mismatch(got.begin(), got.end(), want.begin());
		EXPECT_EQ(differs.first, got.end())
			<< option.name << " is collected from where it lives; byte " << (differs.first - got.begin()) << " differs";
	}
	CRenderDriver::HasFogCoordinates = savedFog;
}

namespace
{
/** A network session as the controller sees it: what the controller sends is kept. */
class CSentOrdersLink : public CControllerLink
{
public:
	// Running without the client bit makes this machine the host; each case sets its own value.
	u32 flags = eSessionRunning;
	std::vector<SOrderMessage> sent;
	u32 SessionFlags() override { return flags; }
	void QueueNetworkMessage(const u8* message, u32 length) override
	{
		SOrderMessage order;
		// Messages that do not parse as orders are dropped, so the list holds orders alone.
		if (ReadOrderMessage(message, length, order) == 1)
		{
			sent.push_back(order);
		}
	}
};
} // namespace

// Applied during a network game, a changed turn length or keep-alive interval goes out as the host's order (which
// every machine then executes at one turn) instead of being set on this machine alone.
TEST_F(SettingsRecordTest, ChangedNetworkValuesInAGameGoOutAsTheHostsOrders)
{
	struct SCase
	{
		const char* name;
		int mode;
		u32 flags;
		i32 ticksPerTurn;
		i32 keepAlive;
		std::vector<std::pair<u16, i32>> orders; ///< kind, value
	};
	// The start values are 2 and 40, and only a value that differs from them is sent: 5 with 40
	// gives the single order 158, while 4 with 90 gives 158 and then 159.
	const SCase cases[] = {
		{"host, both changed", eModeNetwork, eSessionRunning, 4, 90, {{158, 4}, {159, 90}}},
		{"host, only the turn length", eModeNetwork, eSessionRunning, 5, 40, {{158, 5}}},
		{"host, nothing changed", eModeNetwork, eSessionRunning, 2, 40, {}},
		{"host, a value below 1 is not sent", eModeNetwork, eSessionRunning, 0, -3, {}},
		{"client", eModeNetwork, eSessionRunning | eSessionClient, 4, 90, {}},
		{"front end", eModeFrontEnd, eSessionRunning, 4, 90, {}},
	};
	CGameController* previous = GameController;
	GameController = new CGameController;
	CSentOrdersLink link;
	SetControllerLink(&link);
	for (const SCase& test : cases)
	{
		ResetLiveOptions();
		// The expected orders rest on these two start values, so a change of them is reported here
		// first.
		ASSERT_EQ(LiveOptions.netTicksPerTurn, 2);
		ASSERT_EQ(LiveOptions.netKeepAlive, 40);
		GameMode = test.mode;
		link.flags = test.flags;
		link.sent.clear();
		CGameSettings settings;
		settings.Collect();
		settings.netTicksPerTurn = test.ticksPerTurn;
		settings.netKeepAlive = test.keepAlive;
		settings.Apply();
		std::vector<std::pair<u16, i32>> orders;
		for (const SOrderMessage& order : link.sent)
		{
			orders.emplace_back(order.kind, order.words[0]);
		}
		// Comparing the whole lists checks the number of orders and their sequence as well as
		// kinds and values.
		EXPECT_EQ(orders, test.orders) << test.name;
		// This holds in every case, even for a client and for the value 0, which is kept though
		// not sent.
		EXPECT_EQ(LiveOptions.netTicksPerTurn, test.ticksPerTurn) << test.name << ": the options keep the choice";
	}
	// The link is a local object, so the global pointer to it must be cleared before the test
	// returns.
	SetControllerLink(nullptr);
	(void)DeleteGameController();
	GameController = previous;
}
