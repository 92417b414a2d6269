/** @file
 * Lobby lines: the arguments of server lines and the encoding of names put into client lines. Shared by the lobby
 * client and the test lobby server.
 *
 * A quoted argument is decoded with TransformLobbyText's flag 1, whose '%' pairs are not hexadecimal: '%' followed
 * by two characters a and b stands for the byte (a & 15) * 16 + b. EncodeLobbyText writes the pairs that decode back
 * to the original byte for '"', '%' and control bytes, so a name holding a quote cannot end its argument early.
 */
#pragma once

#include "platform/Types.h"

#include <string>

/** TransformLobbyText flags. */
constexpr u32 LobbyDecode = 1;      ///< decode '%' pairs
constexpr u32 LobbyProtectTags = 2; ///< every '<' becomes "<<>", so that text cannot form the GUI's colour tags

/** The longest line either side keeps; a longer line ends the connection. */
constexpr u32 LobbyLineMaximum = 16 * 1024;

/** A transformed copy of @p text ('<' first, then decoding). Decoded zero bytes are left out: a line holds none. */
std::string TransformLobbyText(const std::string& text, u32 flags);

/**
 * @p text with '"', '%', bytes below 32, 127 and the characters of @p alsoEncode written as '%' pairs that
 * TransformLobbyText decodes back.
 */
std::string EncodeLobbyText(const std::string& text, const char* alsoEncode = "");

/** Takes the next argument off the front of @p line (see the line grammar in LobbyClient.h). */
std::string NextLobbyToken(std::string& line, bool rest);

/** A number argument: C integer literal rules (decimal, 0x hexadecimal, leading-zero octal); 0 when none. */
i32 LobbyNumber(const std::string& token);

/** An address argument: as LobbyNumber but unsigned, so that addresses above 0x7FFFFFFF are not clipped. */
u32 LobbyUnsigned(const std::string& token);

/**
 * When @p line (from @p offset) begins with @p keyword (any case) followed by a blank or the end: answers true and
 * sets @p after to the text behind the keyword.
 */
bool MatchLobbyKeyword(const std::string& line, size_t offset, const char* keyword, std::string& after);

/** The all-zero GUID as text. */
extern const char LobbyNullGuidText[];
