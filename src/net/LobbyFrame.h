/** @file
 * Hand-shake frames of the lobby connection, shared by the lobby client and the test lobby server.
 *
 * A frame is a u32 total length (its own 4 bytes included, little-endian) and a zlib stream (level 6) holding the
 * body. Inside a body numbers are little-endian u32 and a text is a u32 byte count and the bytes. Every reader here
 * checks each length against a limit before it reads or allocates, and answers false for anything malformed: a peer
 * may send any bytes.
 */
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

/** Total frame lengths accepted: the length word and a minimal zlib stream, up to 64 KiB. */
constexpr u32 LobbyFrameMinimum = 8;
constexpr u32 LobbyFrameMaximum = 64 * 1024;
/** The longest reply text kept; longer ones are cut to it. */
constexpr u32 LobbyReplyTextMaximum = 259;
/** The longest text field read from a body (before any cut). */
constexpr u32 LobbyBodyTextMaximum = 4096;
/** The new-account flag word of a login body. */
constexpr u32 LobbyNewAccount = 8;

/** Builds a frame around @p body (compressed). Empty when compression failed or the frame would be too long. */
std::vector<u8> BuildLobbyFrame(const std::vector<u8>& body);

/** Appends body fields. */
class CLobbyBodyWriter
{
public:
	CLobbyBodyWriter& Word(u32 value);
	CLobbyBodyWriter& Text(const std::string& text);
	CLobbyBodyWriter& Bytes(const void* data, u32 size);
	std::vector<u8> body;
};

/** Reads the body of one whole frame, field by field, inflating only as far as the fields asked for. */
class CLobbyBodyReader
{
public:
	/** @p frame holds the whole frame (length word included); false when its length word does not match @p size. */
	bool Open(const u8* frame, u32 size);
	~CLobbyBodyReader();
	bool Word(u32& value);
	/** Reads a text of at most LobbyBodyTextMaximum bytes, cut to @p keep bytes. */
	bool Text(std::string& text, u32 keep = LobbyBodyTextMaximum);
	bool Bytes(void* data, u32 size);

private:
	struct SStream;
	SStream* stream = nullptr;
	u8* data = nullptr;
	u32 size = 0;
};

/** The hello reply. */
struct SLobbyHelloReply
{
	u32 status = 0;
	u32 address = 0;
	std::string text; ///< status 0: the server list; else the text to show
};
std::vector<u8> BuildLobbyHelloReply(const SLobbyHelloReply& reply);
bool ParseLobbyHelloReply(const u8* frame, u32 size, SLobbyHelloReply& reply);

/** The hello: the program GUID and three zero words. */
std::vector<u8> BuildLobbyHello(const u8 programGuid[16]);
bool ParseLobbyHello(const u8* frame, u32 size, u8 programGuid[16]);

/** The login as the login screen fills it. */
struct SLobbyLogin
{
	std::string name, password;
	bool newAccount = false;
	std::string email, location, description; ///< new accounts only
	u8 age = 0xFF, gender = 0xFF;             ///< new accounts only; 0xFF: not given
};
std::vector<u8> BuildLobbyLogin(const SLobbyLogin& login);
bool ParseLobbyLogin(const u8* frame, u32 size, SLobbyLogin& login);

/** The login reply. */
struct SLobbyLoginReply
{
	u32 status = 0;                   ///< 0 logged in; 1 name refused (similar names); 2 refused; other: refused
	std::string text;                 ///< status not 0: cut to LobbyReplyTextMaximum
	std::vector<std::string> similar; ///< status 1
};
/** At most this many similar names are read. */
constexpr u32 LobbySimilarNamesMaximum = 64;
std::vector<u8> BuildLobbyLoginReply(const SLobbyLoginReply& reply);
bool ParseLobbyLoginReply(const u8* frame, u32 size, SLobbyLoginReply& reply);

/** Collects a frame from received bytes: the length word first, then exactly that many bytes. */
class CLobbyFrameReader
{
public:
	enum EResult
	{
		eNeedMore, ///< everything given was taken; no frame yet
		eFrame,    ///< a frame is complete in Frame(); the bytes after it were not taken (see @p used)
		eBadLength ///< the length word is outside LobbyFrameMinimum..LobbyFrameMaximum: drop the connection
	};
	/** Takes bytes from @p data; @p used tells how many were taken. */
	EResult Add(const u8* data, u32 size, u32& used);
	const std::vector<u8>& Frame() const { return frame; }
	/** Bytes still missing from the length word, or from the frame once its length is known. */
	[[nodiscard]] u32 Missing() const;
	/** Forgets the frame so far; the next byte starts a length word. */
	void Reset();

private:
	std::vector<u8> frame;
	u32 expected = 0; ///< 0 while the length word is incomplete
};
