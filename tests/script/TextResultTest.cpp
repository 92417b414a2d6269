// Host functions with a text result: the script gets the guest address of a copy in the machine's read-only
// text-result region, valid until the next text result; scripts read it byte by byte and cannot write through it.
#include "GuestProgram.h"
#include "script/ScriptHostTable.h"
#include "script/machine/HostCall.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

CCodeOperand M(i32 base, i32 displacement = 0, i32 width = 4)
{
	return CCodeOperand::Memory(width, base, 0, 1, displacement);
}

/** Host index of the test's text function. */
constexpr u32 TextIndex = 5;
/** Host index of a function that takes a text and records it. */
constexpr u32 TakeIndex = 6;
/** Host index of a function that answers its text argument as its text result. */
constexpr u32 EchoIndex = 7;

/** The texts that host function TextIndex answers, one per call. */
struct STexts
{
	std::vector<const char*> texts;
	size_t next = 0;
	/** Host address of the last text answered. */
	const char* last = nullptr;
};

u32 NextText(CHostCall& call)
{
	auto* t = static_cast<STexts*>(call.Context());
	t->last = t->next < t->texts.size() ? t->texts[t->next++] : nullptr;
	return call.ReturnText(t->last);
}

u32 TakeText(CHostCall& call)
{
	*static_cast<std::string*>(call.Context()) = call.Text(0);
	return 0;
}

u32 EchoText(CHostCall& call)
{
	return call.ReturnText(call.Text(0));
}

/** A guest program that can also copy a text byte by byte. */
class CCode : public CProgram
{
public:
	/** Copies the text at ESI to EDI with its zero byte, one byte at a time (CL is spent). */
	void CopyText()
	{
		const int loop = Label();
		Op(eInsMov, R(eRegCl), M(eRegEsi, 0, 1));
		Op(eInsMov, M(eRegEdi, 0, 1), R(eRegCl));
		Op(eInsInc, R(eRegEsi));
		Op(eInsInc, R(eRegEdi));
		Op(eInsTest, R(eRegCl), R(eRegCl));
		Branch(eInsJne, loop);
	}
};

/**
 * stdcall Fetch(dest): calls the text function twice, keeps the first address, then copies the text found at the
 * first address to dest byte by byte; answers the first address (0: the null text, nothing copied).
 */
u32 LoadFetchTwice(CMachineHarness& h)
{
	CCode c;
	c.Op(eInsPush, R(eRegEbx));
	c.Op(eInsPush, R(eRegEsi));
	c.Op(eInsPush, R(eRegEdi));
	c.CallHost(TextIndex);
	c.Op(eInsMov, R(eRegEbx), R(eRegEax));
	c.CallHost(TextIndex);
	c.Op(eInsMov, R(eRegEax), R(eRegEbx));
	c.Op(eInsTest, R(eRegEax), R(eRegEax));
	const int done = c.Forward();
	c.Branch(eInsJe, done);
	c.Op(eInsMov, R(eRegEsi), R(eRegEbx));
	c.Op(eInsMov, R(eRegEdi), M(eRegEsp, 16));
	c.CopyText();
	c.Place(done);
	c.Op(eInsPop, R(eRegEdi));
	c.Op(eInsPop, R(eRegEsi));
	c.Op(eInsPop, R(eRegEbx));
	c.Op(eInsRet, CCodeOperand::Immediate(4));
	return c.Load(h);
}

/** stdcall Fetch(dest): one call of the text function, copied to dest unless null; answers the address. */
u32 LoadFetchOnce(CMachineHarness& h)
{
	CCode c;
	c.Op(eInsPush, R(eRegEsi));
	c.Op(eInsPush, R(eRegEdi));
	c.CallHost(TextIndex);
	c.Op(eInsTest, R(eRegEax), R(eRegEax));
	const int done = c.Forward();
	c.Branch(eInsJe, done);
	c.Op(eInsMov, R(eRegEsi), R(eRegEax));
	c.Op(eInsMov, R(eRegEdi), M(eRegEsp, 12));
	c.CopyText();
	c.Place(done);
	c.Op(eInsPop, R(eRegEdi));
	c.Op(eInsPop, R(eRegEsi));
	c.Op(eInsRet, CCodeOperand::Immediate(4));
	return c.Load(h);
}

std::string DataText(const CMachineHarness& h, u32 offset)
{
	return std::string(reinterpret_cast<const char*>(h.dataHost + offset));
}

} // namespace

TEST(TextResultTest, ScriptReadsTheTextFromGuestMemory)
{
	CMachineHarness h;
	STexts t;
	ASSERT_TRUE(h.machine.RegisterHostFunction(TextIndex, "", NextText, &t));
	const u32 fetch = LoadFetchOnce(h);
	const std::string longText(5000, 'x');
	const std::string cut(CScriptMachine::TextResultSize - 1, 'x');
	struct SCase
	{
		const char* text;
		/** What the script copies; null when it gets the null text (address 0). */
		const char* expected;
	};
	const SCase cases[] = {
		{"Player one", "Player one"}, {"", ""}, {nullptr, nullptr}, {longText.c_str(), cut.c_str()}, {"a", "a"},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.text ? std::string(c.text).substr(0, 20) : "null");
		std::memset(h.dataHost, 0x55, 8192);
		t.texts = {c.text};
		t.next = 0;
		const u32 address = h.machine.Call(fetch, {h.data});
		EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
		if (!c.expected)
		{
			EXPECT_EQ(address, 0u);
			EXPECT_EQ(h.dataHost[0], 0x55);
			continue;
		}
		EXPECT_EQ(address, h.machine.GetTextResultAddress());
		EXPECT_EQ(DataText(h, 0), c.expected);
		// A guest address of the machine's own region, never the host's text.
		EXPECT_GE(address, CGuestMemory::FirstRegionAddress);
		EXPECT_NE(address, (u32) reinterpret_cast<uintptr_t>(c.text));
		const CGuestMemory::SRegion* region = h.machine.Memory().FindRegion(address);
		ASSERT_NE(region, nullptr);
		EXPECT_EQ(region->access, (u32)eGuestRead);
		EXPECT_NE(h.machine.Memory().HostPointer(address, 1), reinterpret_cast<const u8*>(c.text));
		std::string_view seen;
		ASSERT_TRUE(h.machine.Memory().ReadText(address, seen));
		EXPECT_EQ(seen, c.expected);
	}
}

TEST(TextResultTest, TheNextTextResultReplacesTheCopy)
{
	CMachineHarness h;
	STexts t;
	ASSERT_TRUE(h.machine.RegisterHostFunction(TextIndex, "", NextText, &t));
	const u32 fetch = LoadFetchTwice(h);
	// The script reads at the first address after the second call: it finds the second text, and nothing of the
	// longer first text is left behind its zero byte.
	t.texts = {"the first, longer text", "second"};
	const u32 address = h.machine.Call(fetch, {h.data});
	EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
	EXPECT_EQ(address, h.machine.GetTextResultAddress());
	EXPECT_EQ(DataText(h, 0), "second");
	u8 rest[32];
	ASSERT_TRUE(h.machine.Memory().ReadBytes(address, rest, sizeof rest));
	for (u32 i = 6; i < sizeof rest; i++)
	{
		EXPECT_EQ(rest[i], 0) << i;
	}

	// A text, then the null text: the address stays the copy of the first (the null text changes nothing).
	t.texts = {"kept", nullptr};
	t.next = 0;
	EXPECT_EQ(h.machine.Call(fetch, {h.data}), address);
	EXPECT_EQ(DataText(h, 0), "kept");

	// The same again from a long text down to the empty text: the whole region goes back to zeros.
	const std::string longText(6000, 'y');
	t.texts = {longText.c_str(), ""};
	t.next = 0;
	std::memset(h.dataHost, 0x55, 16);
	EXPECT_EQ(h.machine.Call(fetch, {h.data}), address);
	EXPECT_EQ(h.dataHost[0], 0);
	std::vector<u8> all(CScriptMachine::TextResultSize, 0xFF);
	ASSERT_TRUE(h.machine.Memory().ReadBytes(address, all.data(), (u32)all.size()));
	EXPECT_EQ(std::vector<u8>(all.size(), 0), all);
}

TEST(TextResultTest, TheRegionIsReadOnlyAndBounded)
{
	CMachineHarness h;
	STexts t;
	ASSERT_TRUE(h.machine.RegisterHostFunction(TextIndex, "", NextText, &t));
	t.texts = {"name", "name", "name", "name"};

	// Stores through the returned address fault (byte, word, string store) and leave the text as it was; a read
	// just past the region's end faults too, while its last byte is readable.
	struct SCase
	{
		const char* what;
		void (*body)(CCode&);
		EScriptFault fault;
	};
	const SCase cases[] = {
		{"byte store", [](CCode& c) { c.Op(eInsMov, M(eRegEax, 0, 1), R(eRegCl)); }, eFaultBadAccess},
		{"word store at the end",
		 [](CCode& c) { c.Op(eInsMov, M(eRegEax, CScriptMachine::TextResultSize - 4), R(eRegEcx)); }, eFaultBadAccess},
		{"string store",
		 [](CCode& c)
		 {
			 c.Op(eInsMov, R(eRegEdi), R(eRegEax));
			 c.Op(eInsStosb);
		 },
		 eFaultBadAccess},
		{"read past the end", [](CCode& c) { c.Op(eInsMov, R(eRegEcx), M(eRegEax, CScriptMachine::TextResultSize)); },
		 eFaultBadAccess},
		{"read of the last byte",
		 [](CCode& c) { c.Op(eInsMov, R(eRegCl), M(eRegEax, CScriptMachine::TextResultSize - 1, 1)); }, eFaultReturned},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		t.next = 0;
		CCode code;
		code.Op(eInsPush, R(eRegEdi));
		code.CallHost(TextIndex);
		code.Op(eInsMov, R(eRegEcx), W(0x58585858));
		c.body(code);
		code.Op(eInsPop, R(eRegEdi));
		code.Op(eInsRet);
		const u32 result = h.machine.Call(code.Load(h), {});
		EXPECT_EQ(h.machine.GetLastFault(), c.fault);
		if (c.fault != eFaultReturned)
		{
			EXPECT_EQ(result, 0u);
		}
		std::string_view text;
		ASSERT_TRUE(h.machine.Memory().ReadText(h.machine.GetTextResultAddress(), text));
		EXPECT_EQ(text, "name");
	}
	// The host's checked accessors, which have the guest's rights, cannot write there either.
	EXPECT_FALSE(h.machine.Memory().WriteBytes(h.machine.GetTextResultAddress(), "X", 1));
}

TEST(TextResultTest, AResultPassedBackAsATextArgumentReadsTheCopy)
{
	// SetName(GetName()) and a function that answers its own argument, which lies in the text-result region.
	CMachineHarness h;
	STexts t;
	std::string taken;
	ASSERT_TRUE(h.machine.RegisterHostFunction(TextIndex, "", NextText, &t));
	ASSERT_TRUE(h.machine.RegisterHostFunction(TakeIndex, "s", TakeText, &taken));
	ASSERT_TRUE(h.machine.RegisterHostFunction(EchoIndex, "s", EchoText));
	t.texts = {"Commander"};
	CCode c;
	c.CallHost(TextIndex);
	c.Op(eInsPush, R(eRegEax));
	c.CallHost(EchoIndex);
	c.Op(eInsPush, R(eRegEax));
	c.CallHost(TakeIndex);
	// Echo of the region's tail: the text one byte into the current result.
	c.CallHost(TextIndex);
	c.Op(eInsInc, R(eRegEax));
	c.Op(eInsPush, R(eRegEax));
	c.CallHost(EchoIndex);
	c.Op(eInsRet);
	const u32 code = c.Load(h);
	t.texts = {"Commander", "Xname"};
	const u32 address = h.machine.Call(code, {});
	EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
	EXPECT_EQ(taken, "Commander");
	EXPECT_EQ(address, h.machine.GetTextResultAddress());
	std::string_view text;
	ASSERT_TRUE(h.machine.Memory().ReadText(address, text));
	EXPECT_EQ(text, "name");
	u8 after = 0xFF;
	ASSERT_TRUE(h.machine.Memory().Read8(address + 5, after));
	EXPECT_EQ(after, 0);
}

namespace
{

/** The name of player handle 7; no other handle names a player. */
const char* TestName(CHostCall& call)
{
	return call.Handle(0) == 7 ? "Blue player" : nullptr;
}

} // namespace

TEST(TextResultTest, HostTableEntriesWithATextResultAnswerThroughTheGlue)
{
	// Every entry with a text result is wired through the text glue, and no other entry is.
	i32 textEntries = 0;
	for (i32 i = 0; i < ScriptHostFunctionCount; i++)
	{
		const SScriptHostEntry& e = GetScriptHostEntry(i);
		if (e.result == 's')
		{
			textEntries++;
			EXPECT_NE(e.function, &ScriptHostWaiting) << i;
		}
		else
		{
			EXPECT_NE(e.function, &ScriptHostWaitingText) << i;
		}
	}
	EXPECT_EQ(textEntries, 1);
	const SScriptHostEntry& getName = GetScriptHostEntry(443);
	EXPECT_FALSE(IsScriptHostWaiting(getName));

	// GetName of no player answers the null text, and the script goes on.
	CMachineHarness h;
	RegisterScriptHostFunctions(h.machine);
	CCode c;
	c.Op(eInsPush, W(0));
	c.CallHost(443);
	c.Op(eInsRet);
	const u32 waiting = c.Load(h);
	EXPECT_EQ(h.machine.Call(waiting, {}), 0u);
	EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
	EXPECT_TRUE(h.lines.empty());

	// A subsystem's function only answers a const char*: the glue gives the script its guest copy.
	ASSERT_TRUE(h.machine.RegisterHostFunction(443, getName.signature, &ScriptHostTextResult<&TestName>));
	CCode d;
	d.Op(eInsPush, W(7));
	d.CallHost(443);
	d.Op(eInsRet);
	const u32 address = h.machine.Call(d.Load(h), {});
	EXPECT_EQ(h.machine.GetLastFault(), eFaultReturned);
	EXPECT_EQ(address, h.machine.GetTextResultAddress());
	std::string_view text;
	ASSERT_TRUE(h.machine.Memory().ReadText(address, text));
	EXPECT_EQ(text, "Blue player");
}
