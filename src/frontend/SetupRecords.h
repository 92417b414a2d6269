/** @file
 * The two records that the machines of a network game publish as their player data while the game is set up: the
 * host's settings (`HostSetupRecord`) and each client's request (`SetupRequest`). This is their one byte layout:
 * little-endian integers, GUIDs as they lie in memory, strings as a u32 byte count and the bytes.
 *
 * Readers take the whole published data, whatever its length (the session layer hands it over whole), up to
 * MaxSetupRecordSize; a host with many players, long names and a large option block is read like any other.
 * Anything that does not parse is refused as a whole.
 */
#pragma once

#include "base/Guid.h"
#include "platform/Types.h"

#include <string>
#include <vector>

/** Slots of the set-up screens (start points 0..14; a 16th start point has no slot). */
constexpr i32 SetupSlots = 15;
/** Largest record a reader accepts; larger data is refused unread. */
constexpr size_t MaxSetupRecordSize = 64 * 1024;

/** `HostSetupState`: the record's meaning. Bit 0 may be set beside the ordinary and start values. */
enum EHostSetupState : u32
{
	eHostSetupOrdinary = 0,
	eHostSetupRandomPositions = 1,
	eHostSetupStart = 2,
	eHostSetupLeft = 4,
	eHostSetupCountdown = 0x400,
};

/** Slot values of an ordinary host record. */
enum ESetupSlotValue : i32
{
	eSlotNoStartPoint = -1,
	eSlotOpen = 0,
	eSlotClosed = 1,
	/** 2..255: computer player (value - 2 its script's index). */
	eSlotFirstComputer = 2,
	/** 256 + i: the human of the host's player table entry i. */
	eSlotFirstHuman = 256,
};

/** The host's settings. */
struct SHostSetupRecord
{
	struct SPlayer
	{
		u32 id = 0;
		std::string name;
	};
	struct STransfer
	{
		u32 player = 0;
		u32 sendId = 0;
	};

	/** The state without the random-positions bit: what clients compare. */
	[[nodiscard]] u32 Phase() const { return state & ~static_cast<u32>(eHostSetupRandomPositions); }

	GUID programId{};
	std::string gameTypeName;
	std::string levelName;
	GUID gameTypeFile{};
	GUID levelFile{};
	GUID landFile{};
	u32 state = eHostSetupOrdinary;
	/** Ordinary record: slot values; start record: the slot starting at the k-th start position in use, else -1. */
	i32 slots[SetupSlots] = {};
	/** Ordinary record: race rows (0..6, 255 none); start record: the drawn races (1..3). */
	u8 races[SetupSlots] = {};
	/** The game-type script instance's variable block (empty without an instance). */
	std::vector<u8> optionData;
	/** Every player of the host's table, in table order; ids are never 0. */
	std::vector<SPlayer> players;
	/** Tail of every record but the start record: the host's pending transfers. */
	std::vector<STransfer> transfers;
	/** Tail of the start record: the turn protocol's resend interval and ticks per turn, and the tick rate. */
	u32 resendInterval = 0;
	u32 ticksPerTurn = 0;
	u32 tickRate = 0;
};

/** The record of the host's Back (eHostSetupLeft) or of the countdown: only the program id and the state. */
[[nodiscard]] SHostSetupRecord MakeHostNoticeRecord(const GUID& programId, u32 state);

/** The bytes of @p record. A player id 0 (which would end the list early) is refused: empty result. */
[[nodiscard]] std::vector<u8> WriteHostSetupRecord(const SHostSetupRecord& record);
/**
 * Reads the bytes of a host record into @p out: 1, or 0 when they do not parse (short, a length past the end, larger
 * than MaxSetupRecordSize). A record of the host's Back is accepted once its state is read: clients leave on it
 * whatever follows.
 */
[[nodiscard]] i32 ReadHostSetupRecord(const u8* data, size_t size, SHostSetupRecord& out);

/** Request codes of a client. */
enum ESetupRequestCode : u32
{
	eRequestTakeSlot = 1,
	eRequestFile = 2,
	eRequestReady = 4,
	eRequestCancel = 8,
	eRequestKeepAlive = 0x10,
	eRequestHello = 0x20,
	eRequestScriptFile = 0x102,
};

/** A client's request. */
struct SSetupRequest
{
	u32 player = 0;
	u32 code = 0;
	/** eRequestTakeSlot and eRequestHello: the asked slot (negative only vacates) and race row. */
	i8 slot = 0;
	i8 race = 0;
	/** eRequestFile and eRequestScriptFile: the file asked for. */
	GUID file{};
};

[[nodiscard]] std::vector<u8> WriteSetupRequest(const SSetupRequest& request);
/** 1, or 0 when the bytes are short for their code or larger than MaxSetupRecordSize. An unknown code reads as its
 * two words alone (the host ignores it). */
[[nodiscard]] i32 ReadSetupRequest(const u8* data, size_t size, SSetupRequest& out);
