/** @file
 * The world of the script host API's tests: the active-object test world (four players on one level) with its
 * players and map objects named by script handles, and a way to call one host function by index from a compiled
 * script, through the real host-function table, seeing its result, the stack around the call and the script
 * display.
 */
#pragma once

#include "base/CountedString.h"
#include "common/ControllerLocalPlayer.h"
#include "script/ScriptHandles.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "script/ScriptTestSupport.h"
#include "scriptapi/HostTargets.h"
#include "scriptapi/MissionConsole.h"
#include "world/ActiveFixture.h"
#include "world/MapObjectHandles.h"

#include <string>
#include <variant>
#include <vector>

/**
 * For a test that runs its calls with a game controller: the local player and the mission console lines go to
 * GameController, as the program's start-up has them go, until the guard ends and puts back what was installed.
 */
class CControllerHooksGuard
{
public:
	CControllerHooksGuard() : localPlayer(LocalPlayerSource), console(MissionConsoleHooks)
	{
		InstallControllerLocalPlayer();
		MissionConsoleHooks.text = [](CLevelMap* level, const CCountedString& text)
		{
			if (GameController)
			{
				GameController->SetConsoleText(level, text.Text());
			}
		};
		MissionConsoleHooks.colouredText = [](CLevelMap* level, i32 player, const CCountedString& text)
		{
			if (GameController)
			{
				GameController->SetConsoleTextCol(level, player, text.Text());
			}
		};
	}
	CControllerHooksGuard(const CControllerHooksGuard&) = delete;
	CControllerHooksGuard& operator=(const CControllerHooksGuard&) = delete;
	~CControllerHooksGuard()
	{
		LocalPlayerSource = localPlayer;
		MissionConsoleHooks = console;
	}

private:
	CLevelPlayer* (*localPlayer)();
	SMissionConsoleHooks console;
};

/** One argument that the calling script pushes: an integer (handles too) or a text in its data block. */
typedef std::variant<i32, std::string> CHostArgument;

/** What one call did. */
struct CHostCallResult
{
	u32 result = 0;
	/** The stack pointer after the call equals the one before the arguments were pushed. */
	bool balanced = false;
	/** Everything the script display received during the call. */
	std::string display;
	/** Machine fault lines. */
	std::vector<std::string> faults;
};

class CHostApiTest : public CActiveWorldTest
{
protected:
	void SetUp() override
	{
		CActiveWorldTest::SetUp();
		// Every test is a tick of its own: what scripts may do per tick starts whole.
		BeginScriptTick();
		InstallScriptMapObjectResolver();
		InstallScriptPlayerResolver();
		InstallScriptHostRights();
	}

	void TearDown() override
	{
		SetScriptHostRightsCheck(nullptr);
		SetScriptHandleResolver(eScriptHandlePlayer, nullptr);
		CActiveWorldTest::TearDown();
	}

	/** The handle of player @p n's level player (slot 0). */
	u32 Player(i32 n) const { return GetScriptPlayerHandle(levelPlayers[n]); }
	/** The handle of @p object. */
	static u32 Handle(CWorldObject* object) { return GetScriptMapObjectHandle(object); }

	/**
	 * Host function @p index called by a script with @p target and then @p arguments in the order the script writes
	 * them. The script notes the stack pointer before its pushes and after the call.
	 */
	static CHostCallResult Call(i32 index, u32 target, const std::vector<CHostArgument>& arguments = {})
	{
		return Run(index, &target, arguments);
	}

	/** The same call made by the script of @p caller (a unit's, a mission's: the instance's owner). */
	static CHostCallResult CallAs(CSerializable* caller, i32 index, u32 target,
								  const std::vector<CHostArgument>& arguments = {})
	{
		return Run(index, &target, arguments, caller);
	}

	/** The static entry @p index called by the script of @p caller. */
	static CHostCallResult CallStaticAs(CSerializable* caller, i32 index, const std::vector<CHostArgument>& arguments)
	{
		return Run(index, nullptr, arguments, caller);
	}

	/** Host function @p index of a static entry (no target) called with @p arguments. */
	static CHostCallResult CallStatic(i32 index, const std::vector<CHostArgument>& arguments = {})
	{
		return Run(index, nullptr, arguments);
	}

	/** The report line of @p name on @p target with the printed arguments @p shape ("(...)"). */
	static std::string Line(const char* name, u32 target, const std::string& shape)
	{
		char head[64];
		std::snprintf(head, sizeof head, "\nError in script -> (%08X)->%s", target, name);
		return head + shape;
	}

private:
	static CHostCallResult Run(i32 index, const u32* target, const std::vector<CHostArgument>& arguments,
							   CSerializable* caller = nullptr)
	{
		std::string data = "data\n";
		std::string pushes;
		for (size_t i = arguments.size(); i-- > 0;)
		{
			if (const i32* value = std::get_if<i32>(&arguments[i]))
			{
				pushes += "    0x1900 imm32 " + std::to_string(*value) + "\n";
			}
			else
			{
				data += "t" + std::to_string(i) + ": text \"" + std::get<std::string>(arguments[i]) + "\"\n";
				pushes += "    0x1900 @t" + std::to_string(i) + "\n";
			}
		}
		const std::string text =
			"state s0\n" + data + "code\n" +
			"s0: 0x1600 ecx, [esp+4]\n"
			"    0x1600 [ecx+4], esp\n" +
			pushes + (target ? "    0x1900 imm32 " + std::to_string(static_cast<i32>(*target)) + "\n" : "") +
			"    host " + std::to_string(index) +
			"\n"
			"    0x1600 ecx, [esp+4]\n"
			"    0x1600 [ecx], eax\n"
			"    0x1600 [ecx+8], esp\n"
			"    0x1B00 4\n";
		CHostCallResult out;
		CDisplayCapture capture;
		CScriptRig rig;
		EXPECT_TRUE(rig.Load(text)) << text;
		CScriptInstance* instance = caller ? AllocScriptInstance(8) : nullptr;
		if (instance)
		{
			instance->owner = caller;
		}
		rig.State(0, instance);
		FreeScriptInstance(instance);
		u32 words[3];
		std::memcpy(words, rig.variables, sizeof words);
		out.result = words[0];
		out.balanced = words[1] == words[2] && words[1] != 0;
		out.display = capture.All();
		out.faults = rig.faults;
		return out;
	}
};
