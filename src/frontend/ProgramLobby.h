/** @file
 * The program's lobby: one socket layer, one set of lobby screens and one lobby client, made at start-up and gone at
 * shut-down. The screens run as front-end screens 10 (searching), 11 (login) and 12 (lobby): the front end builds each
 * from its template and closes it with its result, and the lobby screens see the front end's current screen. The
 * lobby account name is the current profile's; the password is never kept.
 *
 * Threading: the interface thread, except that the game thread reports a running lobby game through
 * ProgramLobbyClient (LobbyClient.h).
 */
#pragma once

#include "platform/Types.h"

class CLobbyClient;

/** The port the lobby servers listen at. */
constexpr u16 LobbyServerPort = 80;

/**
 * Makes the program's lobby with servers at @p port and installs its screens' handlers in the front end; answers its
 * client (also ProgramLobbyClient), or null when the socket layer cannot start (the connection screen then offers no
 * lobby). A second call answers the client already made.
 */
CLobbyClient* StartProgramLobby(u16 port = LobbyServerPort);
/** The lobby's step in each frame of the main loop: the connections' events, then the closed screens released. */
void RunProgramLobbyFrame();
/** Takes the screens out of the front end and destroys the lobby: the screens let go of the client, then the client
 * (its connections closed), the screens and the socket layer go. Nothing when no lobby was made. */
void StopProgramLobby();
