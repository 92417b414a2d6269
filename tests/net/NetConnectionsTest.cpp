// The connection screen's choices: the connection list, the Initialize test, the settings built from the fields and
// the serial link's registry values.
#include "net/NetConnections.h"

#include "base/TempFolder.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

namespace
{
// The list has an order of its own: serial comes before the modem although the available
// connections name them the other way round. A connection that is available can still be missing,
// as serial is in the second case, where serialLists is false.
TEST(NetConnections, TheListShowsWhatIsAvailableInTheScreensOrder)
{
	const std::vector<SNetConnection> everything = {{"TCP/IP", true}, {"IPX", true}, {"Modem", true}, {"Serial", true}};
	const std::vector<SNetConnection> here = ListNetConnections();
	const std::vector<SNetConnection> noTcp = {{"TCP/IP", false}, {"IPX", true}, {"Modem", false}, {"Serial", true}};
	const struct
	{
		const std::vector<SNetConnection>* available;
		bool lobby;
		bool serialLists;
		std::vector<ENetConnectionKind> kinds;
	} cases[] = {
		{&everything, true, true, {eConnectTcpIp, eConnectLobby, eConnectIpx, eConnectSerial, eConnectModem}},
		{&everything, false, false, {eConnectTcpIp, eConnectIpx, eConnectModem}},
		{&noTcp, true, true, {eConnectIpx, eConnectSerial}}, // the lobby item follows TCP/IP
	};
	for (const auto& c : cases)
	{
		std::vector<ENetConnectionKind> kinds;
		for (const SConnectionItem& item : ListConnectionItems(*c.available, c.lobby, c.serialLists))
		{
			kinds.push_back(item.kind);
		}
		EXPECT_EQ(kinds, c.kinds) << "lobby " << c.lobby << " serial " << c.serialLists;
	}
	// This machine: TCP/IP always, IPX and the modem never.
	const std::vector<SConnectionItem> items = ListConnectionItems(here, false, false);
	// This must stop the test when it fails, because the next line reads the first item.
	ASSERT_EQ(items.size(), 1u);
	EXPECT_EQ(items[0].kind, eConnectTcpIp);
}

// One structure holds the fields of every kind of connection, and only those of the chosen kind
// count. Serial needs both port and baud rate, so the port alone is refused, and filled serial
// fields do not help the modem.
TEST(NetConnections, InitializeNeedsTheFieldsOfTheChosenConnection)
{
	SConnectionFields empty;
	SConnectionFields serial;
	serial.serialPort = "COM1";
	serial.baudRate = "9600";
	SConnectionFields portOnly;
	portOnly.serialPort = "COM1";
	SConnectionFields modem;
	modem.modem = "Modem";
	modem.phone = "555";
	EXPECT_TRUE(ConnectionFieldsComplete(eConnectTcpIp, empty)) << "an empty address is allowed";
	EXPECT_TRUE(ConnectionFieldsComplete(eConnectIpx, empty));
	EXPECT_TRUE(ConnectionFieldsComplete(eConnectSerial, serial));
	EXPECT_FALSE(ConnectionFieldsComplete(eConnectSerial, portOnly));
	EXPECT_FALSE(ConnectionFieldsComplete(eConnectSerial, empty));
	EXPECT_TRUE(ConnectionFieldsComplete(eConnectModem, modem));
	EXPECT_FALSE(ConnectionFieldsComplete(eConnectModem, serial));
}

TEST(NetConnections, SettingsAreBuiltFromTheFields)
{
	// These three differ from the defaults that ReadSerialChoices gives on an empty registry, so
	// finding them in the result shows that they were carried over from here.
	SSerialChoices registry;
	registry.stopBits = SerialTwoStopBits;
	registry.parity = SerialEvenParity;
	registry.flowControl = SerialRtsFlow;
	const struct
	{
		ENetConnectionKind kind;
		const char* address;
		const char* port;
		const char* baud;
		bool built;
		const char* host;
		u32 number; ///< TCP/IP port or COM port
		u32 baudRate;
	} cases[] = {
		{eConnectTcpIp, "", "", "", true, "", DefaultSessionPort, 0},
		{eConnectTcpIp, "peer.example", "", "", true, "peer.example", DefaultSessionPort, 0},
		{eConnectTcpIp, "10.0.0.2:2300", "", "", true, "10.0.0.2", 2300, 0},
		{eConnectTcpIp, ":2300", "", "", true, "", 2300, 0},
		{eConnectTcpIp, "10.0.0.2:0", "", "", false, "", 0, 0},
		{eConnectTcpIp, "10.0.0.2:65536", "", "", false, "", 0, 0},
		{eConnectTcpIp, "10.0.0.2:", "", "", false, "", 0, 0},
		{eConnectTcpIp, "10.0.0.2:23x", "", "", false, "", 0, 0},
		{eConnectSerial, "", "COM2", "9600", true, "", 2, 9600},
		{eConnectSerial, "", "COM4", "115200", true, "", 4, 115200},
		{eConnectSerial, "", "COM5", "9600", false, "", 0, 0},
		{eConnectSerial, "", "COM0", "9600", false, "", 0, 0},
		{eConnectSerial, "", "COM", "9600", false, "", 0, 0},
		{eConnectSerial, "", "COM1", "abc", false, "", 0, 0},
		{eConnectSerial, "", "COM1", "56000", false, "", 0, 0}, // offered by the default list, unknown to the line
		{eConnectIpx, "", "", "", false, "", 0, 0},
		{eConnectModem, "", "", "", false, "", 0, 0},
		{eConnectLobby, "", "", "", false, "", 0, 0},
	};
	for (const auto& c : cases)
	{
		SConnectionFields fields;
		fields.address = c.address;
		fields.serialPort = c.port;
		fields.baudRate = c.baud;
		SConnectionSettings settings;
		// A marker that no accepted row expects: after a refusal it must still be 1, which shows
		// that the settings were not touched halfway.
		settings.port = 1;
		ASSERT_EQ(BuildConnectionSettings(c.kind, fields, registry, settings), c.built)
			<< c.kind << " " << c.address << c.port << " " << c.baud;
		if (!c.built)
		{
			EXPECT_EQ(settings.port, 1u) << "a refused field leaves the settings alone";
			continue;
		}
		EXPECT_EQ(settings.kind, c.kind);
		if (c.kind == eConnectTcpIp)
		{
			EXPECT_EQ(settings.address, c.host);
			EXPECT_EQ(settings.port, c.number);
		}
		else
		{
			// For a serial line the expected number is the COM port, and the stop bits, parity and
			// flow control come from the registry choices, as the fields have no say in them.
			EXPECT_EQ(settings.serial.port, c.number);
			EXPECT_EQ(settings.serial.baudRate, c.baudRate);
			EXPECT_EQ(settings.serial.stopBits, SerialTwoStopBits);
			EXPECT_EQ(settings.serial.parity, SerialEvenParity);
			EXPECT_EQ(settings.serial.flowControl, SerialRtsFlow);
		}
	}
}

// Points both registry files into a temporary folder, so that the tests neither read nor change
// the user's own settings. Googletest builds a new fixture for each test, which therefore starts
// with an empty registry. The folder is a member and so outlives TearDown, which resets the paths
// while the files still exist.
class NetConnectionsRegistry : public testing::Test
{
protected:
	void SetUp() override { RegistrySetPaths(folder.File("user.reg").c_str(), folder.File("machine.reg").c_str()); }
	void TearDown() override { RegistrySetPaths(nullptr, nullptr); }
	CTempFolder folder;
};

// The steps build on each other: the first read finds nothing, answers the defaults and stores
// them, the keys are then checked directly, and only after that are they overwritten with a
// player's values and read again.
TEST_F(NetConnectionsRegistry, TheSerialValuesAreReadAndTheMissingOnesWritten)
{
	const SSerialChoices first = ReadSerialChoices();
	EXPECT_EQ(first.baudRates, BaudRateChoices(DefaultBaudRates));
	EXPECT_EQ(first.stopBits, SerialOneStopBit);
	EXPECT_EQ(first.parity, SerialOddParity);
	EXPECT_EQ(first.flowControl, SerialNoFlow);
	EXPECT_FALSE(IsLobbyConfigured());

	CSettingsKeys keys = OpenProgramSettingsKeys("Network\\Serial");
	std::string text;
	EXPECT_EQ(QuerySettingText(keys, "BaudRate", text), 1) << "the default list is written";
	EXPECT_EQ(text, DefaultBaudRates);
	EXPECT_EQ(ReadSettingNumber(keys, "Parity", 7), 1u) << "written, so the default 7 is not taken";
	EXPECT_EQ(ReadSettingNumber(keys, "StopBits", 7), 0u);
	EXPECT_EQ(ReadSettingNumber(keys, "FlowControl", 7), 0u);
	u32 type = 0;
	u32 size = 0;
	// With a null buffer only the type and size are asked for, which is enough to learn whether
	// the value exists.
	EXPECT_NE(QuerySettingValue(keys, "Ports", &type, nullptr, &size), eRegSuccess) << "Ports is never written";

	// A player's own values: every port shown, a short baud list, even parity.
	const u8 all = 0xF0;
	// Entries that are no number or are zero are dropped, and hexadecimal ones are converted:
	// 0x4B00 is 4 x 4096 + 11 x 256 = 19200. So four entries leave "9600" and "19200".
	const char* rates = "9600;abc;0;0x4B00;";
	const u32 even = SerialEvenParity;
	ASSERT_EQ(RegSetValueEx(keys.user, "Ports", REG_BINARY, &all, 1), eRegSuccess);
	// The size of a text value includes its closing zero: 18 characters and one more make 19.
	ASSERT_EQ(RegSetValueEx(keys.user, "BaudRate", REG_SZ, rates, 19), eRegSuccess);
	ASSERT_EQ(RegSetValueEx(keys.user, "Parity", REG_DWORD, &even, 4), eRegSuccess);
	CloseSettingsKeys(&keys);
	// The second read must keep the stored values; if it wrote its defaults over them, the parity
	// would be odd again and the baud list the long one.
	const SSerialChoices own = ReadSerialChoices();
	EXPECT_EQ(own.ports, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}));
	EXPECT_EQ(own.baudRates, (std::vector<std::string>{"9600", "19200"}));
	EXPECT_EQ(own.parity, SerialEvenParity);

	CSettingsKeys lobby = OpenProgramSettingsKeys("Network\\BattleNet");
	ASSERT_EQ(RegSetValueEx(lobby.user, "AddressIP", REG_SZ, "", 1), eRegSuccess);
	EXPECT_FALSE(IsLobbyConfigured()) << "an empty list names no server";
	// 13 characters and the closing zero. One server name is enough for the lobby to count as
	// configured.
	ASSERT_EQ(RegSetValueEx(lobby.user, "AddressIP", REG_SZ, "lobby.example", 14), eRegSuccess);
	EXPECT_TRUE(IsLobbyConfigured());
	CloseSettingsKeys(&lobby);
}
} // namespace
