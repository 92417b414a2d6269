/*
 * Drives the global console through text lines and checks three things for each: the number it
 * answers, the text it prints and the variable or function it reaches. The registered entries
 * point at the variables and functions of this namespace, so what a line did can be read there
 * afterwards. StartTestConsole must run before each test, because the console and those variables
 * are global and keep their values from one test to the next. Printed text goes through
 * CaptureOutput into Output and stays until TakeOutput drains it. The second fixture adds command
 * files, which are written first, then made available by BuildDefault, and run by lines starting
 * with '@'.
 */
#include "base/Console.h"

#include "FileSystemFixture.h"
#include "base/TranslationTable.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
std::vector<std::string> Output;

// Copies the text into a std::string, so the check does not depend on how long the console keeps
// its buffer.
int CaptureOutput(const char* text)
{
	Output.push_back(text);
	return 1;
}

/** Everything printed since the last call, joined. */
std::string TakeOutput()
{
	std::string all;
	for (const std::string& line : Output)
		all += line;
	// Without this, the next check would see the text of earlier lines again.
	Output.clear();
	return all;
}

// Targets of the test entries.
i32 Variable = 0;
float Speed = 0.0f;
// Starts as 0x10, a bit outside the mask 0x6 of the "Flag" entry, so a write that touches foreign
// bits shows up.
i32 Flags = 0;
u32 Unsigned = 0;
int QuitCalls = 0;
// Starts as -1, a value no test passes to Beep, so a missing call differs from a call.
int LastBeep = -1;
std::string LastText;
void* LastObject = nullptr;
/** Lines run by Rec: the console tick and the text. */
std::vector<std::pair<u32, std::string>> Recorded;

void Quit()
{
	++QuitCalls;
}
void Beep(i32 n)
{
	LastBeep = n;
}
i32 Seven()
{
	return 7;
}
i32 AddOne(i32 n)
{
	return n + 1;
}
// The length becomes the number printed after the arrow, and LastText keeps the argument for tests
// where the printed answer is cut.
i32 Length(const char* text)
{
	LastText = text;
	return static_cast<i32>(std::strlen(text));
}
// Gives the same result as AddOne, so only LastObject tells that the console passed the bound
// object as the leading argument.
i32 AddOneTo(void* object, i32 n)
{
	LastObject = object;
	return n + 1;
}
// Reads the tick while the line runs, so Recorded holds the tick of execution and not the one of
// scheduling.
i32 Rec(const char* text)
{
	Recorded.emplace_back(GetConsole()->GetCurrentTick(), text);
	return 1;
}

/** Registers the test entries on the global console. */
void RegisterTestEntries()
{
	// A failed ASSERT leaves only this function, so a caller goes on with the entries registered
	// up to then.
	CConsole& console = *GetConsole();
	CConsoleCommand entry;
	// The name pattern is filled with the last argument: "Graph.%s" and "Variri" give
	// "Graph.Variri". This is the first registration, which the test reading GetEntry(0) relies
	// on.
	ASSERT_EQ(console.RegisterConsoleCommand(entry.InitIntVariable("Graph.%s", &Variable, "Variri")
												 .SetRange(MakeConsoleLimit(0), MakeConsoleLimit(100))),
			  1);
	ASSERT_EQ(console.RegisterConsoleCommand(
				  entry.InitFloatVariable("Speed", &Speed).SetRange(MakeConsoleLimit(-1.0f), MakeConsoleLimit(1.0f))),
			  1);
	// Shares its variable with Speed but sets no range. The entry object was just used with limits
	// -1 and 1, and the case "Wide 1e10" expects that neither is left over.
	ASSERT_EQ(console.RegisterConsoleCommand(entry.InitFloatVariable("Wide", &Speed)), 1);
	// The variable reads as 0 or 1 while two bits are stored: 0x10 shows as 0, and setting 1 gives
	// 0x10 | 0x6 = 0x16.
	ASSERT_EQ(console.RegisterConsoleCommand(entry.InitIntVariable("Flag", &Flags).SetBitFlag(0x6)), 1);
	ASSERT_EQ(console.RegisterConsoleCommand(entry.InitVoidCommand("Quit", &Quit)), 1);
	ASSERT_EQ(console.RegisterConsoleCommand(entry.InitVoidIntCommand("Beep", &Beep)), 1);
	ASSERT_EQ(console.RegisterConsoleCommand(entry.InitIntCommand("Seven", &Seven)), 1);
	ASSERT_EQ(console.RegisterConsoleCommand(
				  entry.InitIntIntCommand("Add", &AddOne).SetRange(MakeConsoleLimit(0), MakeConsoleLimit(1000))),
			  1);
	ASSERT_EQ(console.RegisterConsoleCommand(entry.InitIntTextCommand("Length", &Length)), 1);
	ASSERT_EQ(console.RegisterConsoleCommand(entry.InitIntTextCommand("Rec", &Rec)), 1);

	CConsoleCommand unsignedEntry;
	// The Init method takes a signed pointer, hence the cast. The kind is assigned afterwards, so
	// the value is handled as unsigned and 4294967295 prints as such instead of -1.
	unsignedEntry.InitIntVariable("Unsigned", reinterpret_cast<i32*>(&Unsigned));
	unsignedEntry.kind = CConsoleCommand::eKindDword;
	unsignedEntry.SetRange(CConsoleWord::FromDword(0), CConsoleWord::FromDword(0xFFFFFFFFu));
	ASSERT_EQ(console.RegisterConsoleCommand(unsignedEntry), 1);

	CConsoleCommand withDefault;
	withDefault.InitIntIntCommand("AddDefault", &AddOne);
	// The flag is added to the kind that Init set, so the entry still takes an int: "AddDefault"
	// alone calls AddOne(9) and prints 10, "AddDefault 1" prints 2.
	withDefault.kind |= CConsoleCommand::eHasDefault;
	withDefault.defaultArgument = CConsoleWord::FromInt(9);
	ASSERT_EQ(console.RegisterConsoleCommand(withDefault), 1);

	CConsoleCommand bound;
	bound.InitIntIntCommand("AddBound", &AddOne);
	// The target is replaced by a function with an extra leading parameter, which matches only
	// because object is set as well. Both must change together, or the call would not fit the
	// function's signature.
	bound.target = reinterpret_cast<void*>(&AddOneTo);
	bound.object = &Variable;
	ASSERT_EQ(console.RegisterConsoleCommand(bound), 1);

	// An int argument kind flagged as taking no argument: the function is called without one.
	CConsoleCommand noArgument;
	noArgument.InitIntCommand("NoArgument", &Seven);
	noArgument.kind = 0x822 | CConsoleCommand::eNoArgument;
	ASSERT_EQ(console.RegisterConsoleCommand(noArgument), 1);
}

/** Makes the global console with its output captured and the test entries registered, every test value reset. */
void StartTestConsole()
{
	// Also gives a console at tick 0 with no entries, which is why some tests call it again
	// halfway through.
	CreateConsole();
	ASSERT_EQ(GetConsole()->SetOutput(&CaptureOutput, nullptr), 1);
	Output.clear();
	Variable = 3;
	Speed = 0.0f;
	Flags = 0x10;
	Unsigned = 0;
	QuitCalls = 0;
	LastBeep = -1;
	LastText.clear();
	LastObject = nullptr;
	Recorded.clear();
	// Comes after the resets, and the output is already set, so a message printed during
	// registration would be found in Output.
	RegisterTestEntries();
}

// One line to run, the number it must answer and the exact text it must print. The cases of a
// table run on the same console, so a later one sees the values set by an earlier one.
struct SLineCase
{
	const char* line;
	int result;
	const char* output;
};

class ConsoleTest : public ::testing::Test
{
protected:
	void SetUp() override { StartTestConsole(); }
	void TearDown() override
	{
		// The translation table and callback are global too. Both are dropped after each test,
		// though only one test sets them, so that the others see the plain key
		// "translateUnknownCommand".
		DestroyConsole();
		DestroyTranslationTable();
		SetTranslationCallback(nullptr);
	}
	CConsole& Console() { return *GetConsole(); }
	int Run(const char* line) { return Console().ExecuteConsoleLine(line); }
	/** Runs each line and checks its result and what it printed. */
	template <size_t N>
	void RunLines(const SLineCase (&cases)[N])
	{
		for (const SLineCase& c : cases)
		{
			SCOPED_TRACE(c.line);
			EXPECT_EQ(Run(c.line), c.result);
			EXPECT_EQ(TakeOutput(), c.output);
		}
	}
	/** Advances the console tick by tick up to @p last, running what is due. */
	void RunTicksTo(u32 last)
	{
		// The argument -1 moves the console on by one tick, so no scheduled tick is skipped.
		// Passing the last tick directly would drop the lines in between unrun.
		while (Console().GetCurrentTick() < last)
			Console().RunScheduledConsoleLines(-1);
	}
};

TEST_F(ConsoleTest, RegistrationRefusesADuplicateNameInAnyCase)
{
	i32 other = 0;
	CConsoleCommand entry;
	// The refused entry must not replace the first one: the line below writes 9 to Variable, and
	// other stays 0.
	EXPECT_EQ(Console().RegisterConsoleCommand(entry.InitIntVariable("GRAPH.VARIRI", &other)), 0);
	EXPECT_EQ(Run("graph.variri 9"), 1);
	EXPECT_EQ(Variable, 9);
	EXPECT_EQ(other, 0);
	EXPECT_EQ(Console().GetEntry(0).name.Length(), 12);
	EXPECT_STREQ(Console().GetEntry(0).description.Text(), "");
}

TEST_F(ConsoleTest, VariablesAreShownAndSetWithinTheirTypedRanges)
{
	// Numbers follow C notation, so 0x10 is 16 and 010 is 8. Refused lines leave the variable
	// alone. Wide has no limits of its own, yet 3.5e38 is refused because the largest float is
	// about 3.4e38. Speed and Wide write the same variable, so the final value is the -0.25 of the
	// last Wide line.
	const SLineCase cases[] = {
		{" \t ", 1, ""},
		{"graph.variri", 1, "Graph.Variri = 3\n"},
		{"Graph.Variri 0x10", 1, "Graph.Variri = 16\n"},
		{"Graph.Variri\t010", 1, "Graph.Variri = 8\n"},
		{"Graph.Variri=5", 1, "Graph.Variri = 5\n"},
		{"  Graph.Variri =  6  ", 1, "Graph.Variri = 6\n"},
		{"Graph.Variri 12abc", 0, "Bad arguments\n"},
		{"Graph.Variri 101", 0, "Value not in range\n"},
		{"Graph.Variri -1", 0, "Value not in range\n"},
		{"Graph.Variri(7)", 0, "Bad arguments\n"}, // parentheses are for commands only
		{"Graph.Variri 100", 1, "Graph.Variri = 100\n"},
		{"Graph.Variri5", 0, "translateUnknownCommand\n"},
		{"Speed 0.5", 1, "Speed = 0.500000\n"},
		{"Speed 2", 0, "Value not in range\n"},
		{"Speed 1e39", 0, "Value not in range\n"},
		{"Wide 1e10", 1, "Wide = 10000000000.000000\n"},
		{"Wide 3.5e38", 0, "Value not in range\n"},
		{"Wide -0.25", 1, "Wide = -0.250000\n"},
		{"Flag", 1, "Flag = 0\n"},
		{"Flag 2", 0, "Value not in range\n"},
		{"Flag 1", 1, "Flag = 1\n"},
		{"Unsigned 4294967295", 1, "Unsigned = 4294967295\n"},
		{"Unsigned 0x", 0, "Bad arguments\n"},
	};
	RunLines(cases);
	EXPECT_EQ(Variable, 100);
	EXPECT_EQ(Speed, -0.25f);
	// The bit-flag variable sets only its mask bits, and 0 clears only them.
	EXPECT_EQ(Flags, 0x16);
	EXPECT_EQ(Run("Flag 0"), 1);
	EXPECT_EQ(Flags, 0x10);
}

TEST_F(ConsoleTest, CommandsTakeTheirArgumentsAndRefuseTheVariableSyntax)
{
	// Commands without a result print nothing after the arrow. A command without parameters
	// ignores the text behind its name, while NoArgument, whose kind is an int argument, refuses
	// it.
	const SLineCase cases[] = {
		{"Quit", 1, "Quit() -> \n"},
		{"quit(any text at all)", 1, "Quit() -> \n"},
		{"Quit and more", 1, "Quit() -> \n"},
		{"Beep 3", 1, "Beep(3) -> \n"},
		{"Seven", 1, "Seven() -> 7\n"},
		{"Add(5)", 1, "Add(5) -> 6\n"},
		{"Add 0x10", 1, "Add(16) -> 17\n"},
		{"Add (  5 )", 1, "Add(5) -> 6\n"},
		{"Add", 0, "Not enough arguments\n"},
		{"Add()", 0, "Not enough arguments\n"},
		{"Add=5", 0, "Bad arguments\n"}, // the equals sign is for variables only
		{"Add(5", 0, "Bad arguments\n"},
		{"Add 1001", 0, "Value not in range\n"},
		{"Length(hello world)", 1, "Length(\"hello world\") -> 11\n"},
		{"Length", 0, "Not enough arguments\n"},
		{"AddDefault", 1, "AddDefault(9) -> 10\n"},
		{"AddDefault 1", 1, "AddDefault(1) -> 2\n"},
		{"AddBound 4", 1, "AddBound(4) -> 5\n"},
		{"NoArgument", 1, "NoArgument() -> 7\n"},
		{"NoArgument 5", 0, "Bad arguments\n"},
		{"-5:Quit", 0, "translateUnknownCommand\n"},
		{"5 Quit", 0, "translateUnknownCommand\n"},
	};
	RunLines(cases);
	// The first three lines count; "-5:Quit" and "5 Quit" are taken as unknown names and run
	// nothing.
	EXPECT_EQ(QuitCalls, 3);
	EXPECT_EQ(LastBeep, 3);
	EXPECT_EQ(LastText, "hello world");
	EXPECT_EQ(LastObject, &Variable);
}

TEST_F(ConsoleTest, NamesAreMatchedFromTheLastRegistered)
{
	CConsoleCommand entry;
	ASSERT_EQ(Console().RegisterConsoleCommand(entry.InitIntTextCommand("Show", &Length)), 1);
	// "show all" fits both entries, as this one or as Show with the text "all". The later
	// registration is tried first and wins; in the opposite order Show would take the line.
	ASSERT_EQ(Console().RegisterConsoleCommand(entry.InitVoidCommand("Show all", &Quit)), 1);
	EXPECT_EQ(Run("show all"), 1);
	EXPECT_EQ(TakeOutput(), "Show all() -> \n");
	EXPECT_EQ(QuitCalls, 1);
	EXPECT_EQ(Run("Show most"), 1);
	EXPECT_EQ(TakeOutput(), "Show(\"most\") -> 4\n");
}

TEST_F(ConsoleTest, UnknownNamesAnswerWithTheTranslatedText)
{
	CreateTranslationTable();
	GetTranslationTable()->Insert("translateUnknownCommand", "Unknown command");
	// The callback is what leads the console to the table; without it the key itself is printed.
	SetTranslationCallback(&TranslateToString);
	EXPECT_EQ(Run("Nothing"), 0);
	EXPECT_EQ(TakeOutput(), "Unknown command\n");
}

TEST_F(ConsoleTest, WithoutOutputLinesStillRunButAnswerZero)
{
	// Replaces the fixture's console by one that has no output function yet. Variable still holds
	// the 3 set by StartTestConsole.
	CreateConsole();
	RegisterTestEntries();
	EXPECT_EQ(GetConsole()->SetOutput(nullptr, "Graph.Variri 4"), 0);
	// With a null output the given line is not run, unlike the line executed directly below, which
	// sets 4 and still answers 0.
	EXPECT_EQ(Variable, 3);
	EXPECT_EQ(Run("Graph.Variri 4"), 0);
	EXPECT_EQ(Variable, 4);
	EXPECT_EQ(Console().Print("%s", "dropped"), 0);
	EXPECT_TRUE(Output.empty());
	// Setting the output runs the line given with it.
	EXPECT_EQ(GetConsole()->SetOutput(&CaptureOutput, "Graph.Variri 5"), 1);
	EXPECT_EQ(TakeOutput(), "Graph.Variri = 5\n");
}

// Guards the line buffer: a longer line is cut at 259 characters, not copied past the buffer.
TEST_F(ConsoleTest, OverlongLinesAreCutAtTheLimit)
{
	const std::string line = "Length " + std::string(5000, 'x');
	EXPECT_EQ(Run(line.c_str()), 1);
	// "Length " takes 7 of the 259 characters, which leaves 252 for the text. The answer would
	// then need 8 + 252 + 10 = 270 characters and is cut to 259 as well.
	EXPECT_EQ(LastText.size(), static_cast<size_t>(CConsole::eMaxLineLength - 7));
	EXPECT_EQ(TakeOutput().size(), static_cast<size_t>(CConsole::eMaxLineLength));

	const std::string message = std::string(400, 'y');
	EXPECT_EQ(Console().Print("%s", message.c_str()), 1);
	EXPECT_EQ(TakeOutput().size(), static_cast<size_t>(CConsole::eMaxLineLength));
}

TEST_F(ConsoleTest, ScheduledLinesRunAtTheirTicks)
{
	// The fields before the colon are first tick, period and count. "5,10,3" gives 5, 15, 25. A
	// count left out or 0 repeats without end, so 35 is the last one up to tick 40. An empty
	// period runs the line once, and 012 is octal for 10.
	struct SCase
	{
		const char* line;
		std::vector<u32> ticks;
	} cases[] = {
		{"5:Rec x", {5}},
		{"5,10,3:Rec x", {5, 15, 25}},
		{"5,10:Rec x", {5, 15, 25, 35}},
		{"5,10,0:Rec x", {5, 15, 25, 35}},
		{"5,,3:Rec x", {5}},
		{"  0x5 , 012 , 2 :Rec x", {5, 15}},
		{"+7:Rec x", {7}},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.line);
		// Each case needs a new console, because ticks only count up and an endless schedule would
		// run into the next case.
		CreateConsole();
		ASSERT_EQ(Console().SetOutput(&CaptureOutput, nullptr), 1);
		RegisterTestEntries();
		Recorded.clear();
		EXPECT_EQ(Run(c.line), 1);
		RunTicksTo(40);
		std::vector<u32> ticks;
		for (const auto& [tick, text] : Recorded)
			ticks.push_back(tick);
		EXPECT_EQ(ticks, c.ticks);
	}
	// Nothing drained Output inside the loop, so this one search covers all cases.
	EXPECT_EQ(TakeOutput().find("It's too late"), std::string::npos);
}

TEST_F(ConsoleTest, RelativeSchedulesAndOrderOfEqualTicks)
{
	Console().RunScheduledConsoleLines(3);
	EXPECT_EQ(Run("+10:Rec first"), 1);
	// A single plus counts from the current tick, 3 + 10 = 13. A double plus counts from the last
	// scheduled tick, 13 + 5 = 18, so "second" shares its tick with "third" and must run first, as
	// it was scheduled first.
	EXPECT_EQ(Run("++5:Rec second"), 1);
	EXPECT_EQ(Console().GetLastScheduledTick(), 18u);
	EXPECT_EQ(Run("18:Rec third"), 1);
	// A line run at its tick schedules another for the same tick: it runs in the same pass.
	EXPECT_EQ(Run("13:+0:Rec chained"), 1);
	RunTicksTo(20);
	const std::vector<std::pair<u32, std::string>> expected = {
		{13, "first"}, {13, "chained"}, {18, "second"}, {18, "third"}};
	EXPECT_EQ(Recorded, expected);
	EXPECT_EQ(Console().GetScheduledCount(), 0);
}

TEST_F(ConsoleTest, MalformedSchedulesAreRefusedSilently)
{
	// "08" fails because a leading 0 means octal, which has no digit 8. "5 6" lacks the comma, and
	// "1,2,3,4" has one field too many.
	for (const char* line : {"5 6:Rec x", "1,2,3,4:Rec x", "+-1:Rec x", "+:Rec x", "5a:Rec x", "08:Rec x"})
	{
		SCOPED_TRACE(line);
		EXPECT_EQ(Run(line), 0);
		EXPECT_EQ(TakeOutput(), "");
	}
	EXPECT_EQ(Console().GetScheduledCount(), 0);
}

TEST_F(ConsoleTest, LateLinesAreRefusedOrDroppedUnrun)
{
	Console().RunScheduledConsoleLines(5);
	EXPECT_EQ(Run("3:Rec late"), 0);
	EXPECT_EQ(TakeOutput(), "It's too late\n");

	// A line for the current tick, scheduled between passes, is dropped at the next pass.
	EXPECT_EQ(Run("+0:Rec now"), 1);
	EXPECT_EQ(Console().RunScheduledConsoleLines(-1), 1);
	EXPECT_EQ(Console().GetCurrentTick(), 6u);

	// An explicit tick that skips a line's tick drops it without running it.
	EXPECT_EQ(Run("8:Rec skipped"), 1);
	EXPECT_EQ(Run("20:Rec later"), 1);
	// The tick jumps from 6 to 9, past the line at 8. The pass answers 1 for the dropped line; the
	// next one, to tick 10, finds nothing due and answers 0.
	EXPECT_EQ(Console().RunScheduledConsoleLines(9), 1);
	EXPECT_EQ(Console().GetScheduledCount(), 1);
	EXPECT_EQ(Console().RunScheduledConsoleLines(10), 0);
	EXPECT_TRUE(Recorded.empty());
	EXPECT_EQ(TakeOutput(), "");
}

class ConsoleFileTest : public CFileSystemFixture
{
protected:
	void SetUp() override { StartTestConsole(); }
	void TearDown() override
	{
		// The console goes first, while the file system it reads command files from still exists.
		DestroyConsole();
		CFileSystemFixture::TearDown();
	}
	int Run(const char* line) { return GetConsole()->ExecuteConsoleLine(line); }
};

TEST_F(ConsoleFileTest, CommandFilesRunTheirLinesAndNest)
{
	// The files must be written before BuildDefault. The last line has no line end and must still
	// run, and the empty line prints nothing.
	WriteLoose("Cmd\\a.txt", {}, "Graph.Variri 5\r\n@Cmd\\b.txt\r\n\r\nQuit");
	WriteLoose("Cmd\\b.txt", {}, "Rec from b\n");
	// With a header the file is read without conversion: the carriage return stays and the name does not match.
	WriteLoose("Cmd\\header.txt", TestHeader("commands", 0), "Quit\r\n");
	BuildDefault();

	// A nested file runs to its end before the outer one goes on, so its success message comes
	// before "Quit() -> ".
	EXPECT_EQ(Run("@Cmd\\a.txt"), 1);
	EXPECT_EQ(TakeOutput(), "Graph.Variri = 5\n"
							"Rec(\"from b\") -> 1\n"
							"File Cmd\\b.txt successfully read\n"
							"Quit() -> \n"
							"File Cmd\\a.txt successfully read\n");
	EXPECT_EQ(Variable, 5);

	// The answer is 1 although the line inside failed: it tells that the file was read, not that
	// its lines worked.
	EXPECT_EQ(Run("@Cmd\\header.txt"), 1);
	EXPECT_EQ(TakeOutput(), "translateUnknownCommand\nFile Cmd\\header.txt successfully read\n");
	EXPECT_EQ(QuitCalls, 1);

	EXPECT_EQ(Run("@Cmd\\missing.txt"), 0);
	EXPECT_EQ(TakeOutput(), "Cannot open file Cmd\\missing.txt\n");
}

// Guards the unbounded recursion of a command file that runs itself.
TEST_F(ConsoleFileTest, NestingStopsAtTheLimit)
{
	WriteLoose("Cmd\\loop.txt", {}, "Rec loop\n@Cmd\\loop.txt\n");
	BuildDefault();
	// Each level records one line and then opens the file again. Only the innermost attempt is
	// refused, so the outermost still answers 1 and one refusal is printed.
	EXPECT_EQ(Run("@Cmd\\loop.txt"), 1);
	EXPECT_EQ(Recorded.size(), static_cast<size_t>(CConsole::eMaxFileDepth));
	const std::string output = TakeOutput();
	size_t refusals = 0;
	for (size_t at = output.find("Cannot open file Cmd\\loop.txt\n"); at != std::string::npos;
		 at = output.find("Cannot open file", at + 1))
		++refusals;
	EXPECT_EQ(refusals, 1u);
}

// Guards the file names taken from console lines: they stay inside the data folders.
TEST_F(ConsoleFileTest, UnsafeFileNamesAreRefused)
{
	// The file exists, so the refusals come from the form of the name; "Cmd\..\Cmd\a.txt" would
	// otherwise lead to it.
	WriteLoose("Cmd\\a.txt", {}, "Quit\n");
	BuildDefault();
	for (const char* line :
		 {"@..\\Cmd\\a.txt", "@Cmd\\..\\Cmd\\a.txt", "@\\Cmd\\a.txt", "@/etc/passwd", "@C:\\Cmd\\a.txt", "@"})
	{
		SCOPED_TRACE(line);
		EXPECT_EQ(Run(line), 0);
		// Skips the '@', since the message names only the file.
		EXPECT_EQ(TakeOutput(), std::string("Cannot open file ") + (line + 1) + "\n");
	}
	EXPECT_EQ(QuitCalls, 0);
}

// Guards the line buffer of command files: the rest of a long line is dropped, not run as a line of its own.
TEST_F(ConsoleFileTest, LongLinesInFilesAreCut)
{
	// Exactly 7 + 252 = 259 characters, the longest line that is kept whole.
	const std::string exact = "Length " + std::string(CConsole::eMaxLineLength - 7, 'e');
	const std::string longer = "Length " + std::string(600, 'a') + "Quit";
	// The long line stands at the start, with a line end, and again at the end of the file without
	// one. Its cut-off rest begins with 'a', so running it would print the unknown-command text.
	WriteLoose("Cmd\\long.txt", {}, longer + "\n" + exact + "\nRec next\n" + longer);
	BuildDefault();
	EXPECT_EQ(Run("@Cmd\\long.txt"), 1);
	EXPECT_EQ(QuitCalls, 0);
	ASSERT_EQ(Recorded.size(), 1u);
	EXPECT_EQ(Recorded[0].second, "next");
	// The line of 'e' characters ran in between, so finding 'a' here proves that the last line ran
	// too.
	EXPECT_EQ(LastText, std::string(CConsole::eMaxLineLength - 7, 'a'));
	const std::string output = TakeOutput();
	EXPECT_EQ(output.find("translateUnknownCommand"), std::string::npos);
	EXPECT_NE(output.find("Length(\"eee"), std::string::npos);
	EXPECT_NE(output.find("File Cmd\\long.txt successfully read\n"), std::string::npos);
}
} // namespace
