/** @file
 * The script type registry: the descriptors of the script language's built-in interface (23 types, 1,224
 * host-function descriptors, 135 event and 50 command signatures, 58 named constants), registered once at start-up.
 *
 * The only product used at run time is the host-function table: each host-function descriptor appends the gate
 * address of its index to ScriptHostTable when it is constructed (ScriptHostTable.h). Everything else describes the
 * interface and is taken apart by ShutdownScriptRegistry. Types, functions, events and commands have empty names;
 * only the named constants carry names.
 *
 * Ownership: types own their member lists and reference their base, element, result and parameter types; lists own
 * their descriptors; descriptors reference types. These references form cycles that only ShutdownScriptRegistry
 * breaks.
 *
 * Threading: registration and teardown on the main thread before and after the game thread runs.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/RefArray.h"
#include "base/RefCounted.h"
#include "platform/Types.h"

class CScriptTypeDesc;

/** `kind` of a type descriptor. */
enum EScriptTypeKind : i32
{
	eScriptKindClass = 0,
	eScriptKindInt = 1,
	eScriptKindString = 2,
	eScriptKindVoid = 3,
	eScriptKindArray = 5,
};

/** The fields that host-function, event and command descriptors share. */
class CScriptMemberDesc : public CRefCounted
{
public:
	/**
	 * Copies @p name; takes a reference to @p resultType and, when it is not null, to each type of @p params up to
	 * the terminating null (with a null result type the parameters are not read).
	 */
	CScriptMemberDesc(const char* name, CScriptTypeDesc* resultType, CScriptTypeDesc* const* params);
	~CScriptMemberDesc() override;

	CCountedString name;
	CScriptTypeDesc* resultType = nullptr;
	/** The script-visible parameters in call order (a method's target is not among them). */
	CRefArray<CScriptTypeDesc> paramTypes;
	/** Index in the host-function table; -1 for event and command signatures. */
	i32 hostIndex = -1;
	/** Bit 0: static (no target object). */
	i32 flags = 0;
};

/** A host-function descriptor: constructing it appends the next host index's gate address to ScriptHostTable. */
class CScriptFunctionDesc : public CScriptMemberDesc
{
public:
	CScriptFunctionDesc(i32 flags, const char* name, CScriptTypeDesc* resultType, CScriptTypeDesc* const* params);
};

/** An event signature (hostIndex -1, flags 0). */
class CScriptEventDesc : public CScriptMemberDesc
{
public:
	CScriptEventDesc(const char* name, CScriptTypeDesc* resultType, CScriptTypeDesc* const* params)
		: CScriptMemberDesc(name, resultType, params)
	{
	}
};

/** A command signature (hostIndex -1, flags 0). */
class CScriptCommandDesc : public CScriptMemberDesc
{
public:
	CScriptCommandDesc(const char* name, CScriptTypeDesc* resultType, CScriptTypeDesc* const* params)
		: CScriptMemberDesc(name, resultType, params)
	{
	}
};

/** A list of descriptors; it holds the only lasting reference to each. */
class CScriptMemberList : public CRefCounted
{
public:
	CRefArray<CScriptMemberDesc> items;
};

/** One named constant of a type. */
struct SScriptConstant
{
	CCountedString name;
	i32 value = 0;
};

/** A script type. */
class CScriptTypeDesc : public CRefCounted
{
public:
	/** A type of @p kind named @p name: size 4, no base, class index -1. */
	CScriptTypeDesc(const char* name, i32 kind);
	/** The same with the empty name. */
	explicit CScriptTypeDesc(i32 kind);
	/** An array type (kind 5) over @p element. */
	explicit CScriptTypeDesc(CScriptTypeDesc* element);
	~CScriptTypeDesc() override;

	/** @name Appending: creates the list on first use, appends @p desc and takes over the caller's reference. */
	///@{
	CScriptTypeDesc* AddFunction(CScriptMemberDesc* desc);
	CScriptTypeDesc* AddCommand(CScriptMemberDesc* desc);
	CScriptTypeDesc* AddEvent(CScriptMemberDesc* desc);
	///@}
	/** Appends a constant; 0 (nothing changed) when this type already has one with exactly this name. */
	i32 AddConstant(const char* constantName, i32 value);
	/** Replaces the base link (a reference is added to @p newBase, the old one released). */
	void SetBase(CScriptTypeDesc* newBase);
	/** Drops the three lists and, recursively, the base's lists and base links; then releases the base. */
	void ClearLinks();

	i32 kind = 0;
	i32 size = 4;
	CCountedString name;
	CScriptMemberList* members = nullptr;
	CScriptMemberList* commands = nullptr;
	CScriptMemberList* events = nullptr;
	CScriptTypeDesc* base = nullptr;
	CScriptTypeDesc* element = nullptr;
	i32 classIndex = -1;
	CDynArray<SScriptConstant> constants;
};

/** The 16 class types that scripts are written for, in class-list order; filled at the end of registration. */
extern CRefArray<CScriptTypeDesc> ScriptTypeList;
/** TypeInt, TypeString and TypeIntArray; null until registration, released at program exit. */
extern CRefHolder<CScriptTypeDesc> ScriptTypeIntHolder;
extern CRefHolder<CScriptTypeDesc> ScriptTypeStringHolder;
extern CRefHolder<CScriptTypeDesc> ScriptTypeArrayHolder;

/**
 * Creates the types and descriptors and fills ScriptHostTable (which must be empty) with its 1,224 entries. The game
 * starts the script runtime with RegisterScriptBuiltins (scriptapi/ScriptRuntimeStart.h), which installs its handles
 * first.
 */
void RegisterScriptTypes();
/** Breaks the registry's reference cycles and empties ScriptTypeList; ScriptHostTable stays. */
void ShutdownScriptRegistry();
