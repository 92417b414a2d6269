/*
 * Turns registry texts, the ports found and the screen's fields into the lists a connection screen
 * offers, and the chosen fields into session settings. ReadSerialChoices fills its lists through
 * SerialPortChoices and BaudRateChoices, and its line settings are what BuildConnectionSettings
 * copies for a serial session. The two lobby functions read the same registry text. No state is
 * kept between calls: each function that opens registry keys closes them before it returns.
 */
#include "net/NetConnections.h"

#include "base/CRuntime.h"
#include "platform/Registry.h"

#include <algorithm>

const char* const DefaultBaudRates =
	"110;300;600;1200;2400;4800;9600;14400;19200;38400;56000;57600;115200;128000;256000";

std::vector<std::string> BaudRateChoices(const std::string& text)
{
	std::vector<std::string> rates;
	size_t start = 0;
	while (start <= text.size())
	{
		size_t end = text.find(';', start);
		// Without this, end + 1 would wrap from npos to 0 and the scan would start over; with it,
		// start becomes size + 1 and the loop ends.
		if (end == std::string::npos)
		{
			end = text.size();
		}
		const std::string part = text.substr(start, end - start);
		const char* stop = nullptr;
		const i32 value = static_cast<i32>(CrtStrtoul(part.c_str(), &stop, 0));
		// The number must reach the end of the part, so "9600x" is dropped, while "0x2580" is
		// offered as "9600".
		if (!part.empty() && stop && *stop == 0 && value != 0)
		{
			rates.push_back(std::to_string(value));
		}
		start = end + 1;
	}
	return rates;
}

std::vector<std::string> SerialPortChoices(u8 portsMask, const std::vector<u32>& openPorts)
{
	std::vector<std::string> ports;
	for (u32 n = 1; n <= 4; ++n)
	{
		const bool opens = std::find(openPorts.begin(), openPorts.end(), n) != openPorts.end();
		// The bits run backwards: COM1 has bit 3 to hide and bit 7 to show. A mask of 0x48 hides
		// COM1 and lists COM2 even if it does not open.
		const bool hidden = (portsMask >> (4 - n)) & 1;
		const bool shown = (portsMask >> (8 - n)) & 1;
		if ((opens && !hidden) || shown)
		{
			ports.push_back("COM" + std::to_string(n));
		}
	}
	return ports;
}

SSerialChoices ReadSerialChoices()
{
	SSerialChoices choices;
	CSettingsKeys keys = OpenProgramSettingsKeys("Network\\Serial");
	u8 mask = 0;
	u32 type = 0;
	u32 size = 1;
	// A value that is not exactly one byte counts as missing, and the reset drops whatever the
	// query left in the mask.
	if (QuerySettingValue(keys, "Ports", &type, &mask, &size) != eRegSuccess || size != 1)
	{
		mask = 0;
	}
	choices.ports = SerialPortChoices(mask, ListSerialPorts());
	std::string rates;
	if (!QuerySettingText(keys, "BaudRate", rates))
	{
		// The defaults serve this call even if the write fails; the size written counts the
		// terminating null.
		rates = DefaultBaudRates;
		(void)RegSetValueEx(keys.user, "BaudRate", REG_SZ, rates.c_str(), static_cast<u32>(rates.size() + 1));
	}
	choices.baudRates = BaudRateChoices(rates);
	choices.stopBits = ReadSettingNumber(keys, "StopBits", SerialOneStopBit);
	choices.parity = ReadSettingNumber(keys, "Parity", SerialOddParity);
	choices.flowControl = ReadSettingNumber(keys, "FlowControl", SerialNoFlow);
	CloseSettingsKeys(&keys);
	return choices;
}

bool IsLobbyConfigured()
{
	CSettingsKeys keys = OpenProgramSettingsKeys("Network\\BattleNet");
	std::string servers;
	// A text of only ";" passes here, yet LobbyServerNames finds no name in it.
	const bool configured = QuerySettingText(keys, "AddressIP", servers) && !servers.empty();
	CloseSettingsKeys(&keys);
	return configured;
}

std::vector<std::string> LobbyServerNames()
{
	CSettingsKeys keys = OpenProgramSettingsKeys("Network\\BattleNet");
	std::string servers;
	const bool configured = QuerySettingText(keys, "AddressIP", servers) != 0;
	CloseSettingsKeys(&keys);
	std::vector<std::string> names;
	size_t start = 0;
	while (configured && start <= servers.size())
	{
		// The minimum turns npos into the text's size, which ends the loop after the last part.
		const size_t end = std::min(servers.find(';', start), servers.size());
		if (end > start)
		{
			names.push_back(servers.substr(start, end - start));
		}
		start = end + 1;
	}
	return names;
}

std::vector<SConnectionItem> ListConnectionItems(const std::vector<SNetConnection>& available, bool lobby,
												 bool serialLists)
{
	// The first entry with the name decides; a name not in the list counts as unavailable.
	const auto offered = [&available](const char* name)
	{
		for (const SNetConnection& connection : available)
		{
			if (std::string(connection.name) == name)
			{
				return connection.available;
			}
		}
		return false;
	};
	std::vector<SConnectionItem> items;
	if (offered("TCP/IP"))
	{
		items.push_back({eConnectTcpIp, "TCP/IP"});
		if (lobby)
		{
			items.push_back({eConnectLobby, "translateBattleNet"});
		}
	}
	if (offered("IPX"))
	{
		items.push_back({eConnectIpx, "IPX"});
	}
	if (offered("Serial") && serialLists)
	{
		items.push_back({eConnectSerial, "Serial"});
	}
	if (offered("Modem"))
	{
		items.push_back({eConnectModem, "Modem"});
	}
	return items;
}

bool ConnectionFieldsComplete(ENetConnectionKind kind, const SConnectionFields& fields)
{
	switch (kind)
	{
	case eConnectModem:
		// Only emptiness is tested; BuildConnectionSettings judges the contents.
		return !fields.modem.empty() && !fields.phone.empty();
	case eConnectSerial:
		return !fields.serialPort.empty() && !fields.baudRate.empty();
	default:
		return true;
	}
}

namespace
{
/** The whole decimal number of @p text in 1 .. @p limit, or 0. */
u32 WholeNumber(const std::string& text, u32 limit)
{
	// Ten digits at most keep std::stoull from overflowing and throwing, and the digit test
	// refuses the signs and spaces it would accept.
	if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
	{
		return 0;
	}
	const unsigned long long value = std::stoull(text);
	return value <= limit ? static_cast<u32>(value) : 0;
}
} // namespace

bool BuildConnectionSettings(ENetConnectionKind kind, const SConnectionFields& fields, const SSerialChoices& serial,
							 SConnectionSettings& out)
{
	// Filled apart from the caller's object, so out stays unchanged when the result is false.
	SConnectionSettings settings;
	settings.kind = kind;
	if (kind == eConnectTcpIp)
	{
		std::string host = fields.address;
		const size_t colon = host.rfind(':');
		if (colon != std::string::npos)
		{
			const u32 port = WholeNumber(host.substr(colon + 1), 0xFFFF);
			// "host:", "host:0" and "host:70000" all end here; a text without a colon keeps the
			// default port.
			if (port == 0)
			{
				return false;
			}
			settings.port = static_cast<u16>(port);
			host.resize(colon);
		}
		settings.address = host; // empty: the sessions of the local network are searched
		out = settings;
		return true;
	}
	if (kind == eConnectSerial)
	{
		const std::string& name = fields.serialPort;
		// The length of 4 leaves room for one digit: "COM3" gives 3, "COM5" gives 0 and is
		// refused.
		const u32 port = name.size() == 4 && name.compare(0, 3, "COM") == 0 ? WholeNumber(name.substr(3), 4) : 0;
		const u32 baud = WholeNumber(fields.baudRate, 0xFFFFFFFFu);
		if (port == 0 || !IsSerialBaudRate(baud))
		{
			return false;
		}
		settings.serial.port = port;
		settings.serial.baudRate = baud;
		settings.serial.stopBits = serial.stopBits;
		settings.serial.parity = serial.parity;
		settings.serial.flowControl = serial.flowControl;
		out = settings;
		return true;
	}
	return false;
}
