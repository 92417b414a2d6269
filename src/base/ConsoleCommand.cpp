/*
 * Fills, parses, runs and prints console entries. An Init function fills the record first;
 * SetRange and SetBitFlag come after it, since Init overwrites the kind and both limits. Execute
 * turns the argument text into a word through ParseArgument, calls the command or accesses the
 * variable, and hands the result to PrintResult. A word carries no tag of its own, so the entry's
 * kind must pick the same reading when parsing, calling and printing. A refused argument ends the
 * run before the target is touched.
 */
#include "base/ConsoleCommand.h"

#include "base/CRuntime.h"
#include "base/Console.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace
{
/** The full range of each value kind, stored by the Init functions. */
struct SKindRange
{
	CConsoleWord minimum;
	CConsoleWord maximum;
};

SKindRange KindRange(u32 valueKind)
{
	switch (valueKind)
	{
	case CConsoleCommand::eKindInt:
		// The limits are given as bit patterns: read back through Int() they are -2147483648 and
		// 2147483647.
		return {CConsoleWord::FromDword(0x80000000u), CConsoleWord::FromDword(0x7FFFFFFFu)};
	case CConsoleCommand::eKindDword:
		return {CConsoleWord::FromDword(0), CConsoleWord::FromDword(0xFFFFFFFFu)};
	case CConsoleCommand::eKindFloat:
		// These are the bits of -FLT_MAX and FLT_MAX, so infinities fall outside the range.
		return {CConsoleWord::FromDword(0xFF7FFFFFu), CConsoleWord::FromDword(0x7F7FFFFFu)};
	case CConsoleCommand::eKindText:
		return {CConsoleWord::FromText(""), CConsoleWord::FromText("")};
	default:
		return {};
	}
}

/** Prints a message of the argument parser through the global console. */
void PrintMessage(const char* text)
{
	if (CConsole* console = GetConsole())
	{
		(void)console->Print("%s", text);
	}
}

/** Whether the number parsed from text ended at the end of the text; prints "Bad arguments" when not. */
bool IsWholeNumber(const char* text, const char* end)
{
	// Either nothing was consumed, or characters are left over, as in "12x".
	if (end == text || *end)
	{
		PrintMessage("Bad arguments\n");
		return false;
	}
	return true;
}

/** Whether number lies in [minimum, maximum]; prints "Value not in range" when not. */
template <class T>
bool IsInRange(T number, T minimum, T maximum)
{
	// Both limits are inclusive. T decides the order: the bits 0xFFFFFFFF are -1 as i32 but the
	// largest u32. A NaN would pass both tests, so the float parser has to refuse it earlier.
	if (number < minimum || number > maximum)
	{
		PrintMessage("Value not in range\n");
		return false;
	}
	return true;
}

/** Formats @p word in the output format of @p valueKind into @p out (an unknown kind prints nothing). */
void FormatValue(char* out, std::size_t size, u32 valueKind, CConsoleWord word)
{
	switch (valueKind)
	{
	case CConsoleCommand::eKindInt:
		std::snprintf(out, size, "%i", word.Int());
		break;
	case CConsoleCommand::eKindDword:
		std::snprintf(out, size, "%u", word.Dword());
		break;
	case CConsoleCommand::eKindFloat:
		std::snprintf(out, size, "%f", static_cast<double>(word.Float()));
		break;
	case CConsoleCommand::eKindText:
		std::snprintf(out, size, "\"%s\"", word.text ? word.text : "(null)");
		break;
	default:
		// An empty string rather than an untouched buffer, because PrintResult prints it with "%s"
		// for void arguments and results.
		out[0] = 0;
		break;
	}
}

/** Calls @p target as a function returning R, with the argument of @p argumentKind (none for void). */
template <class R>
R CallTarget(void* target, void* object, u32 argumentKind, CConsoleWord argument)
{
	// The casts restore the signature that was dropped on storing, so the kinds must match the
	// real function exactly; a wrong kind word means a call through the wrong type.
	switch (argumentKind)
	{
	case CConsoleCommand::eKindInt:
		if (object)
		{
			return reinterpret_cast<R (*)(void*, i32)>(target)(object, argument.Int());
		}
		return reinterpret_cast<R (*)(i32)>(target)(argument.Int());
	case CConsoleCommand::eKindDword:
		if (object)
		{
			return reinterpret_cast<R (*)(void*, u32)>(target)(object, argument.Dword());
		}
		return reinterpret_cast<R (*)(u32)>(target)(argument.Dword());
	case CConsoleCommand::eKindFloat:
		if (object)
		{
			return reinterpret_cast<R (*)(void*, float)>(target)(object, argument.Float());
		}
		return reinterpret_cast<R (*)(float)>(target)(argument.Float());
	case CConsoleCommand::eKindText:
		if (object)
		{
			return reinterpret_cast<R (*)(void*, const char*)>(target)(object, argument.text);
		}
		return reinterpret_cast<R (*)(const char*)>(target)(argument.text);
	default:
		if (object)
		{
			return reinterpret_cast<R (*)(void*)>(target)(object);
		}
		return reinterpret_cast<R (*)()>(target)();
	}
}

/** Calls a command's function by its argument and result kinds; the result as a word of the result kind. */
CConsoleWord CallCommand(void* target, void* object, u32 argumentKind, u32 resultKind, CConsoleWord argument)
{
	switch (resultKind)
	{
	case CConsoleCommand::eKindInt:
		return CConsoleWord::FromInt(CallTarget<i32>(target, object, argumentKind, argument));
	case CConsoleCommand::eKindDword:
		return CConsoleWord::FromDword(CallTarget<u32>(target, object, argumentKind, argument));
	case CConsoleCommand::eKindFloat:
		return CConsoleWord::FromFloat(CallTarget<float>(target, object, argumentKind, argument));
	case CConsoleCommand::eKindText:
		// The returned pointer is kept, not copied, so the command's text must stay valid until
		// PrintResult has formatted it.
		return CConsoleWord::FromText(CallTarget<const char*>(target, object, argumentKind, argument));
	default:
		CallTarget<void>(target, object, argumentKind, argument);
		return {};
	}
}

// CallTarget casts this pointer back, which relies on a platform where function and object
// pointers convert without loss.
void* FunctionAddress(ConsoleFunction function)
{
	return reinterpret_cast<void*>(function);
}
} // namespace

// Shared tail of the Init functions; the caller owns va_start and va_end. It leaves
// defaultArgument and bitMask as they were, and a command's object must be set afterwards because
// it is cleared here.
CConsoleCommand& CConsoleCommand::Init(u32 newKind, void* newTarget, const char* nameFormat, va_list args)
{
	char buffer[eNameBufferSize];
	// Only a formatting error gives a negative count and an empty name; a name that is too long
	// gives a count past the buffer size and stays cut.
	if (std::vsnprintf(buffer, sizeof(buffer), nameFormat ? nameFormat : "", args) < 0)
	{
		buffer[0] = 0;
	}
	name = buffer;
	description = "";
	kind = newKind;
	// The mask drops the flags and the result kind: 0x822 & 0xF is 2, so the limits are those of
	// the int argument.
	SKindRange range = KindRange(newKind & eKindMask);
	minimum = range.minimum;
	maximum = range.maximum;
	target = newTarget;
	if (newKind & eCommand)
	{
		object = nullptr;
	}
	return *this;
}

// Only the address is stored, so the variable must outlive the entry and its copies.
CConsoleCommand& CConsoleCommand::InitIntVariable(const char* nameFormat, i32* variable, ...)
{
	va_list args;
	va_start(args, variable);
	Init(eKindInt, variable, nameFormat, args);
	va_end(args);
	return *this;
}

CConsoleCommand& CConsoleCommand::InitFloatVariable(const char* nameFormat, float* variable, ...)
{
	va_list args;
	va_start(args, variable);
	Init(eKindFloat, variable, nameFormat, args);
	va_end(args);
	return *this;
}

CConsoleCommand& CConsoleCommand::InitVoidCommand(const char* nameFormat, void (*function)(), ...)
{
	va_list args;
	va_start(args, function);
	// 0x811 is eCommand (0x800), result kind void (1 in bits 4-7) and argument kind void (1 in
	// bits 0-3).
	Init(0x811, FunctionAddress(function), nameFormat, args);
	va_end(args);
	return *this;
}

CConsoleCommand& CConsoleCommand::InitVoidIntCommand(const char* nameFormat, void (*function)(i32), ...)
{
	va_list args;
	va_start(args, function);
	Init(0x812, FunctionAddress(reinterpret_cast<ConsoleFunction>(function)), nameFormat, args);
	va_end(args);
	return *this;
}

CConsoleCommand& CConsoleCommand::InitIntCommand(const char* nameFormat, i32 (*function)(), ...)
{
	va_list args;
	va_start(args, function);
	Init(0x821, FunctionAddress(reinterpret_cast<ConsoleFunction>(function)), nameFormat, args);
	va_end(args);
	return *this;
}

CConsoleCommand& CConsoleCommand::InitIntIntCommand(const char* nameFormat, i32 (*function)(i32), ...)
{
	va_list args;
	va_start(args, function);
	Init(0x822, FunctionAddress(reinterpret_cast<ConsoleFunction>(function)), nameFormat, args);
	va_end(args);
	return *this;
}

CConsoleCommand& CConsoleCommand::InitIntTextCommand(const char* nameFormat, i32 (*function)(const char*), ...)
{
	va_list args;
	va_start(args, function);
	// 0x825 reads as command, int result (2), text argument (5); CallTarget rebuilds the `i32
	// (const char*)` type from it.
	Init(0x825, FunctionAddress(reinterpret_cast<ConsoleFunction>(function)), nameFormat, args);
	va_end(args);
	return *this;
}

// The limits must be built for the entry's kind: MakeConsoleLimit(1) on a float entry stores the
// integer bits 1, a tiny fraction, where 1.0f is meant.
CConsoleCommand& CConsoleCommand::SetRange(CConsoleWord minimumLimit, CConsoleWord maximumLimit)
{
	minimum = minimumLimit;
	maximum = maximumLimit;
	return *this;
}

CConsoleCommand& CConsoleCommand::SetBitFlag(u32 mask)
{
	// The value kind stays in place, so the argument is still parsed as an int and then held to
	// 0..1; "2" is refused.
	kind |= eBitFlag;
	minimum = MakeConsoleLimit(0);
	maximum = MakeConsoleLimit(1);
	bitMask = mask;
	return *this;
}

// On refusal value is left untouched and a message has been sent to the console.
int CConsoleCommand::ParseArgument(const char* text, CConsoleWord& value, int& hasValue) const
{
	hasValue = 1;
	if (!text || !*text)
	{
		// A command flagged as taking no argument needs none, whatever its argument kind.
		if (ValueKind() == eKindVoid || (IsCommand() && (kind & eNoArgument)))
		{
			return 1;
		}
		// Tested before the command check, so a default also saves a command from "Not enough
		// arguments". On a variable it makes an empty text set the default instead of just showing
		// the value. The default is not range-checked.
		if (kind & eHasDefault)
		{
			value = defaultArgument;
			return 1;
		}
		if (IsCommand())
		{
			PrintMessage("Not enough arguments\n");
			return 0;
		}
		hasValue = 0;
		return 1;
	}
	if (kind & eNoArgument)
	{
		PrintMessage("Bad arguments\n");
		return 0;
	}
	const char* end = text;
	switch (ValueKind())
	{
	case eKindInt:
	{
		i32 number = CrtStrtol(text, &end, 0);
		// The first failing check ends the test, so one bad number prints one message.
		if (!IsWholeNumber(text, end) || !IsInRange(number, minimum.Int(), maximum.Int()))
		{
			return 0;
		}
		value = CConsoleWord::FromInt(number);
		return 1;
	}
	case eKindDword:
	{
		u32 number = CrtStrtoul(text, &end, 0);
		if (!IsWholeNumber(text, end) || !IsInRange(number, minimum.Dword(), maximum.Dword()))
		{
			return 0;
		}
		value = CConsoleWord::FromDword(number);
		return 1;
	}
	case eKindFloat:
	{
		// Parsed in double precision so that a number such as 1e39 can be refused before the
		// narrowing cast.
		double number = CrtStrtod(text, &end);
		if (!IsWholeNumber(text, end))
		{
			return 0;
		}
		// Beyond the largest float the number has no single-precision form: out of any range.
		if (!(std::fabs(number) <= static_cast<double>(FLT_MAX)))
		{
			PrintMessage("Value not in range\n");
			return 0;
		}
		// The range is compared after rounding to float. With a minimum of 0.1f, the text "0.1"
		// rounds to the same float and passes, while the double 0.1 lies slightly below it.
		float single = static_cast<float>(number);
		if (!IsInRange(single, minimum.Float(), maximum.Float()))
		{
			return 0;
		}
		value = CConsoleWord::FromFloat(single);
		return 1;
	}
	case eKindText:
		// The word borrows the caller's text; nothing is copied.
		value = CConsoleWord::FromText(text);
		return 1;
	default:
		return 1;
	}
}

int CConsoleCommand::Execute(const char* argument, bool echo) const
{
	CConsoleWord value;
	int hasValue = 1;
	if (!ParseArgument(argument, value, hasValue))
	{
		return 0;
	}
	CConsoleWord result;
	if (IsCommand())
	{
		if (target)
		{
			// eNoArgument overrides the argument kind, so the function is called without one even
			// if bits 0-3 name a number or text.
			u32 argumentKind = (kind & eNoArgument) ? static_cast<u32>(eKindVoid) : ValueKind();
			result = CallCommand(target, object, argumentKind, ResultKind(), value);
		}
	}
	else if (kind & eBitFlag)
	{
		if (i32* variable = static_cast<i32*>(target))
		{
			if (hasValue)
			{
				// With mask 4 and a variable of 3, "1" stores 7 and "0" then brings it back to 3;
				// bits outside the mask survive.
				u32 bits = static_cast<u32>(*variable);
				*variable = static_cast<i32>(value.Int() != 0 ? bits | bitMask : bits & ~bitMask);
			}
			// Any set bit of the mask gives 1: mask 6 with a variable of 2 shows 1.
			result = CConsoleWord::FromInt((static_cast<u32>(*variable) & bitMask) != 0);
		}
	}
	else if (target)
	{
		switch (ValueKind())
		{
		case eKindInt:
		case eKindDword:
		case eKindFloat:
			// The three kinds are one 32-bit word in the variable's memory.
			if (hasValue)
			{
				*static_cast<u32*>(target) = value.bits;
			}
			// Read back after the write, so the echo shows what the variable now holds.
			result.bits = *static_cast<u32*>(target);
			break;
		case eKindText:
			// A text variable is only shown: the argument text does not outlive the line.
			result.text = *static_cast<const char**>(target);
			break;
		default:
			break;
		}
	}
	// With the echo on, a missing console gives 0 even though the command has run or the variable
	// is set.
	return echo ? PrintResult(result, value) : 1;
}

int CConsoleCommand::PrintResult(CConsoleWord result, CConsoleWord argument) const
{
	CConsole* console = GetConsole();
	if (!console)
	{
		return 0;
	}
	// Each value is cut to one line buffer before the line is put together.
	char argumentText[CConsole::eLineBufferSize];
	char resultText[CConsole::eLineBufferSize];
	if (IsCommand())
	{
		// Uses the same void override as Execute, so a command without an argument prints as
		// "name() -> 5".
		FormatValue(argumentText, sizeof(argumentText),
					(kind & eNoArgument) ? static_cast<u32>(eKindVoid) : ValueKind(), argument);
		FormatValue(resultText, sizeof(resultText), ResultKind(), result);
		return console->Print("%s(%s) -> %s\n", name.Text(), argumentText, resultText);
	}
	FormatValue(resultText, sizeof(resultText), ValueKind(), result);
	return console->Print("%s = %s\n", name.Text(), resultText);
}
