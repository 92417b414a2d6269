/*
 * Vets element counts read from a stream and prints the console lines about the parameter file; a
 * refused count also fails the stream, so later status tests see it.
 */
#include "world/ParameterFileChecks.h"

#include "base/Console.h"
#include "base/CountedString.h"
#include "base/Stream.h"

#include <cstdarg>

bool ReadParameterCount(CStream& stream, u32& count, u32 limit, u32 minBytes)
{
	count = 0;
	stream.Read(&count, sizeof(count));
	if (stream.status != CStream::eStatusGood)
	{
		return false;
	}
	const u32 remaining = stream.Remaining();
	// A 32-bit product would wrap: 0x40000000 elements of 4 bytes would give 0 and pass.
	// 0xFFFFFFFF means the remainder is unknown.
	const bool tooMany = remaining != 0xFFFFFFFFu && static_cast<u64>(count) * minBytes > remaining;
	if (count > limit || tooMany)
	{
		stream.status = CStream::eStatusBadData;
		count = 0;
		return false;
	}
	return true;
}

void ReportParameterProblem(const char* format, ...)
{
	CConsole* console = GetConsole();
	if (!console)
	{
		return;
	}
	CCountedString text;
	va_list args;
	va_start(args, format);
	FormatStringArgs(text, format, args);
	va_end(args);
	(void)console->Print("%s\n", text.Text());
}
