/** @file
 * The console: the registry of named variables and commands, the console line interpreter, command files and the
 * schedule of lines that run at later game ticks.
 */
#pragma once

#include "base/ConsoleCommand.h"
#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/ObjectArray.h"
#include "base/SharedObject.h"
#include "platform/Types.h"

/** A console line waiting in the schedule for its tick. Not in the class registry and never saved (class id 0). */
class CScheduledConsoleLine : public CSharedObject
{
public:
	CScheduledConsoleLine(u32 tick, i32 linePeriod, i32 lineCount, const char* lineText)
		: dueTick(tick), period(linePeriod), count(lineCount), text(lineText)
	{
	}

	u32 dueTick = 0;     ///< the console tick at which the line runs
	i32 period = 0;      ///< ticks between runs; 0: runs once
	i32 count = 0;       ///< runs left: 0 without end, 1 this is the last run
	CCountedString text; ///< the line
};

/** Receives every text the console prints (one zero-terminated text per call); its answer is not used. */
typedef int (*ConsoleOutputCallback)(const char* text);

/**
 * The console. Subsystems register their entries at start-up; a line then shows or sets a variable ("name",
 * "name value", "name = value"), calls a command ("name", "name argument", "name(argument)"), runs a command file
 * ("@" and a data-file name), or schedules a line ("T,P,C:line" at console tick T, every P ticks, C times in all;
 * "+T..." relative to the current tick, "++T..." relative to the tick last scheduled).
 *
 * Every answer goes through the output callback; without one, messages are dropped and the printing functions
 * answer 0, so executed lines answer 0 as well.
 *
 * Limits: a line is handled in a 260-byte buffer, so longer lines, typed or read from a file, are cut at 259
 * characters; messages are cut at 259 characters; command files nest at most eMaxFileDepth deep; a command-file name
 * must stay inside the data folders (IsSafeDataFileName).
 *
 * Threading: no lock of its own. The UI thread (command line, text entry box) and the game thread (scheduled lines)
 * use it only while holding the world semaphore; registration happens at start-up before any thread starts.
 */
class CConsole : public CZeroedAlloc
{
public:
	/** Size of the line and message buffers. */
	static constexpr i32 eLineBufferSize = 260;
	/** The longest line that is handled; the rest of a longer line is dropped. */
	static constexpr i32 eMaxLineLength = eLineBufferSize - 1;
	/** How deep command files may run each other. */
	static constexpr i32 eMaxFileDepth = 8;

	/** Modes of ScheduleConsoleLine. */
	enum : int
	{
		eScheduleAbsolute = 0,    ///< the tick as given
		eScheduleFromCurrent = 1, ///< the current tick plus the given one
		eScheduleFromLast = 2,    ///< the last scheduled tick plus the given one
	};

	CConsole() = default;
	/** Frees every entry and releases every scheduled line. */
	~CConsole();
	CConsole(const CConsole&) = delete;
	CConsole& operator=(const CConsole&) = delete;

	/**
	 * Registers a copy of @p record (its strings shared). Answers 0 and registers nothing when an entry of the same
	 * name exists (whole names compared without regard to case), else 1.
	 */
	int RegisterConsoleCommand(const CConsoleCommand& record);

	/**
	 * Stores the output callback and then runs @p line when it is not null. A null callback answers 0 and changes
	 * nothing; else 1.
	 */
	int SetOutput(ConsoleOutputCallback callback, const char* line);

	/** Formats into 260 bytes (cut at 259 characters) and passes the text to the output callback. 0 without one. */
	[[gnu::format(printf, 2, 3)]] int Print(const char* format, ...);

	/**
	 * Runs one console line; answers 1 on success, 0 on failure (the message, if any, is printed). With @p echo false
	 * the entry's answer is not printed (a line the program runs for itself, which nobody typed); error messages are.
	 */
	int ExecuteConsoleLine(const char* line, bool echo = true);

	/**
	 * Schedules @p text at @p tick (mode eScheduleAbsolute, eScheduleFromCurrent or eScheduleFromLast), repeating
	 * every @p period ticks (0: once) @p count times in all (0: without end). A due tick before the current tick
	 * prints "It's too late\n" and answers 0. Lines with equal due ticks keep the order in which they were scheduled.
	 */
	int ScheduleConsoleLine(u32 tick, i32 period, i32 count, int mode, const char* text);

	/**
	 * Makes @p tick the current tick (a negative tick: the current tick plus one) and runs the lines due at it, in
	 * order, scheduling each repeat before the line runs; lines due earlier are dropped without running. Answers 1
	 * when any line left the schedule. The game thread calls it with -1 at the start of every game tick.
	 */
	int RunScheduledConsoleLines(i32 tick);

	/** The console's own tick count, advanced by RunScheduledConsoleLines. */
	u32 GetCurrentTick() const { return currentTick; }
	/** The due tick of the line scheduled last. */
	u32 GetLastScheduledTick() const { return lastScheduledTick; }
	/** The registered entries, in registration order. */
	i32 GetEntryCount() const { return entries.Count(); }
	const CConsoleCommand& GetEntry(i32 index) const { return *entries[index]; }
	/** The schedule, sorted by due tick. */
	i32 GetScheduledCount() const { return schedule.Count(); }
	const CScheduledConsoleLine& GetScheduled(i32 index) const { return *schedule[index]; }

private:
	/** The entry whose name starts @p line and is followed by the end, a line feed, blank, tab, "(" or "="; from the
	 * last registered to the first. */
	const CConsoleCommand* FindEntry(const char* line) const;
	/** Runs the lines of the command file @p name. */
	int RunCommandFile(const char* name);
	/** Inserts @p line behind every line whose due tick is not after its own; takes over the reference. */
	void InsertScheduled(CScheduledConsoleLine* line);

	CDynArray<CConsoleCommand*> entries;          ///< owned copies, in registration order
	CObjectArray<CScheduledConsoleLine> schedule; ///< sorted by due tick, one reference each
	u32 currentTick = 0;
	u32 lastScheduledTick = 0;
	ConsoleOutputCallback output = nullptr;
	i32 fileDepth = 0; ///< command files being run, one inside the other
};

/** Builds the global console, empty; a console built before is destroyed first. */
void CreateConsole();

/** Destroys the global console (entries, schedule and output callback go with it). */
void DestroyConsole();

/** The global console, or null before CreateConsole and after DestroyConsole. */
CConsole* GetConsole();
