/** @file
 * The text of the test scripts of the class and instance tests.
 *
 * Worker: variables 32 bytes (8 words): 0 state, 1 the 200 of a new block, 2 runs of state 0, 3 what state 0
 * returns, 4 runs of state 1, 5 the last class-function result, 6 a counted handle, 7 the last event result (or the
 * owner word that state 3 copies).
 * - state 0 counts its runs and returns word 3; state 1 counts its runs and returns 0; state 2 calls
 *   ScriptTraceNumber (7) and then counts in word 2 and returns 5; state 3 copies the owner word before the block
 *   into word 7.
 * - function 0 releases the handle of word 6 and traces 999; function 1 streams words 0 and 2 and the handle of
 *   word 6; functions 2 to 6 take 0, 1, 3, 5 and 6 arguments; events 0 to 4 take 0 to 4. Each of those returns, and
 *   stores in word 5 (functions) or 7 (events), 1 followed by one hexadecimal digit per argument in order.
 */
#pragma once

#include <string>

/** An entry point with @p count arguments after the variable block that stores its digits in word @p word. */
inline std::string DigitsEntry(const std::string& label, int count, int word)
{
	std::string text = label + ": 0x1600 eax, 1\n";
	for (int i = 1; i <= count; ++i)
	{
		text += "    0x1A04 eax, 4\n";
		text += "    0x300 eax, [esp+" + std::to_string(4 + 4 * i) + "]\n";
	}
	text += "    0x1600 ecx, [esp+4]\n";
	text += "    0x1600 [ecx+" + std::to_string(4 * word) + "], eax\n";
	text += "    0x1B00 " + std::to_string(4 + 4 * count) + "\n";
	return text;
}

/** The worker script (see the file comment). */
inline std::string WorkerScript()
{
	std::string text = R"(
variables 32
state s0
state s1
state s2
state s3
function 0 cleanup
function 1 stream
function 2 f0
function 3 f1
function 4 f3
function 5 f5
function 6 f6
event 0 e0
event 1 e1
event 2 e2
event 3 e3
event 4 e4
code
s0: 0x1600 ecx, [esp+4]
    0x1600 eax, [ecx+8]
    0x300 eax, 1
    0x1600 [ecx+8], eax
    0x1600 eax, [ecx+12]
    0x1B00 4
s1: 0x1600 ecx, [esp+4]
    0x1600 eax, [ecx+16]
    0x300 eax, 1
    0x1600 [ecx+16], eax
    0x1600 eax, 0
    0x1B00 4
s2: 0x1900 77
    host ScriptTraceNumber
    0x1600 ecx, [esp+4]
    0x1600 eax, [ecx+8]
    0x300 eax, 1
    0x1600 [ecx+8], eax
    0x1600 eax, 5
    0x1B00 4
s3: 0x1600 ecx, [esp+4]
    0x1600 eax, [ecx-12]
    0x1600 [ecx+28], eax
    0x1600 eax, 0
    0x1B00 4
cleanup: 0x1600 eax, [esp+4]
    0x1600 ecx, [eax+24]
    0x1900 ecx
    host ScriptReleaseObject
    0x1900 999
    host ScriptTraceNumber
    0x1600 eax, 0
    0x1B00 4
stream: 0x1600 eax, [esp+4]
    0x1900 eax
    host ScriptStreamValue
    0x1600 eax, [esp+4]
    0x300 eax, 8
    0x1900 eax
    host ScriptStreamValue
    0x1600 eax, [esp+4]
    0x300 eax, 24
    0x1900 eax
    host ScriptStreamCountedRef
    0x1600 eax, 0
    0x1B00 4
)";
	text += DigitsEntry("f0", 0, 5) + DigitsEntry("f1", 1, 5) + DigitsEntry("f3", 3, 5) + DigitsEntry("f5", 5, 5) +
			DigitsEntry("f6", 6, 5);
	for (int i = 0; i <= 4; ++i)
	{
		text += DigitsEntry("e" + std::to_string(i), i, 7);
	}
	return text;
}

/** Variable words of the worker. */
enum : int
{
	eWorkerState = 0,
	eWorkerWord1 = 1,
	eWorkerRuns = 2,
	eWorkerResult = 3,
	eWorkerRuns1 = 4,
	eWorkerFunction = 5,
	eWorkerHandle = 6,
	eWorkerEvent = 7,
};
