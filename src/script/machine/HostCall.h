/** @file
 * CHostCall: what a host function receives when a script calls it.
 */
#pragma once

#include "platform/Types.h"

#include <memory>
#include <string>

class CScriptMachine;

/**
 * The arguments of one host call, read from the guest stack and resolved by the host function's signature before
 * the function runs: integers and handles as they stand (the host resolves a handle to its object itself, by the
 * kind its signature names), texts as checked host pointers, arrays and other addresses as guest addresses to be
 * read with the machine's checked accessors. The record lives on the host's stack for the duration of the call.
 */
class CHostCall
{
public:
	/** Most arguments a host function takes. */
	static constexpr u32 MaxArguments = 16;

	CHostCall(CScriptMachine& machine, void* context) : machine(machine), context(context) {}
	CHostCall(const CHostCall&) = delete;
	CHostCall& operator=(const CHostCall&) = delete;

	/** The machine that runs the calling script (for nested calls, memory and the running scope). */
	CScriptMachine& Machine() const { return machine; }
	/** The context pointer given when the function was registered. */
	void* Context() const { return context; }
	/** Number of arguments. */
	u32 Count() const { return count; }

	/** Argument n as the 32-bit word on the stack (any kind). */
	u32 Word(u32 n) const { return n < count ? words[n] : 0; }
	/** Argument n as a signed integer. */
	i32 Int(u32 n) const { return (i32)Word(n); }
	/** Text argument n: zero-terminated, never null (an argument of another kind answers ""). */
	const char* Text(u32 n) const { return n < count && kinds[n] == 's' ? texts[n] : ""; }
	/** Handle argument n as the number the script passed. */
	u32 Handle(u32 n) const { return Word(n); }
	/** Array (or text) argument n as a guest address. */
	u32 Address(u32 n) const { return Word(n); }

	/**
	 * The result of a function with a text result: copies text into the machine's text-result region
	 * (CScriptMachine::SetTextResult) and answers the guest address that the function returns to the script, 0 for a
	 * null text. Usage: `return call.ReturnText(player->GetNameText());`
	 */
	[[nodiscard]] u32 ReturnText(const char* text) const;

private:
	friend class CScriptMachine;
	CScriptMachine& machine;
	void* context;
	/** Filled by the machine before the call, for the first count arguments only. */
	u32 count = 0;
	/** Per argument 'i', 's', 'a' or 'h'. */
	const char* kinds = "";
	u32 words[MaxArguments];
	const char* texts[MaxArguments];
	/** Texts that ran to their region's end without a zero byte, copied with a terminator added. */
	std::unique_ptr<std::string[]> copies;
};
