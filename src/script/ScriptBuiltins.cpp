#include "script/ScriptBuiltins.h"

#include "base/ObjectArchive.h"
#include "base/SharedObject.h"
#include "platform/Terminal.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "script/machine/HostCall.h"

#include <cstdarg>
#include <cstdio>

namespace
{
ScriptDisplayFunction Display = nullptr;
CObjectArchive* CurrentArchive = nullptr;

/** "\nError in script -> (object)->name" followed by the argument list that @p format and the rest make. */
[[gnu::format(printf, 3, 4)]] void Report(const char* name, u32 object, const char* format, ...)
{
	char shape[256];
	va_list args;
	va_start(args, format);
	std::vsnprintf(shape, sizeof shape, format, args);
	va_end(args);
	if (TakeScriptLine())
	{
		ScriptDisplayPrintf("\nError in script -> (%08X)->%s%s", object, name, shape);
	}
}

/** The handle kind of the type that lists the called entry. */
EScriptHandleKind KindOf(CHostCall& call)
{
	const SScriptHostEntry* entry = static_cast<const SScriptHostEntry*>(call.Context());
	return entry ? GetScriptHandleKind(static_cast<EScriptTypeId>(entry->type)) : eScriptHandleNone;
}

/** Streams the guest variable at argument 0 with @p stream; a variable the script cannot reach is left alone. */
template <class F>
u32 StreamGuestVariable(CHostCall& call, F stream)
{
	if (!CurrentArchive)
	{
		return 0;
	}
	CGuestMemory& memory = call.Machine().Memory();
	u32 value = 0;
	if (!memory.Read32(call.Address(0), value))
	{
		return 0;
	}
	stream(value);
	if (!memory.Write32(call.Address(0), value))
	{
		return 0;
	}
	return 0;
}

void StreamHandle(CScriptReferences* references, EScriptHandleKind kind, u32& handle, bool releaseOld)
{
	CObjectArchive* archive = CurrentArchive;
	if (!archive)
	{
		return;
	}
	if (!(archive->mode & CStream::eModeRead))
	{
		// A handle whose object left the map names nothing, but the reference the script holds under it keeps the
		// object: it is written, so that the loaded script holds it as the saved one did.
		CSerializable* object = ResolveScriptHandle(kind, handle);
		if (!object && handle && references)
		{
			object = references->GetHeldObject(kind, handle);
		}
		archive->WriteObjectRef(object);
		return;
	}
	if (releaseOld)
	{
		ScriptReleaseObject(references, kind, handle);
		handle = 0;
	}
	if (kind != eScriptHandleMapObject)
	{
		// Players, missions and campaigns belong to the game; a script names them but holds no reference to them,
		// so the link is not counted (a counted read would make the script their owner, which nobody releases).
		CSerializable* object = nullptr;
		archive->ReadUncountedRef(object);
		handle = GetLoadedScriptHandle(kind, object);
		return;
	}
	// Only map objects are held by scripts; a reference to anything else is bad data.
	CSharedObject* shared = nullptr;
	archive->ReadObjectRef(shared);
	handle = GetLoadedScriptHandle(kind, shared);
	// The reference the archive handed over becomes the script's; one that it cannot hold (no handle, no script, no
	// room) goes back at once.
	if (shared)
	{
		if (references)
		{
			references->Adopt(kind, handle, shared);
		}
		else
		{
			shared->Release();
		}
	}
}

/** Reports a refused add or drop of the running script, the first of its entry call only (a script that repeats it
 * in a loop writes one line, not millions). */
void ReportRefusal(CHostCall& call, CScriptReferences::EResult result)
{
	if (result != CScriptReferences::eNotHeld && result != CScriptReferences::eFull)
	{
		return;
	}
	CScriptInstance* instance = GetRunningScriptInstance(call.Machine());
	if (instance && instance->refusals++ != 0)
	{
		return;
	}
	const SScriptHostEntry* entry = static_cast<const SScriptHostEntry*>(call.Context());
	ReportScriptError(entry ? entry->name : "", call.Handle(0));
}

/** The references of the script that makes the call; null outside a script instance or after its destruction. */
CScriptReferences* CallerReferences(CHostCall& call)
{
	return GetScriptReferences(GetRunningScriptInstance(call.Machine()));
}
} // namespace

void SetScriptDisplay(ScriptDisplayFunction function)
{
	Display = function;
}

void ScriptDisplayPrintf(const char* format, ...)
{
	char text[256];
	va_list args;
	va_start(args, format);
	std::vsnprintf(text, sizeof text, format, args);
	va_end(args);
	if (Display)
	{
		Display(text);
	}
	else
	{
		PrintTerminalLine(text);
	}
}

void ReportScriptError(const char* name, u32 object)
{
	Report(name, object, "()");
}

void ReportScriptErrorInt(const char* name, u32 object, i32 a)
{
	Report(name, object, "(%d)", a);
}

void ReportScriptErrorInt2(const char* name, u32 object, i32 a, i32 b)
{
	Report(name, object, "(%d,%d)", a, b);
}

void ReportScriptErrorInt3(const char* name, u32 object, i32 a, i32 b, i32 c)
{
	Report(name, object, "(%d,%d,%d)", a, b, c);
}

void ReportScriptErrorInt5(const char* name, u32 object, i32 a, i32 b, i32 c, i32 d, i32 e)
{
	Report(name, object, "(%d,%d,%d,%d,%d)", a, b, c, d, e);
}

void ReportScriptErrorInt6(const char* name, u32 object, i32 a, i32 b, i32 c, i32 d, i32 e, i32 f)
{
	Report(name, object, "(%d,%d,%d,%d,%d,%d)", a, b, c, d, e, f);
}

void ReportScriptErrorInt7(const char* name, u32 object, i32 a, i32 b, i32 c, i32 d, i32 e, i32 f, i32 g)
{
	Report(name, object, "(%d,%d,%d,%d,%d,%d,%d)", a, b, c, d, e, f, g);
}

void ReportScriptErrorInt8(const char* name, u32 object, i32 a, i32 b, i32 c, i32 d, i32 e, i32 f, i32 g, i32 h)
{
	Report(name, object, "(%d,%d,%d,%d,%d,%d,%d,%d)", a, b, c, d, e, f, g, h);
}

void ReportScriptErrorInt9(const char* name, u32 object, i32 a, i32 b, i32 c, i32 d, i32 e, i32 f, i32 g, i32 h, i32 i)
{
	Report(name, object, "(%d,%d,%d,%d,%d,%d,%d,%d,%d)", a, b, c, d, e, f, g, h, i);
}

void ReportScriptErrorText(const char* name, u32 object, const char* text)
{
	Report(name, object, "('%s')", text);
}

void ReportScriptErrorIntText(const char* name, u32 object, i32 a, const char* text)
{
	Report(name, object, "(%d,'%s')", a, text);
}

void ReportScriptErrorTextInt(const char* name, u32 object, const char* text, i32 a)
{
	Report(name, object, "('%s',%d)", text, a);
}

void ReportScriptErrorTextInt5(const char* name, u32 object, const char* text, i32 a, i32 b, i32 c, i32 d, i32 e)
{
	Report(name, object, "('%s',%d,%d,%d,%d,%d)", text, a, b, c, d, e);
}

void ReportScriptErrorPtr(const char* name, u32 object, u32 other)
{
	Report(name, object, "(%08X)", other);
}

void ReportScriptErrorPtr2(const char* name, u32 object, u32 first, u32 second)
{
	Report(name, object, "(%08X,%08X)", first, second);
}

void ReportScriptErrorPtrInts(const char* name, u32 object, u32 other, i32 a, i32 b, i32 c)
{
	Report(name, object, "(%08X,%d,%d,%d)", other, a, b, c);
}

void ScriptTraceText(const char* text)
{
	if (TakeScriptLine())
	{
		ScriptDisplayPrintf("%s", text);
	}
}

void ScriptTraceNumber(i32 value)
{
	if (TakeScriptLine())
	{
		ScriptDisplayPrintf("%d", value);
	}
}

CScriptReferences::EResult ScriptReleaseObject(CScriptReferences* references, EScriptHandleKind kind, u32 handle)
{
	if (!handle)
	{
		return CScriptReferences::eNoObject;
	}
	return references ? references->Drop(kind, handle) : CScriptReferences::eNotHeld;
}

CScriptReferences::EResult ScriptAddRef(CScriptReferences* references, EScriptHandleKind kind, u32 handle)
{
	if (!handle)
	{
		return CScriptReferences::eNoObject;
	}
	return references ? references->Add(kind, handle) : CScriptReferences::eFull;
}

void SetScriptArchive(CObjectArchive* archive)
{
	CurrentArchive = archive;
}

CObjectArchive* GetScriptArchive()
{
	return CurrentArchive;
}

void ScriptStreamValue(u32& variable)
{
	CObjectArchive* archive = CurrentArchive;
	if (!archive)
	{
		return;
	}
	if (archive->mode & CStream::eModeRead)
	{
		archive->Read(&variable, 4);
	}
	else
	{
		archive->Write(&variable, 4);
	}
}

void ScriptStreamCountedRef(CScriptReferences* references, EScriptHandleKind kind, u32& handle)
{
	StreamHandle(references, kind, handle, true);
}

void ScriptStreamObjectRef(CScriptReferences* references, EScriptHandleKind kind, u32& handle)
{
	StreamHandle(references, kind, handle, false);
}

u32 HostScriptStreamValue(CHostCall& call)
{
	return StreamGuestVariable(call, [](u32& value) { ScriptStreamValue(value); });
}

u32 HostScriptTraceNumber(CHostCall& call)
{
	ScriptTraceNumber(call.Int(0));
	return 0;
}

u32 HostScriptTraceText(CHostCall& call)
{
	ScriptTraceText(call.Text(0));
	return 0;
}

u32 HostScriptStreamCountedRef(CHostCall& call)
{
	const EScriptHandleKind kind = KindOf(call);
	CScriptReferences* references = CallerReferences(call);
	return StreamGuestVariable(call,
							   [kind, references](u32& handle) { ScriptStreamCountedRef(references, kind, handle); });
}

u32 HostScriptAddRef(CHostCall& call)
{
	ReportRefusal(call, ScriptAddRef(CallerReferences(call), KindOf(call), call.Handle(0)));
	return 0;
}

u32 HostScriptReleaseObject(CHostCall& call)
{
	ReportRefusal(call, ScriptReleaseObject(CallerReferences(call), KindOf(call), call.Handle(0)));
	return 0;
}

u32 HostScriptStreamObjectRef(CHostCall& call)
{
	const EScriptHandleKind kind = KindOf(call);
	CScriptReferences* references = CallerReferences(call);
	return StreamGuestVariable(call,
							   [kind, references](u32& handle) { ScriptStreamObjectRef(references, kind, handle); });
}

u32 HostDoNothing(CHostCall&)
{
	return 0;
}

u32 HostDoNothing1(CHostCall&)
{
	return 0;
}

u32 HostDoNothing3(CHostCall&)
{
	return 0;
}

u32 HostReturnZero3(CHostCall&)
{
	return 0;
}

u32 HostReturnZero2(CHostCall&)
{
	return 0;
}
