/** @file
 * `CConsoleCommand`: one named entry of the console, a typed variable or a command with at most one argument.
 */
#pragma once

#include "base/CountedString.h"
#include "base/Memory.h"
#include "platform/Types.h"

#include <bit>
#include <cstdarg>

/**
 * One value of a console entry, read according to a value kind: a signed or unsigned 32-bit number or the bits of a
 * single-precision float (all in @ref bits), or a zero-terminated text (@ref text).
 */
struct CConsoleWord
{
	u32 bits = 0;               ///< int, DWORD or float bits
	const char* text = nullptr; ///< the text of the LPCTSTR kind

	static CConsoleWord FromInt(i32 value) { return {static_cast<u32>(value), nullptr}; }
	static CConsoleWord FromDword(u32 value) { return {value, nullptr}; }
	static CConsoleWord FromFloat(float value) { return {std::bit_cast<u32>(value), nullptr}; }
	static CConsoleWord FromText(const char* value) { return {0, value}; }

	i32 Int() const { return static_cast<i32>(bits); }
	u32 Dword() const { return bits; }
	float Float() const { return std::bit_cast<float>(bits); }
};

/** A range limit from an int (for int, DWORD and bit-flag entries). */
inline CConsoleWord MakeConsoleLimit(i32 value)
{
	return CConsoleWord::FromInt(value);
}

/** A range limit from a float (for float entries, whose limits are compared as floats). */
inline CConsoleWord MakeConsoleLimit(float value)
{
	return CConsoleWord::FromFloat(value);
}

/** The function of a command, stored without its signature; the kind word tells how to call it. */
typedef void (*ConsoleFunction)();

/**
 * A console entry: a plain record that callers fill with one of the Init functions (and SetRange, SetBitFlag), then
 * hand to CConsole::RegisterConsoleCommand, which stores a copy. Names are compared without regard to case.
 *
 * The kind word: bits 0-3 hold the value kind of a variable or the argument kind of a command (eKindVoid ..
 * eKindText); bits 4-7 the result kind of a command; eNoArgument makes a command refuse any argument text;
 * eHasDefault makes an empty argument text take @ref defaultArgument; eBitFlag makes an int variable show and set
 * only the bits of @ref bitMask; eCommand tells a command from a variable.
 *
 * A command's function is called as `R f(A)` (or `R f()` for a void argument), where A and R are i32, u32, float or
 * const char* by the kind, and R may be void; when @ref object is not null, as `R f(void* object, A)` instead.
 *
 * Threading: entries run under the world lock, like the console.
 */
class CConsoleCommand : public CZeroedAlloc
{
public:
	/** Kind word bits and value kinds. */
	enum : u32
	{
		eKindVoid = 1,  ///< no value ("%.0s": prints nothing)
		eKindInt = 2,   ///< signed 32-bit ("%i"), parsed with base 0
		eKindDword = 3, ///< unsigned 32-bit ("%u"), parsed with base 0
		eKindFloat = 4, ///< single precision ("%f")
		eKindText = 5,  ///< zero-terminated text ("\"%s\""), not range-checked
		eKindMask = 0xF,
		eResultShift = 4,
		eNoArgument = 0x100,
		eHasDefault = 0x200,
		eBitFlag = 0x400,
		eCommand = 0x800,
	};

	/** Size of the buffer a name is formatted into (at most 259 characters). */
	static constexpr i32 eNameBufferSize = 260;

	CCountedString name;        ///< typed on the console line, e.g. "Graph.Variri"
	CCountedString description; ///< empty
	u32 kind = 0;
	CConsoleWord minimum;         ///< lowest accepted value or argument
	CConsoleWord maximum;         ///< highest accepted value or argument
	CConsoleWord defaultArgument; ///< taken for an empty argument text when eHasDefault is set
	u32 bitMask = 0;              ///< the bits a bit-flag variable shows
	void* target = nullptr;       ///< the variable's address, or the command's function
	void* object = nullptr;       ///< passed first to a command's function when not null

	/** @name Init functions
	 * Each formats the name from @p nameFormat and the arguments after the target into a 260-byte buffer (cut at 259
	 * characters), empties the description, stores the kind, the kind's full range and the target, clears the object
	 * (commands) and answers the record.
	 */
	///@{
	/** An int variable (kind 2). */
	[[gnu::format(printf, 2, 4)]] CConsoleCommand& InitIntVariable(const char* nameFormat, i32* variable, ...);
	/** A float variable (kind 4). */
	[[gnu::format(printf, 2, 4)]] CConsoleCommand& InitFloatVariable(const char* nameFormat, float* variable, ...);
	/** A command `void f()` (kind 0x811). */
	[[gnu::format(printf, 2, 4)]] CConsoleCommand& InitVoidCommand(const char* nameFormat, void (*function)(), ...);
	/** A command `void f(i32)` (kind 0x812). */
	[[gnu::format(printf, 2, 4)]] CConsoleCommand& InitVoidIntCommand(const char* nameFormat, void (*function)(i32),
																	  ...);
	/** A command `i32 f()` (kind 0x821). */
	[[gnu::format(printf, 2, 4)]] CConsoleCommand& InitIntCommand(const char* nameFormat, i32 (*function)(), ...);
	/** A command `i32 f(i32)` (kind 0x822). */
	[[gnu::format(printf, 2, 4)]] CConsoleCommand& InitIntIntCommand(const char* nameFormat, i32 (*function)(i32), ...);
	/** A command `i32 f(const char*)` (kind 0x825); the text lives only while the command runs. */
	[[gnu::format(printf, 2, 4)]] CConsoleCommand& InitIntTextCommand(const char* nameFormat,
																	  i32 (*function)(const char*), ...);
	///@}

	/** Stores the range limits (MakeConsoleLimit); answers the record. */
	CConsoleCommand& SetRange(CConsoleWord minimumLimit, CConsoleWord maximumLimit);
	/** Makes an int variable a bit-flag variable over @p mask: adds eBitFlag, range 0..1; answers the record. */
	CConsoleCommand& SetBitFlag(u32 mask);

	bool IsCommand() const { return (kind & eCommand) != 0; }
	/** The value kind of a variable, the argument kind of a command (bits 0-3). */
	u32 ValueKind() const { return kind & eKindMask; }
	/** The result kind of a command (bits 4-7). */
	u32 ResultKind() const { return (kind >> eResultShift) & eKindMask; }

	/**
	 * Parses @p text as this entry's argument or new value (@p hasValue starts at 1). An empty text: accepted for a
	 * void kind; the default argument with eHasDefault; "Not enough arguments\n" and 0 for a command; @p hasValue 0
	 * for a variable (it is only shown). Any text with eNoArgument: "Bad arguments\n" and 0. Numbers must use the whole
	 * text ("Bad arguments\n") and lie within the range in the kind's own comparison ("Value not in range\n").
	 * Messages go to the global console. Answers 1 when accepted.
	 */
	int ParseArgument(const char* text, CConsoleWord& value, int& hasValue) const;

	/**
	 * Runs the entry with the argument text: parses it, calls the command or sets the variable, and prints the
	 * answer (PrintResult) unless @p echo is false. Answers 0 when the argument was refused, else what PrintResult
	 * answers (1 without the echo).
	 */
	int Execute(const char* argument, bool echo = true) const;

	/**
	 * Prints the answer through the global console: "name = value\n" for a variable, "name(argument) -> result\n"
	 * for a command, each value in its kind's output format. Answers what CConsole::Print answers.
	 */
	int PrintResult(CConsoleWord result, CConsoleWord argument) const;

private:
	CConsoleCommand& Init(u32 newKind, void* newTarget, const char* nameFormat, va_list args);
};
