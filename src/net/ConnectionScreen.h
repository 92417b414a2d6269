/** @file
 * The connection screen of the network front end (screen 0x84, dialog `DIALOG84`): the player picks how to connect
 * (TCP/IP with a host address, the serial link with a port and a baud rate, or the online lobby) and Initialize leads
 * on to the session list (0x85), or to the lobby's searching screen (0x8A). The screen's callback runs inside the
 * front end's common screen callback, which closes the screen with the id of a command the callback lets through.
 *
 * Opening the screen and leaving it for the session list reset the program's network session (ResetProgramNetworkGame:
 * any session left, the network game released, the state word cleared): every visit starts afresh.
 *
 * Threading: the user-interface thread only.
 */
#pragma once

#include "gui/Dialog.h"
#include "net/NetConnections.h"

#include <string>
#include <vector>

class CLobbyClient;

/** Control ids of the connection screen. */
enum : i32
{
	eConnectionInitialize = 5,
	eConnectionBack = 129,
	eConnectionList = 1196,
	eConnectionAddressLabel = 1198,
	eConnectionAddress = 1199,
	eConnectionModems = 1201,
	eConnectionModemsLabel = 1202,
	eConnectionPhoneLabel = 1203,
	eConnectionPhone = 1204,
	eConnectionPortLabel = 1205,
	eConnectionBaudLabel = 1206,
	eConnectionPort = 1207,
	eConnectionBaud = 1208,
};

/** The connection screen's state and what it hands on. */
struct SConnectionScreen
{
	/** The listed connections, parallel to the rows of the connection list. */
	std::vector<SConnectionItem> items;
	/** The row whose fields are shown; -1 before the first. */
	i32 current = -1;
	/** The serial link's lists and line settings as the screen read them. */
	SSerialChoices serial;
	/** The connection chosen by the last Initialize that went through: the session list opens it. */
	SConnectionSettings chosen;
	bool chosenValid = false;

	/** The lobby client whose look-ups the lobby item starts; null: no lobby item. */
	CLobbyClient* lobby = nullptr;
	/** The connections this machine has (ListNetConnections; tests put theirs). */
	std::vector<SNetConnection> (*listConnections)() = &ListNetConnections;
	/**
	 * Makes @p result the closing screen's result instead of the one it closes with (the front end adds the screen
	 * group's bits). Set by the front end; null: the screen closes as asked.
	 */
	void (*redirectClose)(i32 result) = nullptr;
};

/** The state the callback works on. */
extern SConnectionScreen ConnectionScreen;

/** The screen's callback (dialog, type, id, parameter): 0 ends the message here, non-zero lets the front end go on. */
i32 ConnectionScreenProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
