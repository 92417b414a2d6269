/** @file
 * The game messages of a network game and their readers and writers.
 *
 * A message is [u32 length, the 8 header bytes included][i32 kind][length - 8 bytes]; one packet of the session is
 * one message or a bundle (kind -1) of messages. Every reader here checks each length and count against the bytes
 * actually received and refuses the whole packet when one check fails: a length field is never trusted beyond the
 * received size, and a message is at least its 8 header bytes. Little-endian throughout.
 */
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <vector>

/** Kinds of game messages; kinds 0 and above are command groups (client) or turn groups (host). */
enum : i32
{
	eMessageBundle = -1,
	eMessageResend = -2,
	eMessageChunk = -3,
	eMessageTurnMark = -4, ///< host: turns freed; client: turn report
	eMessageStatus = -5,
};

/** Sub-kinds of the status message. */
enum : u32
{
	eStatusHold = 2,     ///< host: the turn the clients may run to; client: asks for a synchronisation
	eStatusPause = 4,    ///< client: pause request (byte state)
	eStatusMigrate = 5,  ///< new host: go on from this turn
	eStatusResync = 6,   ///< client: answer to eStatusMigrate
	eStatusMigrated = 7, ///< new host: migration complete; otherwise as eStatusHold
};

/** The bytes of the message header. */
constexpr u32 MessageHeaderSize = 8;
/** Bundles inside bundles are followed this deep at most; deeper ones refuse the packet. */
constexpr u32 MaxBundleDepth = 4;

/** One message of a received packet: its kind and the bytes after its header (pointing into the packet). */
struct SMessageView
{
	i32 kind = 0;
	const u8* data = nullptr;
	u32 size = 0;
};

/** A record of a command group or of a status 6's pending commands: one serialised command. */
struct SCommandView
{
	const u8* data = nullptr;
	u32 size = 0;
};

/** A record of a turn group. */
struct STurnRecordView
{
	u32 sequence = 0;
	u8 slot = 0; ///< the slot in the low four bits; the host's send count in the high four
	const u8* data = nullptr;
	u32 size = 0;
};

/** A turn group of a status 6 answer. */
struct STurnGroupView
{
	u32 turn = 0;
	std::vector<STurnRecordView> records;
};

/** A file chunk. */
struct SChunkView
{
	u32 transfer = 0;
	u32 index = 0;
	u32 next = 0; ///< 0xFFFFFFFF for the last chunk
	const u8* data = nullptr;
	u32 size = 0;
};

/** A client's answer to eStatusMigrate (the bytes after its sub-kind). */
struct SResyncReplyView
{
	std::vector<STurnGroupView> groups;
	u32 firstPending = 0;
	std::vector<SCommandView> pending;
};

/**
 * Splits a packet of @p size received bytes into its messages, bundles opened (to MaxBundleDepth); false, and
 * @p out of no use, when any length is below 8 or beyond the bytes that hold it, or bytes are left over.
 */
[[nodiscard]] bool ParseGamePacket(const u8* bytes, u32 size, std::vector<SMessageView>& out);
/** The records [u32 n + 4][n bytes] of a command group, up to the end of @p message. */
[[nodiscard]] bool ParseCommandGroup(const SMessageView& message, std::vector<SCommandView>& out);
/** The records [u32 n + 9][u32 sequence][byte slot][n bytes] of a turn group, up to the end of @p message. */
[[nodiscard]] bool ParseTurnGroup(const SMessageView& message, std::vector<STurnRecordView>& out);
/** A client's resend request: u32 turn numbers. */
[[nodiscard]] bool ParseTurnResend(const SMessageView& message, std::vector<u32>& turns);
/** A host's resend request: byte slot, then at least one u32 sequence number. */
[[nodiscard]] bool ParseCommandResend(const SMessageView& message, u8& slot, std::vector<u32>& sequences);
/** A file chunk: u32 transfer id, chunk index, next index, then the bytes. */
[[nodiscard]] bool ParseChunk(const SMessageView& message, SChunkView& out);
/** Turns freed (host, one u32) or a turn report (client, two u32): exactly @p count numbers. */
[[nodiscard]] bool ParseTurnMark(const SMessageView& message, u32 count, u32 numbers[2]);
/**
 * A status message: its sub-kind and the bytes after it. Sub-kinds 2, 5 and 7 from a host carry exactly one u32
 * turn, sub-kind 2 from a client none, sub-kind 4 one byte; others are passed on as they are.
 */
[[nodiscard]] bool ParseStatus(const SMessageView& message, bool fromHost, u32& subKind, SMessageView& rest);
/** A client's answer to eStatusMigrate: turn groups to the end mark, the first pending sequence, the commands. */
[[nodiscard]] bool ParseResyncReply(const u8* bytes, u32 size, SResyncReplyView& out);

/**
 * Checks one message of a packet as its receiver will read it, before anything of the packet is acted on: from the
 * host (@p fromHost) or from a client. Kinds that the receiver ignores pass.
 */
[[nodiscard]] bool CheckGameMessage(const SMessageView& message, bool fromHost);

/** Writes messages into a growing buffer. */
class CMessageWriter
{
public:
	explicit CMessageWriter(std::vector<u8>& buffer) : bytes(buffer) {}
	/** Starts a message of @p kind; answers its offset for End. */
	std::size_t Begin(i32 kind);
	/** Sets the length field of the message begun at @p start. */
	void End(std::size_t start);
	void U32(u32 value);
	void Byte(u8 value);
	void Bytes(const void* data, u32 size);
	/** Starts a record with its u32 length field, which EndRecord sets to the bytes from the field on. */
	std::size_t BeginRecord();
	void EndRecord(std::size_t start);

private:
	std::vector<u8>& bytes;
};

/** The u32 at @p at (little-endian). */
[[nodiscard]] u32 ReadU32(const u8* at);
