#include "net/NetConnections.h"

#include "base/CRuntime.h"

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
		if (end == std::string::npos)
		{
			end = text.size();
		}
		const std::string part = text.substr(start, end - start);
		const char* stop = nullptr;
		const i32 value = static_cast<i32>(CrtStrtoul(part.c_str(), &stop, 0));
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
		const bool hidden = (portsMask >> (4 - n)) & 1;
		const bool shown = (portsMask >> (8 - n)) & 1;
		if ((opens && !hidden) || shown)
		{
			ports.push_back("COM" + std::to_string(n));
		}
	}
	return ports;
}
