/** @file
 * Script error reports and the built-in functions that every script type gets besides its host functions: traces,
 * handle references, and streaming of variables through the current script archive.
 *
 * Reports and traces go to the script display: the text overlay during a game. The script runtime does not draw;
 * the program installs the overlay's appending printer with SetScriptDisplay at start-up. Until then, and when null
 * is installed, the texts go to standard output.
 *
 * Threading: under the world lock; the current archive and the display are plain globals.
 */
#pragma once

#include "platform/Types.h"
#include "script/ScriptHandles.h"
#include "script/ScriptReferences.h"

class CObjectArchive;

/** @name Script display */
///@{
/** Receives each formatted text (at most 255 characters; reports start with a line break). */
typedef void (*ScriptDisplayFunction)(const char* text);
/** Installs the printer of the script display (null: standard output). */
void SetScriptDisplay(ScriptDisplayFunction function);
/** Formats with the printf rules into 256 bytes (longer texts are cut) and hands the text to the display. */
void ScriptDisplayPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
///@}

/**
 * @name Error reports
 * One line "\nError in script -> (%08X)->name(arguments)" on the script display: the object handle in eight
 * upper-case hexadecimal digits, the host function's name, then its other arguments separated by commas without
 * blanks (integers %d, texts '%s', handles %08X). A host function that cannot act on its arguments calls the report
 * whose shape matches its argument list.
 */
///@{
void ReportScriptError(const char* name, u32 object);
void ReportScriptErrorInt(const char* name, u32 object, i32 a);
void ReportScriptErrorInt2(const char* name, u32 object, i32 a, i32 b);
void ReportScriptErrorInt3(const char* name, u32 object, i32 a, i32 b, i32 c);
void ReportScriptErrorInt5(const char* name, u32 object, i32 a, i32 b, i32 c, i32 d, i32 e);
void ReportScriptErrorInt6(const char* name, u32 object, i32 a, i32 b, i32 c, i32 d, i32 e, i32 f);
void ReportScriptErrorInt7(const char* name, u32 object, i32 a, i32 b, i32 c, i32 d, i32 e, i32 f, i32 g);
void ReportScriptErrorInt8(const char* name, u32 object, i32 a, i32 b, i32 c, i32 d, i32 e, i32 f, i32 g, i32 h);
void ReportScriptErrorInt9(const char* name, u32 object, i32 a, i32 b, i32 c, i32 d, i32 e, i32 f, i32 g, i32 h, i32 i);
void ReportScriptErrorText(const char* name, u32 object, const char* text);
void ReportScriptErrorIntText(const char* name, u32 object, i32 a, const char* text);
void ReportScriptErrorTextInt(const char* name, u32 object, const char* text, i32 a);
void ReportScriptErrorTextInt5(const char* name, u32 object, const char* text, i32 a, i32 b, i32 c, i32 d, i32 e);
void ReportScriptErrorPtr(const char* name, u32 object, u32 other);
void ReportScriptErrorPtr2(const char* name, u32 object, u32 first, u32 second);
void ReportScriptErrorPtrInts(const char* name, u32 object, u32 other, i32 a, i32 b, i32 c);
///@}

/** @name Built-in functions */
///@{
/** Prints @p text with "%s" (while the running script may still write a line in this tick: TakeScriptLine). */
void ScriptTraceText(const char* text);
/** Prints @p value with "%d" (the same limit). */
void ScriptTraceNumber(i32 value);
/**
 * Drops one reference that the script whose references are @p references added for @p handle (the release rule of
 * shared objects); nothing for null, and nothing (eNotHeld) when the script holds none for it or there is no script
 * (null @p references): a script cannot release what others hold.
 */
CScriptReferences::EResult ScriptReleaseObject(CScriptReferences* references, EScriptHandleKind kind, u32 handle);
/** Adds one reference to the object @p handle names, held by @p references; nothing for null, refused (eFull) when
 * the script holds its most references already or there is no script. */
CScriptReferences::EResult ScriptAddRef(CScriptReferences* references, EScriptHandleKind kind, u32 handle);

/**
 * Makes @p archive the current script archive, through which the stream built-ins read or write; null clears it.
 * The instance code sets it right before a script's streaming function (function 1) and clears it right after, so
 * that no stream built-in can reach an archive that has been closed.
 */
void SetScriptArchive(CObjectArchive* archive);
/** The current script archive, or null. */
CObjectArchive* GetScriptArchive();

/** Sets the current script archive for the life of the scope and clears it afterwards. */
class CScriptArchiveScope
{
public:
	explicit CScriptArchiveScope(CObjectArchive* archive) { SetScriptArchive(archive); }
	~CScriptArchiveScope() { SetScriptArchive(nullptr); }
	CScriptArchiveScope(const CScriptArchiveScope&) = delete;
	CScriptArchiveScope& operator=(const CScriptArchiveScope&) = delete;
};

/** Reads 4 bytes into @p variable when the current archive reads, else writes them; nothing without an archive. */
void ScriptStreamValue(u32& variable);
/**
 * Reading: drops the reference that the script holds for @p handle (ScriptReleaseObject), sets it to 0 and reads an
 * object reference into it; the reference the archive hands over is the script's (@p references), or goes back at
 * once when there is no script or it cannot hold more. Writing: writes the object as an object reference. Nothing
 * without an archive.
 */
void ScriptStreamCountedRef(CScriptReferences* references, EScriptHandleKind kind, u32& handle);
/** As ScriptStreamCountedRef without the drop: a read reference simply overwrites the variable. */
void ScriptStreamObjectRef(CScriptReferences* references, EScriptHandleKind kind, u32& handle);
///@}

/** @name Host code of the built-ins and of the shared empty bodies (entries of the host-function table) */
///@{
class CHostCall;
u32 HostScriptStreamValue(CHostCall& call);
u32 HostScriptTraceNumber(CHostCall& call);
u32 HostScriptTraceText(CHostCall& call);
u32 HostScriptStreamCountedRef(CHostCall& call);
u32 HostScriptAddRef(CHostCall& call);
u32 HostScriptReleaseObject(CHostCall& call);
u32 HostScriptStreamObjectRef(CHostCall& call);
u32 HostDoNothing(CHostCall& call);
u32 HostDoNothing1(CHostCall& call);
u32 HostDoNothing3(CHostCall& call);
u32 HostReturnZero3(CHostCall& call);
u32 HostReturnZero2(CHostCall& call);
///@}
