/** @file
 * The registry layer: the program's settings as keys and typed values in two branches, kept in plain text files.
 *
 * Branches and files
 * - The user branch (HKEY_CURRENT_USER) is read-write. Its file is, in this order of choice:
 *   $ORVALE_USER_REGISTRY; $XDG_CONFIG_HOME/orvale/user.reg; $HOME/.config/orvale/user.reg.
 * - The machine branch (HKEY_LOCAL_MACHINE) is read-only: nothing in this layer ever writes its file. The file is
 *   $ORVALE_MACHINE_REGISTRY; else machine.reg beside the executable when that file exists; else
 *   /etc/orvale/machine.reg. A missing file is an empty branch.
 * An environment variable that is set but empty counts as not set. RegistrySetPaths overrides both for tests.
 *
 * File form: REGEDIT4 text, 8-bit characters (the program's Windows-1252 text, written byte for byte):
 * @code
 * REGEDIT4
 *
 * [HKEY_CURRENT_USER\Software\Tessavane\Orvale\BaseGame\Graphics\Default]
 * "Renderer"="OpenGL \"Mesa\" C:\\path"
 * "Width"=dword:00000280
 * "Table"=hex:01,02,ff
 * @="the key's unnamed value"
 * @endcode
 * Sections of the machine file name HKEY_LOCAL_MACHINE (HKLM and HKCU are accepted as short forms). Text values are
 * written quoted when they hold one terminating zero and no other zero, carriage return or line feed; any other
 * text, a number whose size is not 4 and every other type are written as hex(type):bytes, so any value round-trips
 * byte for byte. Key and value names compare without regard to ASCII case and keep the case they were given.
 *
 * Damaged files: lines that cannot be read (and sections of another branch) are skipped when reading but kept
 * verbatim when the file is written again, so a damaged line never takes other values with it. Duplicate sections
 * are merged and a repeated value name keeps its last value.
 *
 * Writing: every change of the user branch rewrites its file through a temporary file in the same folder that is
 * renamed into place (the folder is created when missing), so a failed write leaves the old file whole. A value
 * whose write fails is not set (the call answers eRegCantWrite). A key created while the file cannot be written
 * still exists for the rest of the run and reaches the file with the next successful write.
 *
 * Threads: every call may be made from any thread; one lock serialises them. The file is read again when it changed
 * on disk since this process last read or wrote it.
 */
#pragma once

#include "platform/Types.h"

#include <string>

/**
 * A key handle: a branch and, kept by the registry layer, a key path. The two roots (HKEY_CURRENT_USER,
 * HKEY_LOCAL_MACHINE) are constant objects with the empty path; every other handle comes from RegOpenKeyEx or
 * RegCreateKeyEx and goes to RegCloseKey.
 */
struct CRegistryKey
{
	int branch;    ///< 0 user, 1 machine
	bool writable; ///< values may be set through this handle
};
typedef CRegistryKey* HKEY;

extern CRegistryKey RegistryUserRoot;
extern CRegistryKey RegistryMachineRoot;
/** The user branch's root: read-write, never closed. */
constexpr HKEY HKEY_CURRENT_USER = &RegistryUserRoot;
/** The machine branch's root: read-only, never closed. */
constexpr HKEY HKEY_LOCAL_MACHINE = &RegistryMachineRoot;

/** Results of the registry calls; the numbers are the platform's error codes. */
enum ERegResult : i32
{
	eRegSuccess = 0,
	eRegNotFound = 2,          ///< no such key or value
	eRegAccessDenied = 5,      ///< write access asked of the machine branch or through a read-only handle
	eRegInvalidHandle = 6,     ///< null key handle
	eRegInvalidParameter = 87, ///< bad key path (empty component, line break), value name or size
	eRegMoreData = 234,        ///< the caller's buffer is too small; the size needed is given back
	eRegNoMoreItems = 259,     ///< enumeration past the last value
	eRegCantWrite = 1013,      ///< the user file could not be written; nothing was changed
};

/** Value types. */
constexpr u32 REG_NONE = 0;
constexpr u32 REG_SZ = 1;
constexpr u32 REG_EXPAND_SZ = 2;
constexpr u32 REG_BINARY = 3;
constexpr u32 REG_DWORD = 4;
constexpr u32 REG_MULTI_SZ = 7;

/** Access rights: any right other than the query, enumerate and notify ones asks for write access. */
constexpr u32 KEY_QUERY_VALUE = 0x0001;
constexpr u32 KEY_SET_VALUE = 0x0002;
constexpr u32 KEY_CREATE_SUB_KEY = 0x0004;
constexpr u32 KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr u32 KEY_NOTIFY = 0x0010;
constexpr u32 KEY_READ = 0x20019;
constexpr u32 KEY_WRITE = 0x20006;
constexpr u32 KEY_ALL_ACCESS = 0xF003F;

/** Creation options (accepted and ignored: every key is kept in the file). */
constexpr u32 REG_OPTION_NON_VOLATILE = 0;

/** Dispositions reported by RegCreateKeyEx. */
constexpr u32 REG_CREATED_NEW_KEY = 1;
constexpr u32 REG_OPENED_EXISTING_KEY = 2;

/** The program's key, below each branch's root. */
constexpr const char* RegistryProgramKey = "Software\\Tessavane\\Orvale\\BaseGame";

/**
 * Opens an existing key.
 * @param subKey backslash path below @p parent; null or "" opens the parent's key again.
 * @param access KEY_READ, KEY_ALL_ACCESS, ...: write access under the machine branch answers eRegAccessDenied.
 * @param result receives the new handle (null on failure); close it with RegCloseKey.
 */
[[nodiscard]] ERegResult RegOpenKeyEx(HKEY parent, const char* subKey, u32 options, u32 access, HKEY* result);

/**
 * Opens a key, creating it (and the keys on its path) when missing. Under the machine branch an existing key opens
 * for reading and a missing one answers eRegAccessDenied.
 * @param disposition if not null, receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
 */
[[nodiscard]] ERegResult RegCreateKeyEx(HKEY parent, const char* subKey, u32 options, u32 access, HKEY* result,
										u32* disposition = nullptr);

/** Closes a handle; the two roots and null are accepted and ignored. */
ERegResult RegCloseKey(HKEY key);

/**
 * Reads a value.
 * @param name value name; null or "" is the key's unnamed value.
 * @param type if not null, receives the type.
 * @param data if null, only the size is given back.
 * @param size in: the buffer's size; out: the value's size. A buffer too small answers eRegMoreData and copies
 *             nothing. May be null only when @p data is null.
 */
[[nodiscard]] ERegResult RegQueryValueEx(HKEY key, const char* name, u32* type, void* data, u32* size);

/**
 * Sets a value and writes the user file; the value is stored exactly as given (a text's terminating zero is part of
 * its size, as the caller passes it).
 */
ERegResult RegSetValueEx(HKEY key, const char* name, u32 type, const void* data, u32 size);

/**
 * Names the value at @p index (0, 1, ... in file order) of a key.
 * @param name buffer for the name with its terminating zero; @p nameSize in: its size, out: the name's length.
 * @param type, data, dataSize as for RegQueryValueEx (each may be null).
 * @return eRegNoMoreItems past the last value; eRegMoreData when the name or the data do not fit.
 */
[[nodiscard]] ERegResult RegEnumValue(HKEY key, u32 index, char* name, u32* nameSize, u32* type, void* data,
									  u32* dataSize);

/**
 * The program's settings rule over one key opened in both branches.
 *
 * Open: the key is opened (created when missing) in the user branch with full access; only when that succeeded it
 * is opened for reading in the machine branch (a missing machine key leaves that handle null). A value is read from
 * the user key, then from the machine key; the Read... functions with a default write it to the user key when both
 * lack the value. Both handles may be null (every read then falls to the default).
 */
struct CSettingsKeys
{
	HKEY user = nullptr;
	HKEY machine = nullptr;
};

/**
 * Opens @p subKey below the two parents (normally the program's two root keys).
 * @return 1 when the user key is open, 0 otherwise (then both handles are null).
 */
int OpenSettingsKeys(HKEY userParent, HKEY machineParent, const char* subKey, CSettingsKeys* keys);

/** Closes both handles and nulls them. */
void CloseSettingsKeys(CSettingsKeys* keys);

/** Queries a value from the user key, else from the machine key; nothing is written. */
[[nodiscard]] ERegResult QuerySettingValue(const CSettingsKeys& keys, const char* name, u32* type, void* data,
										   u32* size);

/**
 * Opens the key @p name below the program's key (RegistryProgramKey) in both branches by the settings rule; null or
 * "" opens the program's key itself. Both handles are null when the user key could not be opened. Close the keys
 * with CloseSettingsKeys.
 */
CSettingsKeys OpenProgramSettingsKeys(const char* name);

/**
 * Reads a text value (REG_SZ, or REG_EXPAND_SZ taken as it stands) with the settings rule without writing anything:
 * its size first, then the text. Answers 1 with @p text, or 0 with "" when neither branch holds a text of that name
 * or @p name is null or "". A stored text without its terminating zero is read whole.
 */
int QuerySettingText(const CSettingsKeys& keys, const char* name, std::string& text);

/**
 * Reads a REG_DWORD value (4 bytes) with the settings rule; a value of another type or size counts as missing in
 * its branch. When neither branch has it, @p defaultValue is written to the user key as REG_DWORD and answered.
 */
u32 ReadSettingNumber(const CSettingsKeys& keys, const char* name, u32 defaultValue);

/**
 * Reads a REG_SZ text with the settings rule into @p buffer of @p size bytes (always zero-terminated when size > 0).
 * A value of another type, or longer than the buffer, counts as missing in its branch. When neither branch has it:
 * with @p defaultText not null, it is written to the user key and copied (cut to the buffer) and 1 is answered;
 * with null, the buffer becomes "" and 0 is answered.
 * @return 1 when a text was found or the default used, else 0.
 */
int ReadSettingText(const CSettingsKeys& keys, const char* name, char* buffer, u32 size, const char* defaultText);

/** @p text in double quotes as a REGEDIT4 file writes it: backslash and double quote escaped with a backslash. */
std::string QuoteRegistryText(const std::string& text);

/**
 * Replaces the branch files and forgets what was read. For tests. Both null: the environment and default paths
 * again; one null while the other is given: that branch has no file (the machine branch is empty, the user branch
 * cannot be written).
 */
void RegistrySetPaths(const char* userFile, const char* machineFile);

/** The file of a branch (0 user, 1 machine) as it is resolved now; "" when none can be named. */
std::string RegistryFilePath(int branch);
