/** @file
 * The REGEDIT4 text form of one registry branch, read and written in memory. Used by the registry layer only
 * (Registry.cpp for the keys, RegistryFile.cpp for the files); the form itself is described in Registry.h.
 *
 * Reading never fails: lines that cannot be read, and sections of the other branch, are kept as they stand so that
 * writing the branch again gives them back. Threading: none of its own; the registry's lock covers every call.
 */
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

/** A value: its name ("" for the key's unnamed value), type and bytes. */
struct CRegistryValue
{
	std::string name;
	u32 type = 0;
	std::vector<u8> data;
};

/** A line of a section: a value, or a line that could not be read and is kept as it stands. */
struct CRegistryLine
{
	bool raw = false;
	std::string text; ///< the raw line
	CRegistryValue value;
};

/** One section of the file: a key of this branch with its values, or a section of another branch kept verbatim. */
struct CRegistrySection
{
	bool foreign = false; ///< a section of another branch, kept verbatim
	std::string header;   ///< the header line of a foreign section
	std::string path;     ///< below the branch root
	std::vector<CRegistryLine> lines;
};

/** The contents of one branch file. */
struct CRegistryText
{
	std::vector<std::string> preamble; ///< lines before the first section that are not the signature
	std::vector<CRegistrySection> sections;
};

/** Reads the REGEDIT4 @p text of branch @p branchIndex (0 user, 1 machine). */
CRegistryText ParseRegistryText(int branchIndex, const std::string& text);

/** Writes @p contents of branch @p branchIndex as REGEDIT4 text, with LF line ends. */
std::string FormatRegistryText(int branchIndex, const CRegistryText& contents);

/** The section of this branch whose path is @p path (ignoring ASCII case), or null. */
CRegistrySection* FindRegistrySection(CRegistryText& contents, const std::string& path);

/** The value named @p name (ignoring ASCII case) in @p section, or null. */
const CRegistryValue* FindRegistryValue(const CRegistrySection& section, const std::string& name);

/** Sets a value: replaces the one of the same name, or appends a line. */
void SetRegistryValue(CRegistrySection& section, CRegistryValue value);
