/*
 * Interprets console lines against a registry of entries and keeps a schedule sorted by due tick.
 * ExecuteConsoleLine is the centre: typed lines, the lines of command files and due scheduled
 * lines all pass through it, and it dispatches by first character to a command file, the schedule
 * or a registered entry. Since a running line may start a file or schedule more lines, these paths
 * re-enter one another, with fileDepth bounding the files. RunScheduledConsoleLines advances
 * currentTick, against which new due ticks are checked.
 */
#include "base/Console.h"

#include "base/CRuntime.h"
#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/NumberList.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
CConsole* GlobalConsole = nullptr;

bool IsBlank(char c)
{
	return c == ' ' || c == '\t';
}

/** Removes leading and trailing blanks and tabs of @p text in place; answers the new start. */
char* TrimBlanks(char* text)
{
	while (IsBlank(*text))
	{
		++text;
	}
	std::size_t length = std::strlen(text);
	while (length > 0 && IsBlank(text[length - 1]))
	{
		text[--length] = 0;
	}
	return text;
}

/** Copies at most CConsole::eMaxLineLength characters of @p line into @p buffer, zero-terminated. */
void CopyLine(char* buffer, const char* line)
{
	i32 length = 0;
	while (length < CConsole::eMaxLineLength && line[length])
	{
		buffer[length] = line[length];
		++length;
	}
	buffer[length] = 0;
}

/** 1 when the first @p length characters of @p a and @p b are equal ignoring the case of ASCII letters. */
bool StartsEqualNoCase(const char* a, const char* b, i32 length)
{
	for (i32 i = 0; i < length; ++i)
	{
		if (CrtToLower(static_cast<signed char>(a[i])) != CrtToLower(static_cast<signed char>(b[i])))
		{
			return false;
		}
		// Both texts end here, so reading on would pass their terminators; if just one had ended,
		// the comparison above would already have failed.
		if (!a[i])
		{
			break;
		}
	}
	return true;
}
} // namespace

CConsole::~CConsole()
{
	for (CConsoleCommand* entry : entries)
	{
		delete entry;
	}
	entries.SetSize(0, -1, 1);
	schedule.SetSize(0, -1, 1);
}

int CConsole::RegisterConsoleCommand(const CConsoleCommand& record)
{
	for (const CConsoleCommand* entry : entries)
	{
		if (EqualsNoCase(entry->name, record.name.Text()))
		{
			return 0;
		}
	}
	entries.Add(new CConsoleCommand(record));
	return 1;
}

int CConsole::SetOutput(ConsoleOutputCallback callback, const char* line)
{
	if (!callback)
	{
		return 0;
	}
	// Stored before the line runs, so that the line's own messages reach the new callback.
	output = callback;
	if (line)
	{
		(void)ExecuteConsoleLine(line);
	}
	return 1;
}

int CConsole::Print(const char* format, ...)
{
	if (!output)
	{
		return 0;
	}
	char buffer[eLineBufferSize];
	va_list args;
	va_start(args, format);
	int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	if (written < 0)
	{
		// After a formatting error the buffer's content can't be relied on, so an empty text is
		// sent instead.
		buffer[0] = 0;
	}
	output(buffer);
	return 1;
}

const CConsoleCommand* CConsole::FindEntry(const char* line) const
{
	for (i32 i = entries.Count() - 1; i >= 0; --i)
	{
		const CConsoleCommand* entry = entries[i];
		i32 length = entry->name.Length();
		if (length == 0 || !StartsEqualNoCase(entry->name.Text(), line, length))
		{
			continue;
		}
		// The name must end here: an entry "fog" does not take the line "fogcolor 1", because the
		// next character is 'c'.
		char next = line[length];
		if (next == 0 || next == '\n' || next == ' ' || next == '\t' || next == '(' || next == '=')
		{
			return entry;
		}
	}
	return nullptr;
}

int CConsole::ExecuteConsoleLine(const char* line, bool echo)
{
	if (!line)
	{
		return 1;
	}
	while (IsBlank(*line))
	{
		++line;
	}
	if (!*line)
	{
		return 1;
	}
	char buffer[eLineBufferSize];
	// Work on a copy, because the parsing below writes terminators into the text.
	CopyLine(buffer, line);

	if (buffer[0] == '@')
	{
		return RunCommandFile(buffer + 1);
	}

	if ((buffer[0] >= '0' && buffer[0] <= '9') || buffer[0] == '+')
	{
		int mode = eScheduleAbsolute;
		char* numbers = buffer;
		if (*numbers == '+')
		{
			mode = eScheduleFromCurrent;
			++numbers;
			if (*numbers == '+')
			{
				mode = eScheduleFromLast;
				++numbers;
			}
		}
		// Without a colon the line is no schedule request and falls through to the entry lookup.
		// "100,20,3:name" gives tick 100, period 20 and count 3, and schedules "name".
		if (char* colon = std::strchr(numbers, ':'))
		{
			*colon = 0;
			// Period and count may be left out, but a tick that stays at -1 is refused below.
			i32 values[3] = {-1, 0, 0};
			const char* stop = ParseNumberList(numbers, 3, values);
			if (*stop || values[0] < 0 || values[1] < 0 || values[2] < 0)
			{
				return 0;
			}
			return ScheduleConsoleLine(static_cast<u32>(values[0]), values[1], values[2], mode, colon + 1);
		}
	}

	const CConsoleCommand* entry = FindEntry(buffer);
	if (!entry)
	{
		CCountedString text;
		GetTranslationCallback()(text, "translateUnknownCommand");
		(void)Print("%s\n", text.Text());
		return 0;
	}

	char* argument = TrimBlanks(buffer + entry->name.Length());
	std::size_t length = std::strlen(argument);
	if (entry->IsCommand())
	{
		if (length >= 2 && argument[0] == '(' && argument[length - 1] == ')')
		{
			argument[length - 1] = 0;
			argument = TrimBlanks(argument + 1);
		}
	}
	else if (argument[0] == '=')
	{
		// For a variable, "name = 5" arrives here as "= 5" and leaves "5"; "name 5" needs no such
		// step.
		argument = TrimBlanks(argument + 1);
	}
	return entry->Execute(argument, echo);
}

int CConsole::RunCommandFile(const char* name)
{
	// A name from a console line stays inside the data folders; files that run each other stop at a fixed depth.
	if (!IsSafeDataFileName(name) || fileDepth >= eMaxFileDepth)
	{
		(void)Print("Cannot open file %s\n", name);
		return 0;
	}
	CDataFile file;
	if (!file.Open(name, CStream::eModeRead | CStream::eModeText) || file.mode == 0 || file.status != 0)
	{
		(void)Print("Cannot open file %s\n", name);
		return 0;
	}
	// Counted after the file has opened, so the early returns above need no matching decrement.
	++fileDepth;
	char line[eLineBufferSize];
	for (;;)
	{
		file.ReadLine(line, eMaxLineLength, '\n');
		if (file.mode == 0 || file.status != 0)
		{
			break;
		}
		if (std::strlen(line) == static_cast<std::size_t>(eMaxLineLength))
		{
			// The line is cut at the limit: the rest of it, up to its line feed, is dropped, not run as a line.
			char rest[eLineBufferSize];
			do
			{
				file.ReadLine(rest, eMaxLineLength, '\n');
			} while (file.status == 0 && std::strlen(rest) == static_cast<std::size_t>(eMaxLineLength));
		}
		(void)ExecuteConsoleLine(line);
		// Dropping the rest of a cut line may have reached the end of the file; the cut line has
		// still been run.
		if (file.status != 0)
		{
			break;
		}
	}
	--fileDepth;
	// Taken before Close. Reaching the end of the file is what counts as success; the answers of
	// the single lines are ignored.
	const bool ended = file.status == CStream::eStatusEnd;
	(void)file.Close();
	if (ended)
	{
		(void)Print("File %s successfully read\n", name);
		return 1;
	}
	return 0;
}

int CConsole::ScheduleConsoleLine(u32 tick, i32 period, i32 count, int mode, const char* text)
{
	if (mode == eScheduleFromCurrent)
	{
		tick += currentTick;
	}
	else if (mode == eScheduleFromLast)
	{
		tick += lastScheduledTick;
	}
	if (tick < currentTick)
	{
		(void)Print("It's too late\n");
		return 0;
	}
	CScheduledConsoleLine* line = new CScheduledConsoleLine(tick, period, count, text ? text : "");
	// Repeats pass through here too, so a later "++T" may count from a repeat's tick. With 100 as
	// the last tick, two "++10" lines fall due at 110 and 120.
	lastScheduledTick = tick;
	InsertScheduled(line);
	return 1;
}

void CConsole::InsertScheduled(CScheduledConsoleLine* line)
{
	// Binary search for the first line due after the new one: equal ticks keep the order of scheduling.
	i32 low = 0;
	// With due ticks 5, 8, 8, 12 and a new 8, the search probes index 2, then 3, and ends at 3,
	// behind the equal ones.
	i32 high = schedule.Count();
	while (low < high)
	{
		i32 middle = low + (high - low) / 2;
		if (schedule[middle]->dueTick <= line->dueTick)
		{
			low = middle + 1;
		}
		else
		{
			high = middle;
		}
	}
	i32 oldCount = schedule.Count();
	schedule.SetSize(oldCount + 1, -1, 1);
	// Read after SetSize, since growing may move the storage. The pointers are then shifted as raw
	// bytes, which leaves the reference counts alone.
	CScheduledConsoleLine** items = schedule.items;
	std::memmove(items + low + 1, items + low, sizeof(*items) * static_cast<std::size_t>(oldCount - low));
	items[low] = line;
}

int CConsole::RunScheduledConsoleLines(i32 tick)
{
	currentTick = tick < 0 ? currentTick + 1 : static_cast<u32>(tick);

	// The length is read again on every step: a line that runs may schedule new ones.
	for (i32 i = 0; i < schedule.Count(); ++i)
	{
		CScheduledConsoleLine* line = schedule[i];
		if (line->dueTick > currentTick)
		{
			break;
		}
		if (line->dueTick < currentTick)
		{
			// Overdue lines are skipped here and removed with the others below.
			continue;
		}
		// Our own reference keeps the line and its text alive while it runs, whatever the line
		// does to the schedule.
		line->AddRef();
		// A count of 3 schedules a repeat with 2, then 1, which ends the series; 0 stays 0 and
		// repeats without end. New lines are never due before currentTick, so they land behind
		// index i and don't disturb this loop.
		if (line->period != 0 && line->count != 1)
		{
			(void)ScheduleConsoleLine(currentTick + static_cast<u32>(line->period), line->period,
									  line->count != 0 ? line->count - 1 : 0, eScheduleAbsolute, line->text.Text());
		}
		(void)ExecuteConsoleLine(line->text.Text());
		line->Release();
	}

	i32 removed = 0;
	while (removed < schedule.Count() && schedule[removed]->dueTick <= currentTick)
	{
		++removed;
	}
	if (removed == 0)
	{
		return 0;
	}
	CScheduledConsoleLine** items = schedule.items;
	for (i32 i = 0; i < removed; ++i)
	{
		CScheduledConsoleLine* line = items[i];
		items[i] = nullptr;
		line->Release();
	}
	i32 rest = schedule.Count() - removed;
	std::memmove(items, items + removed, sizeof(*items) * static_cast<std::size_t>(rest));
	// The tail still holds copies of pointers that moved down. With 5 lines and 2 removed, slots 3
	// and 4 are cleared, so that shrinking does not release lines still in slots 0 to 2.
	std::memset(static_cast<void*>(items + rest), 0, sizeof(*items) * static_cast<std::size_t>(removed));
	schedule.SetSize(rest, -1, 1);
	return 1;
}

void CreateConsole()
{
	DestroyConsole();
	GlobalConsole = new CConsole();
}

void DestroyConsole()
{
	CConsole* console = GlobalConsole;
	// Cleared before the delete, so GetConsole answers null while the destructor runs.
	GlobalConsole = nullptr;
	delete console;
}

CConsole* GetConsole()
{
	return GlobalConsole;
}
