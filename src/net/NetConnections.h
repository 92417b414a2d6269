/** @file
 * The connection screen's choices and what they make: the connections it lists, the serial port and baud-rate lists
 * (from the registry values under Network\Serial and the ports that open), the test of the Initialize button and the
 * connection settings a session is opened with.
 */
#pragma once

#include "platform/Net.h"
#include "platform/SerialLink.h"
#include "platform/Types.h"

#include <string>
#include <vector>

/** The "BaudRate" value written when there is none. */
extern const char* const DefaultBaudRates;

/** The port a host listens on, and a joining player asks, when the address names none. */
constexpr u16 DefaultSessionPort = 28460;

/**
 * The baud rates offered: the parts of @p text between ';' that are whole non-zero numbers in C syntax (decimal,
 * 0x hexadecimal, leading-zero octal), each written as a decimal number.
 */
std::vector<std::string> BaudRateChoices(const std::string& text);

/**
 * The COM ports offered ("COM1" to "COM4"): port n when it is in @p openPorts and bit 4 - n of @p portsMask is clear,
 * or whenever bit 8 - n is set.
 */
std::vector<std::string> SerialPortChoices(u8 portsMask, const std::vector<u32>& openPorts);

/** The kinds of connection the screen lists. */
enum ENetConnectionKind : u32
{
	eConnectTcpIp = 0,
	eConnectIpx = 1,
	eConnectModem = 2,
	eConnectSerial = 3,
	eConnectLobby = 4, ///< the online lobby: not a session transport, it leads to the lobby screens
};

/** The serial link's lists and line settings as the registry gives them. */
struct SSerialChoices
{
	std::vector<std::string> ports;
	std::vector<std::string> baudRates;
	u32 stopBits = SerialOneStopBit;
	u32 parity = SerialOddParity;
	u32 flowControl = SerialNoFlow;
};

/**
 * Reads the serial link's values under Network\Serial: "Ports" (one byte, 0 when missing, never written), the
 * "BaudRate" list, "StopBits" (0), "Parity" (1) and "FlowControl" (0), the last four written with their defaults
 * when missing; the ports listed are those SerialPortChoices gives for the ports that open here.
 */
SSerialChoices ReadSerialChoices();

/** 1 when the lobby server list "AddressIP" under Network\BattleNet is set (a text of at least one character). */
bool IsLobbyConfigured();
/** The lobby servers of "AddressIP" under Network\BattleNet: its parts between ';', empty ones left out. */
std::vector<std::string> LobbyServerNames();

/** One item of the connection list. */
struct SConnectionItem
{
	ENetConnectionKind kind;
	std::string name;
};

/**
 * The connection list, in the order the screen shows it: TCP/IP followed by the lobby item (when @p lobby), IPX,
 * the serial link and the modem, each only when @p available (the platform layer's list, ListNetConnections) says
 * so; the serial link also needs @p serialLists (a port and a baud rate to offer).
 */
std::vector<SConnectionItem> ListConnectionItems(const std::vector<SNetConnection>& available, bool lobby,
												 bool serialLists);

/** The texts of the screen's fields. */
struct SConnectionFields
{
	std::string address; ///< TCP/IP: "name", "name:port" or empty (search the local network)
	std::string modem;
	std::string phone;
	std::string serialPort; ///< "COM1" to "COM4"
	std::string baudRate;
};

/** The Initialize button's test: the modem needs a modem and a phone number, the serial link a port and a baud rate;
 * the others need nothing. */
bool ConnectionFieldsComplete(ENetConnectionKind kind, const SConnectionFields& fields);

/** What a session is opened with. */
struct SConnectionSettings
{
	ENetConnectionKind kind = eConnectTcpIp;
	std::string address = "127.0.0.1"; ///< TCP/IP: the host to join; empty: every host of the local network
	u16 port = DefaultSessionPort;     ///< TCP/IP: the port where hosts answer the players who look for sessions
	std::string broadcastAddress = "255.255.255.255"; ///< TCP/IP: where a search without address goes
	SSerialSettings serial;                           ///< the serial link
};

/**
 * Builds the settings of connection @p kind from the screen's @p fields and the registry's @p serial line settings.
 * TCP/IP: the address text, an empty one searching the local network, with ":port" (1 to 65535) or the default port;
 * serial: the port number from "COMn" (1 to 4) and the baud rate from its text, which the line must know, with the
 * registry's stop bits, parity and flow control. False for a field that says none of these, and for connections
 * that carry no session here (IPX, modem, the lobby).
 */
bool BuildConnectionSettings(ENetConnectionKind kind, const SConnectionFields& fields, const SSerialChoices& serial,
							 SConnectionSettings& out);
