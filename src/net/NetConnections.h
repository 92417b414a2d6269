/** @file
 * The choices the connection screen offers for the serial link: the COM ports and the baud rates, from the
 * registry values "Ports" and "BaudRate" under Network\Serial and the ports that open.
 */
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

/** The "BaudRate" value written when there is none. */
extern const char* const DefaultBaudRates;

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
