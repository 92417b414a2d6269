/** @file
 * The game messages of network games that carry the players' orders: the order message (type 0) and the unit-design
 * messages (types 1 and 2). Little-endian records, written and read here and nowhere else.
 *
 * Order message: type (byte 0), total length (u32 at 4), the sender's player index (byte 8, informational), the
 * command kind (u16 at 12), the six parameter bytes (14..19), the three 32-bit parameters (20..31), the target's
 * object id (u32 at 32, 0 none), the unit count (i16 at 36: n ids follow at 40, or -1 for the sender's previous
 * units). Kind 291 keeps its 16-byte identifier over bytes 14..29.
 *
 * Unit-design message: type (1 added, 2 removed), length 91 + n, the sender's index, the design number (12), chassis
 * (16), flags, build time and cost (20..31), shield level (32), script GUID (36..51), four (part, sub-part) pairs
 * (52..83), the name's length n (84) and its bytes (88..), three unused bytes.
 *
 * The readers take bytes from peers: every length and count is checked against what arrived, and a message that
 * fails a check is refused whole. Pure functions; any thread.
 */
#pragma once

#include "base/Guid.h"
#include "platform/Types.h"

#include <vector>

class CCommand;
class CUnitDesign;

/** Message types of the controller's game messages. */
enum : u8
{
	eMessageOrder = 0,
	eMessageDesignAdded = 1,
	eMessageDesignRemoved = 2,
	eMessageLastContent = 6, ///< types 3..6 belong to the content exchange
	eMessageStateCheck = 7,  ///< a machine's hash of the shared state at a tick; the controller ignores it and above
};

/** The bytes of a state-check message: type (byte 0), length (u32 at 4), the tick (u32 at 8), the hash (u64 at 12). */
constexpr u32 StateCheckLength = 20;

/** A state-check message as read. */
struct SStateCheck
{
	u32 tick = 0;
	u64 hash = 0;
};

/** Writes the state-check message of @p check into @p buffer (resized to StateCheckLength); answers the length. */
u32 WriteStateCheckMessage(std::vector<u8>& buffer, const SStateCheck& check);
/** Reads a state-check message of @p length bytes: 1 with @p out filled, 0 (refused) unless the type byte is 7 and the
 * length field and @p length are both StateCheckLength. */
[[nodiscard]] i32 ReadStateCheckMessage(const u8* message, u32 length, SStateCheck& out);

/** Bytes before the unit ids of an order message. */
constexpr u32 OrderHeaderLength = 40;
/** The most unit ids one order message carries (the count is a signed 16-bit field). */
constexpr i32 OrderMaxUnits = 0x7FFF;
/** Bytes before the name of a unit-design message; the whole message is 91 + the name's length. */
constexpr u32 DesignHeaderLength = 88;
/** The longest design name a unit-design message carries. */
constexpr u32 DesignMaxName = 255;
/** The smallest message buffer the unit-design writer works in. */
constexpr u32 DesignBufferLength = 348;

/** An order message as read: the fields of the command and the units it names. */
struct SOrderMessage
{
	u8 sender = 0; ///< byte 8; receivers take the sender from the network turn instead
	u16 kind = 2;
	u8 bytes[6] = {};
	i32 words[3] = {};
	GUID identifier = {};     ///< kind 291 only
	u32 targetId = 0;         ///< 0: no target
	i32 unitCount = -1;       ///< -1: the sender's previous units
	std::vector<u32> unitIds; ///< unitCount ids when it is 0 or more
};

/**
 * Writes the order message of @p command into @p buffer (grown to the length when it is smaller, never shrunk):
 * @p unitCount ids from @p unitIds, or -1 and none. Answers the length, 40 + 4 x the ids sent; 0 when @p unitCount is
 * below -1 or above OrderMaxUnits (nothing written).
 */
u32 WriteOrderMessage(std::vector<u8>& buffer, const CCommand& command, u8 sender, u32 targetId, i32 unitCount,
					  const u32* unitIds);

/**
 * Reads an order message of @p length bytes. Refused (0) unless the type byte is 0, the length is at least 40, the
 * unit count is -1 or more and the 40 + 4 x count bytes it announces arrived. 1 with @p out filled.
 */
[[nodiscard]] i32 ReadOrderMessage(const u8* message, u32 length, SOrderMessage& out);

/** Copies the kind, parameter bytes and words (kind 291: the identifier, and the third word from bytes 28..31) of
 * @p message into @p command; the target and the units are the caller's. */
void FillCommandFromMessage(const SOrderMessage& message, CCommand& command);

/**
 * Writes the unit-design message of @p design into @p buffer (at least DesignBufferLength bytes afterwards) with
 * type 0, which the caller overwrites with 1 or 2. A name longer than DesignMaxName bytes is cut to that length.
 * Answers the length, 91 + the name bytes written.
 */
u32 WriteUnitDesignMessage(std::vector<u8>& buffer, const CUnitDesign& design, u8 sender);

/**
 * Reads the design of a unit-design message of @p length bytes into @p design. Refused (0, @p design untouched)
 * unless the length holds the fixed fields and the name, and the name is at most DesignMaxName bytes. An empty name
 * leaves the design's name empty.
 */
[[nodiscard]] i32 ReadUnitDesignMessage(const u8* message, u32 length, CUnitDesign& design);
