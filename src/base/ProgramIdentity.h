/** @file
 * The game program's identity: its name, application GUID and number, with which it registers itself in the file
 * system (ProgramStartUp) and which its network sessions carry as their application id.
 */
#pragma once

#include "platform/Types.h"

/** The game program's name, application GUID and number, with which it registers itself in the file system. */
constexpr const char* ProgramName = "Orvale.exe";
constexpr const char* ProgramApplicationGuid = "7C41D2B9-3E58-4A6F-0002-000000000002";
constexpr u32 ProgramFileSystemNumber = 0x4745;
