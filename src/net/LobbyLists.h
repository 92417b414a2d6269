/** @file
 * The lobby lists: users of the current channel, channels and games, each a map from a name (any case) to a small
 * record, as the server's lines report them.
 *
 * Threading: the user-interface thread only.
 */
#pragma once

#include "base/CountedString.h"
#include "base/HashMap.h"

/** A user of the current channel. */
struct LobbyUserInfo
{
	u32 listed = 0;      ///< 1 when a user list entry reported the user; 0 when only seen speaking, or the own account
	i32 numbers[5] = {}; ///< from the list entry; kept, never shown
	CCountedString text; ///< the entry's last argument
};

/** A channel. */
struct LobbyChannelInfo
{
	u32 listed = 0;
	i32 userCount = -1; ///< -1 when not given
	CCountedString owner;
};

/** A game. */
struct LobbyGameInfo
{
	u32 listed = 0;
	i32 numbers[5] = {}; ///< always 0
	CCountedString text;
};

class CLobbyUserMap : public CHashMap<CStringKeys, LobbyUserInfo>
{
};
class CLobbyChannelMap : public CHashMap<CStringKeys, LobbyChannelInfo>
{
};
class CLobbyGameMap : public CHashMap<CStringKeys, LobbyGameInfo>
{
};

/** The kinds the lobby screen's name list shows. */
enum ELobbyListKind : i32
{
	eLobbyUsers = 0,
	eLobbyChannels = 1,
	eLobbyGames = 2,
};
