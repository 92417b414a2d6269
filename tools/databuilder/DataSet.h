/** @file
 * A data folder being built: the archives under WDFiles, loose files, and the machine registry file naming it.
 */
#pragma once

#include "databuilder/ArchiveWriter.h"

#include <string>
#include <utility>
#include <vector>

/** Directory stamp of the installed archives: 1 January 2001, 00:00 UTC, as a Windows file time. */
constexpr u64 SampleArchiveStamp = 126227808000000000ull;
/** One day in file-time units. */
constexpr u64 FileTimeDay = 864000000000ull;

/**
 * Collects the archives of a data folder while the sample functions add members, and writes loose files at once.
 * Archives are written by WriteArchives, in the order they were first asked for. Errors are counted, not thrown:
 * GetFailures tells whether everything was written.
 */
class CDataSet
{
public:
	/** @p root is the data folder on disc; it is made absolute. */
	explicit CDataSet(const std::string& root);

	/** The absolute data folder, without a trailing slash. */
	const std::string& GetRoot() const { return m_root; }

	/** The archive WDFiles\\<name> (such as "Textures.wd"), created with SampleArchiveStamp on first use. */
	CArchiveWriter& Archive(const std::string& name);

	/** Writes a loose data file under the root; @p name is a data-file name with backslashes. */
	void WriteLoose(const std::string& name, const SHeaderFields& header, const std::vector<u8>& body, bool compressed);
	void WriteLoose(const std::string& name, const SHeaderFields& header, const std::string& body, bool compressed);
	/** Writes a loose link file: @p name resolves to @p target. */
	void WriteLooseLink(const std::string& name, const SHeaderFields& header, const std::string& target,
						bool compressed);

	/** Writes every archive to WDFiles under the root. */
	void WriteArchives();

	/**
	 * The DataPath value that registers the archives under WDFiles and then every file under the root:
	 * "<root>/WDFiles\\*.wd;<root>/>".
	 */
	std::string GetDataPath() const;

	/**
	 * Writes the machine registry file (REGEDIT4) whose FileSystem key holds DataPath, and OutputDir when
	 * @p outputDir is given (a "/" is added at its end when missing); through a temporary file.
	 */
	void WriteMachineRegistry(const std::string& path, const std::string& outputDir = "");

	/** Counts a file that a sample function could not write itself. */
	void CountFailure() { ++m_failures; }

	/** Number of files that could not be written. */
	int GetFailures() const { return m_failures; }

private:
	std::string DiskPath(const std::string& name) const;

	std::string m_root;
	std::vector<std::pair<std::string, CArchiveWriter>> m_archives;
	int m_failures = 0;
};
